#pragma once

#include "kit/export.h"

#include "platform/system_switches.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class DesktopSettings;
class IdleInhibitor;

/// The one place that changes the desktop's own settings: dark mode, the
/// desktop icons, hidden files, keeping the computer awake, Do Not Disturb,
/// emptying the Trash, suspending, switching the screen off and locking.
/// A flag follows the desktop only once a switch has succeeded; a failure
/// leaves the flag and a German `message`. What the desktop does not offer
/// is reported by the can…() queries, so views hide it. Created on first
/// use; no timer, no start or stop. Main thread only.
class SystemControls final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool darkMode READ darkMode NOTIFY darkModeChanged)
    Q_PROPERTY(bool desktopIconsHidden READ desktopIconsHidden NOTIFY desktopIconsHiddenChanged)
    Q_PROPERTY(bool hiddenFilesShown READ hiddenFilesShown NOTIFY hiddenFilesShownChanged)
    Q_PROPERTY(bool keepAwake READ keepAwake NOTIFY keepAwakeChanged)
    Q_PROPERTY(bool doNotDisturb READ doNotDisturb NOTIFY doNotDisturbChanged)
public:
    /// Asks before the Trash is emptied; true to go on.
    using Confirm = std::function<bool()>;

    struct Sources {
        DesktopSettings& desktop;
        SystemSwitches& switches;
        IdleInhibitor& inhibitor;
        Confirm confirmEmptyTrash;
    };
    static SystemControls& shared();
    /// Reads the switches once at creation.
    explicit SystemControls(Sources sources, QObject* parent = nullptr);
    ~SystemControls() override;

    bool darkMode() const { return m_darkMode; }
    bool desktopIconsHidden() const { return m_desktopIconsHidden; }
    bool hiddenFilesShown() const { return m_hiddenFilesShown; }
    /// The program holds its keep-awake inhibitor.
    bool keepAwake() const { return m_keepAwake; }
    bool doNotDisturb() const { return m_doNotDisturb; }
    /// The last hint or failure for the user; nothing when there is none.
    std::optional<QString> message() const { return m_message; }
    /// Sets a failure or hint, which views show as a warning.
    void setMessage(const std::optional<QString>& message);
    /// `warns` false: a report of what went well ("Papierkorb geleert: …").
    void setMessage(const std::optional<QString>& message, bool warns);
    /// The message is a failure or hint rather than a report of success.
    bool messageWarns() const { return m_messageWarns; }
    /// The user has read the message and lets it go.
    void dismissMessage();

    bool canSetDarkMode() const;
    bool canHideDesktopIcons() const;
    bool canShowHiddenFiles() const;
    bool canKeepAwake() const;
    bool canToggleFocus() const;
    bool canEmptyTrash() const;
    bool canSleep() const;
    bool canDisplaySleep() const;
    bool canLock() const;

    /// Reads dark mode, hidden files, desktop icons and Do Not Disturb from
    /// the desktop; `done` runs once every answer is in.
    void refresh(std::function<void()> done = {});
    /// True while a refresh waits for answers.
    bool refreshing() const { return m_pendingReads > 0; }

    void setDarkMode(bool on);
    void setDesktopIconsHidden(bool hidden);
    void setHiddenFilesShown(bool shown);
    void setKeepAwake(bool on);
    void setDoNotDisturb(bool on);
    /// Switches Do Not Disturb to the opposite of what it is.
    void toggleFocus();
    /// Asks first; empties the Trash only after "Papierkorb leeren".
    void emptyTrash();
    void sleepNow();
    void displaySleep();
    /// Locks through the desktop's locker; "Bildschirm liess sich nicht
    /// sperren." when none locks.
    void lockScreen();

    /// The inhibitor's name as the desktop lists it.
    static QString inhibitorName();
    static QString lockFailedText();

Q_SIGNALS:
    void darkModeChanged();
    void desktopIconsHiddenChanged();
    void hiddenFilesShownChanged();
    void keepAwakeChanged();
    void doNotDisturbChanged();
    void messageChanged();
    /// What the desktop offers became known or changed.
    void capabilitiesChanged();

private:
    struct Flag {
        bool SystemControls::*field;
        void (SystemControls::*signal)();
        QString failure;
    };
    Flag flag(SystemSwitches::Switch which) const;
    void assign(SystemSwitches::Switch which, bool value);
    /// Runs the switch; a request while one is in flight waits and only the
    /// newest value is sent, so the flag ends as the last request asked.
    void request(SystemSwitches::Switch which, bool on);
    void runAction(SystemSwitches::Action action, const QString& failure);
    /// Clears the message when it is the failure to keep awake.
    void dropKeepAwakeFailure();

    Sources m_sources;
    bool m_darkMode = false;
    bool m_desktopIconsHidden = false;
    bool m_hiddenFilesShown = false;
    bool m_keepAwake = false;
    bool m_doNotDisturb = false;
    std::optional<QString> m_message;
    bool m_messageWarns = true;
    QString m_keepAwakeFailure;
    int m_pendingReads = 0;
    QList<std::function<void()>> m_refreshDone;
    QHash<int, bool> m_inFlight;
    QHash<int, bool> m_wanted;
};

QUELLIX_EXPORT_END
