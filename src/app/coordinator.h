#pragma once

#include "kit/export.h"

#include "app/module_services.h"
#include "kit/module.h"

#include <QObject>

#include <memory>

QUELLIX_EXPORT_BEGIN

class Prefs;

/// Turns the settings into running modules through the services it is
/// made with (the program's: Wiring::services()). Constructing it does nothing:
/// start() wires, applies and begins watching the settings; apply() brings
/// the running modules in line with the settings (never before onboarding);
/// stopAll() ends every service at termination. Main thread only.
class Coordinator final : public QObject {
    Q_OBJECT
public:
    /// Over the settings and the program's services.
    static Coordinator& shared();
    /// A coordinator over another settings model and other services (tests);
    /// both must outlive it.
    static std::unique_ptr<Coordinator> makeForTesting(Prefs& prefs, ModuleServices& services);
    ~Coordinator() override;

    /// Creates the data folder, wires callbacks and hot keys, applies, starts
    /// watching the settings and the application's activation, applies the
    /// theme, then shows the welcome window or plans the update check.
    /// A second call does nothing.
    void start();
    /// Starts enabled modules that do not run and stops running modules that
    /// were switched off, in catalogue order, then refreshes the shared
    /// services. Does nothing until the user is onboarded.
    void apply();
    /// Stops every service the coordinator may have started; safe when
    /// nothing runs, and more than once.
    void stopAll();

    /// Registers or removes the login item; nothing on success, else the
    /// German message to show.
    static std::optional<QString> setLaunchAtLogin(bool on);
    /// Whether the login item is registered now.
    static bool launchAtLogin();

    /// The modules this coordinator started and has not stopped.
    const ModuleSet& running() const { return m_running; }
    bool started() const { return m_started; }
    bool watching() const { return m_watching; }

    /// Adds a setting to the watched ones: each burst of its changes leads
    /// to one apply(). For settings objects other than Prefs (the window
    /// tools' preferences); call before start().
    template <typename Sender, typename Signal>
    void watch(const Sender* sender, Signal signal)
    {
        m_extraWatches.push_back([this, sender, signal] { connect(sender, signal, this, &Coordinator::changed); });
    }

    /// Milliseconds from start to the automatic update check.
    static constexpr int updateCheckDelayMs = 12000;

Q_SIGNALS:
    /// After each apply() that passed the onboarding gate (tests, self test).
    void applied();

private:
    Coordinator(Prefs& prefs, ModuleServices& services);
    void observe();
    void changed();
    void startModule(Module module);
    void stopModule(Module module);
    void updateTileServices();
    void syncClipboard();
    void syncCalendar();
    void rearm();

    Prefs& m_prefs;
    ModuleServices& m_services;
    ModuleSet m_running;
    bool m_started = false;
    bool m_watching = false;
    bool m_applyPending = false;
    std::vector<std::function<void()>> m_extraWatches;
};

QUELLIX_EXPORT_END
