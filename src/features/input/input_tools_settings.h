#pragma once

#include <QWidget>

class Prefs;
class QCheckBox;
class QGroupBox;

/// The mouse page: pointer acceleration off with the former profile put
/// back. Disabled while the mouse module is off. Main thread only.
class InputToolsSettings final : public QWidget {
    Q_OBJECT
public:
    explicit InputToolsSettings(Prefs& prefs, QWidget* parent = nullptr);

    QCheckBox* accelerationBox() const { return m_acceleration; }
    QGroupBox* behaviour() const { return m_behaviour; }

private:
    void refresh();

    Prefs& m_prefs;
    QGroupBox* m_behaviour = nullptr;
    QCheckBox* m_acceleration = nullptr;
};
