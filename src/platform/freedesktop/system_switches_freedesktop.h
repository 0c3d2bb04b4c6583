#pragma once

#include "kit/export.h"

#include "platform/system_switches.h"

#include <QHash>
#include <QSet>
#include <QStringList>

QUELLIX_EXPORT_BEGIN

/// The switches on freedesktop desktops:
/// - hidden files: GTK's "show-hidden" of the file chooser (GTK 4 and 3),
///   which GNOME's file manager follows, through gsettings;
/// - desktop icons: Xfce's xfdesktop (xfconf) or GNOME's desktop-icons
///   extension (gnome-extensions);
/// - Do Not Disturb: GNOME's "show-banners", KDE's notification inhibition,
///   Xfce's notification daemon;
/// - lock: the ScreenSaver interface, GNOME's screen saver, else logind's
///   session lock confirmed by its LockedHint;
/// - suspend: logind; screen off: X11 DPMS; Trash: `gio trash --empty`.
/// Tools run with an argv and a time limit, never through a shell.
class FreedesktopSystemSwitches final : public SystemSwitches {
    Q_OBJECT
public:
    explicit FreedesktopSystemSwitches(QObject* parent = nullptr);

    bool canSwitch(Switch which) const override;
    bool canRun(Action action) const override;
    void read(Switch which, Read done) override;
    void set(Switch which, bool on, Done done) override;
    void run(Action action, Done done) override;

    enum class Desktop { gnome, kde, xfce, other };
    static Desktop currentDesktop();
    /// Whether a GSettings schema is installed (its .gschema.xml in a data folder).
    static bool hasSchema(const QString& schema);

    /// How long a logind lock may take before it counts as failed.
    static constexpr int lockConfirmMs = 3000;

private:
    void probe();
    void offer(Action action);
    /// Runs argv (its first element looked up in $PATH); status -1 when missing.
    void tool(const QStringList& argv, std::function<void(int, const QString&)> done);
    /// Runs the argv lists one after another; the first failure ends the chain.
    void steps(QList<QStringList> remaining, Done done);
    void lockThroughScreenSaver(QStringList services, Done done);
    void lockThroughLogind(Done done);
    void waitForLockedHint(const QString& session, int tries, Done done);
    void setKdeInhibited(bool on, Done done);

    Desktop m_desktop;
    QStringList m_fileChooserSchemas;
    bool m_xfconf = false;
    bool m_dingInstalled = false;
    bool m_gnomeBanners = false;
    bool m_gsettings = false;
    QSet<int> m_actions;
    QString m_xfceIconStyle = QStringLiteral("2");
    std::optional<uint> m_kdeCookie;
};

QUELLIX_EXPORT_END
