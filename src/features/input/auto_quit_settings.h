#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class AutoQuit;
class DesktopEntries;
class Prefs;
class QLabel;
class QPushButton;
class QVBoxLayout;

/// The auto-quit page: the listed applications (by name, each with
/// "Entfernen"), "App hinzufügen…" choosing among the installed ones, and
/// the last application that could not be asked. Main thread only.
class AutoQuitSettings final : public QWidget {
    Q_OBJECT
public:
    explicit AutoQuitSettings(Prefs& prefs, QWidget* parent = nullptr);
    AutoQuitSettings(Prefs& prefs, AutoQuit& service, DesktopEntries& entries, QWidget* parent = nullptr);

    QPushButton* addButton() const { return m_add; }
    QLabel* messageLabel() const { return m_message; }
    /// The names shown in the list, in order.
    QStringList shownNames() const;
    /// Adds the application unless it is the program itself.
    void add(const QString& desktopId);

private:
    void refresh();
    void chooseApp();

    Prefs& m_prefs;
    AutoQuit& m_service;
    DesktopEntries& m_entries;
    QVBoxLayout* m_rows = nullptr;
    QPushButton* m_add = nullptr;
    QLabel* m_message = nullptr;
};

QUELLIX_EXPORT_END
