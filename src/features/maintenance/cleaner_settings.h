#pragma once

#include "kit/export.h"

#include <QStringList>
#include <QWidget>

QUELLIX_EXPORT_BEGIN

class CleanerStore;
class Prefs;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

/// The cleaner page: the age, the scan, the found items to tick, the move
/// to the Trash and the way to the Trash. Shows the store's state as it
/// changes; holds no logic of its own. Main thread only.
class CleanerSettings final : public QWidget {
    Q_OBJECT
public:
    explicit CleanerSettings(Prefs& prefs, QWidget* parent = nullptr);
    CleanerSettings(Prefs& prefs, CleanerStore& store, QWidget* parent = nullptr);

    QPushButton* scanButton() const { return m_scan; }
    QPushButton* trashButton() const { return m_trash; }
    QPushButton* revealButton() const { return m_reveal; }
    QGroupBox* foundBox() const { return m_found; }
    QSpinBox* daysField() const { return m_days; }

private:
    void refresh();

    Prefs& m_prefs;
    CleanerStore& m_store;
    QGroupBox* m_search;
    QSpinBox* m_days;
    QPushButton* m_scan;
    QWidget* m_progress;
    QLabel* m_message;
    QGroupBox* m_found;
    QVBoxLayout* m_rows;
    QPushButton* m_trash;
    QGroupBox* m_revealBox;
    QPushButton* m_reveal;
    QStringList m_shown;
};

QUELLIX_EXPORT_END
