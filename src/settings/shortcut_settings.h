#pragma once

#include "kit/export.h"

#include "core/hot_keys.h"
#include "platform/hot_key_session.h"

#include <QHash>
#include <QWidget>

#include <memory>

QUELLIX_EXPORT_BEGIN

class GnomeKeybindings;
class Prefs;
class QGroupBox;
class QLabel;
class QPushButton;
class ShortcutRecorder;

/// The pane of the page "Kurzbefehle": one row per global shortcut with its
/// combination as a button that records a new one, the actions whose
/// combination another program holds, and "Standard wiederherstellen".
/// Recording ends when the pane is hidden. Where the desktop carries the
/// shortcuts (the portal) a line says how; on GNOME under Wayland, where
/// nothing can grab keys, the pane offers to enter the combinations as GNOME
/// custom keybindings and keeps them current while they are there. Main
/// thread only.
class ShortcutSettings final : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutSettings(Prefs& prefs, QWidget* parent = nullptr);
    ShortcutSettings(Prefs& prefs, HotKeys& keys, QWidget* parent = nullptr);
    /// With the session given (`session.portal` is taken from the keys'
    /// registrar) and the GNOME writer to offer, if any.
    ShortcutSettings(Prefs& prefs, HotKeys& keys, HotKeySession::Facts session, std::unique_ptr<GnomeKeybindings> gnome,
                     QWidget* parent = nullptr);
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
    /// How the desktop carries the shortcuts (hidden where it does not).
    QLabel* desktopHint() const { return m_hint; }
    /// The GNOME keybindings box; null where it is not offered.
    QGroupBox* gnomeBox() const { return m_gnomeBox; }
    QLabel* gnomeStatus() const { return m_gnomeStatus; }
    /// The combinations handed to GNOME: every enabled action that has one.
    QList<HotKeyAction> gnomeActions() const;

Q_SIGNALS:
    /// A GNOME write or removal has finished.
    void gnomeDone();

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
    void buildGnomeBox(QLayout* outer);
    /// Writes the current table to GNOME (or removes ours) on a worker thread.
    void runGnome(bool write);
    void syncGnome();

    Prefs& m_prefs;
    HotKeys& m_keys;
    ShortcutRecorder* m_recorder = nullptr;
    QHash<HotKeyAction, Row> m_rows;
    QLabel* m_footer = nullptr;
    QLabel* m_hint = nullptr;
    HotKeySession::Facts m_session;
    std::shared_ptr<GnomeKeybindings> m_gnome;
    QGroupBox* m_gnomeBox = nullptr;
    QLabel* m_gnomeStatus = nullptr;
    QPushButton* m_gnomeRemove = nullptr;
    int m_gnomeWritten = 0;
    bool m_gnomeBusy = false;
    bool m_gnomeWriting = false;
    bool m_gnomeTouched = false;
    /// What to run once the running one is done: write (true) or remove.
    std::optional<bool> m_gnomeNext;
};

QUELLIX_EXPORT_END
