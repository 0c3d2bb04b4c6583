#pragma once

#include <QWidget>

class Prefs;
class QCheckBox;

/// The keyboard page: the on-screen key label and the permission it needs.
/// Main thread only.
class KeysSettings final : public QWidget {
    Q_OBJECT
public:
    explicit KeysSettings(Prefs& prefs, QWidget* parent = nullptr);

    QCheckBox* showKeysBox() const { return m_show; }
    QCheckBox* showAllBox() const { return m_showAll; }

private:
    void refresh();

    Prefs& m_prefs;
    QCheckBox* m_show = nullptr;
    QCheckBox* m_showAll = nullptr;
};
