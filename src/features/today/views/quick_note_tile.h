#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class Prefs;
class QLabel;
class QLineEdit;
class TodayStore;

/// The island's quick-note tile: a line sent to the end of today's note
/// (Return, "Zur Notiz") or as a new task ("Als Aufgabe"). The unsent line
/// lives in the settings; it leaves the field only once it is saved where it
/// was sent. Main thread only.
class QuickNoteTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 248;

    QuickNoteTile(TodayStore& today, Prefs& prefs, QWidget* parent = nullptr);

    void saveNote();
    void saveTask();

private:
    /// The line went where it was sent: said, and the field emptied.
    void showSaved(const QString& text);
    /// It did not: the field keeps it and the line says why.
    void showNotSaved(const QString& reason);
    void updateButtons();

    TodayStore& m_today;
    Prefs& m_prefs;
    QLineEdit* m_field;
    QLabel* m_line;
    QWidget* m_buttons;
};

QUELLIX_EXPORT_END
