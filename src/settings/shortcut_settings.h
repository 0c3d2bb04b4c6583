#pragma once

#include "core/hot_keys.h"

#include <QHash>
#include <QWidget>

class Prefs;
class QLabel;
class QPushButton;
class ShortcutRecorder;

/// The pane of the page "Kurzbefehle": one row per global shortcut with its
/// combination as a button that records a new one, the actions whose
/// combination another program holds, and "Standard wiederherstellen".
/// Recording ends when the pane is hidden. Main thread only.
class ShortcutSettings final : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutSettings(Prefs& prefs, QWidget* parent = nullptr);
    ShortcutSettings(Prefs& prefs, HotKeys& keys, QWidget* parent = nullptr);
    ~ShortcutSettings() override;

    /// The button text of a row: "Tasten drücken…" while it records, else the
    /// combination in Linux key names, or "–" without one.
    static QString buttonText(const std::optional<Shortcut>& shortcut, bool recording);
    /// The footer: the session's notice when no shortcut can work here, the
    /// taken actions by title (sorted) when some are, else how to record.
    static QString footer(const QSet<HotKeyAction>& unavailable, const QString& sessionNotice);

    QPushButton* button(HotKeyAction action) const { return m_rows.value(action).button; }
    QWidget* row(HotKeyAction action) const { return m_rows.value(action).row; }
    /// The row's mark for a combination another program holds.
    QLabel* takenMark(HotKeyAction action) const { return m_rows.value(action).taken; }
    /// The row's line saying why no shortcut works in this session.
    QLabel* sessionNotice(HotKeyAction action) const { return m_rows.value(action).notice; }
    ShortcutRecorder* recorder() const { return m_recorder; }
    QLabel* footerLabel() const { return m_footer; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    struct Row {
        QWidget* row = nullptr;
        QPushButton* button = nullptr;
        QLabel* taken = nullptr;
        QLabel* notice = nullptr;
    };
    void refresh();

    Prefs& m_prefs;
    HotKeys& m_keys;
    ShortcutRecorder* m_recorder = nullptr;
    QHash<HotKeyAction, Row> m_rows;
    QLabel* m_footer = nullptr;
};
