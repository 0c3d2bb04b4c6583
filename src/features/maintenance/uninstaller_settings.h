#pragma once

#include "kit/export.h"

#include <QStringList>
#include <QWidget>

QUELLIX_EXPORT_BEGIN

class Prefs;
class QGroupBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class UninstallerStore;

/// The uninstaller page: the choice of an application, its items to tick
/// and the move to the Trash. Shows the store's state as it changes; holds
/// no logic of its own. Main thread only.
class UninstallerSettings final : public QWidget {
    Q_OBJECT
public:
    explicit UninstallerSettings(Prefs& prefs, QWidget* parent = nullptr);
    UninstallerSettings(Prefs& prefs, UninstallerStore& store, QWidget* parent = nullptr);

    QPushButton* chooseButton() const { return m_choose; }
    QPushButton* trashButton() const { return m_trash; }
    QGroupBox* itemsBox() const { return m_itemsBox; }

private:
    void refresh();

    Prefs& m_prefs;
    UninstallerStore& m_store;
    QGroupBox* m_check;
    QPushButton* m_choose;
    QLabel* m_app;
    QLabel* m_message;
    QWidget* m_progress;
    QGroupBox* m_itemsBox;
    QVBoxLayout* m_rows;
    QPushButton* m_trash;
    QStringList m_shown;
};

QUELLIX_EXPORT_END
