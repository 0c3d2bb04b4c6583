#pragma once

#include "kit/export.h"

#include "features/appgrid/rules/app_entry.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

QUELLIX_EXPORT_BEGIN

class AppGridView;
class DesktopEntries;
class IslandWindowSystem;


/// The full-screen app launcher over the screen under the pointer, and the
/// one list of installed applications the program shares. Main thread only.
class AppGridController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
public:
    using AppEntry = ::AppEntry;

    static AppGridController& shared();

    /// The installed applications as they are now: the desktop entries that
    /// should be shown (one per desktop-file id) and the AppImages in
    /// ~/Applications, in the user's sort order.
    static QList<AppEntry> installedApps();
    /// The same from given entries and AppImage folder, sorted for `locale`.
    static QList<AppEntry> installedApps(DesktopEntries& entries, const QString& appImageFolder, const QString& locale);
    /// Starts the application; false with a German reason when it cannot.
    static bool launch(const AppEntry& app, QString* error = nullptr);
    /// Starts it and shows a warm toast when that fails.
    static void start(const AppEntry& app);

    /// "Open" means exactly that a panel is there; a panel fading out no
    /// longer counts.
    bool isOpen() const { return m_panel != nullptr; }
    /// The open panel, or null (tests).
    QWidget* panel() const { return m_panel; }
    /// Shows the launcher, made on the first opening unless prepared;
    /// nothing when one is open.
    void open();
    /// Makes the launcher's window, hidden, once the start has settled, so
    /// that the first opening only maps it. Nothing when it is made already.
    void prepareWhenIdle();
    /// Makes the hidden window now (tests); nothing when it is made already.
    void prepare();
    /// Fades the launcher out and hides it for the next opening; nothing
    /// when none is open.
    void close();
    /// The hot key: close when open, else open.
    void toggle();

    ~AppGridController() override;

Q_SIGNALS:
    void openChanged();

private:
    AppGridController();
    AppGridView* makeView(QList<AppEntry> apps);
    QPointer<QWidget> m_panel;
    /// The launcher's window, made while the program idles after start (or
    /// on the first opening) and kept.
    QPointer<AppGridView> m_view;
    /// The launcher started following the players and stops it on closing.
    bool m_startedMusic = false;
    bool m_preparing = false;
    std::unique_ptr<IslandWindowSystem> m_windows;
};

QUELLIX_EXPORT_END
