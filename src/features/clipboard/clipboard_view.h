#pragma once

#include "kit/export.h"

#include "features/clipboard/rules/clip_item.h"
#include "ui/empty_state.h"

#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class ClipboardHistory;
class Prefs;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

/// The clipboard window's content: a search field, every remembered entry
/// (pinned first) with pin and remove buttons, and a footer with the count
/// and "Nicht Angeheftetes löschen". Choosing an entry puts it back on the
/// clipboard, closes the window and, with direct paste on, pastes it into
/// the window the user came from. Main thread only.
class ClipboardView final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        /// Closes the window that shows the view.
        std::function<void()> close;
        /// Returns the keyboard to the window the user came from and presses
        /// Ctrl+V there (direct paste); reports itself when it cannot.
        std::function<void()> pasteBack;
    };

    ClipboardView(ClipboardHistory& history, Prefs& prefs, Actions actions, QWidget* parent = nullptr);

    /// The one action behind a click on a row, Return and the row's
    /// accessible action.
    void use(const ClipItem& item);

    QLineEdit* searchField() const { return m_query; }
    QPushButton* clearButton() const { return m_clear; }
    QLabel* countLabel() const { return m_count; }
    /// The rows shown now (objectName "clip:<id>"), or the empty state.
    QList<QWidget*> rows() const;
    QWidget* emptyState() const { return m_empty; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusSearch();
    void refresh();
    QWidget* makeRow(const ClipItem& item);

    ClipboardHistory& m_history;
    Prefs& m_prefs;
    Actions m_actions;
    QLineEdit* m_query;
    QStackedWidget* m_stack;
    QScrollArea* m_scroll;
    QWidget* m_rowsHost;
    QVBoxLayout* m_rows;
    EmptyState* m_empty;
    QLabel* m_count;
    QPushButton* m_clear;
    bool m_watchingWindow = false;
};

QUELLIX_EXPORT_END
