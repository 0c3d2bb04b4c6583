#pragma once

#include "kit/export.h"

#include <QString>

#include <functional>

QUELLIX_EXPORT_BEGIN

class QObject;

/// The wake-phrase listener as the mascot's views see it. The listener's
/// wiring fills it once at start-up; while `running` is unset there is no
/// listener: no ear badge, no wake section in the settings. Main thread.
struct MascotWake {
    /// The microphone and the recognition are live.
    std::function<bool()> running;
    /// The listener's last status or problem, in German.
    std::function<QString()> message;
    /// Re-evaluates whether to listen (after a setting changed).
    std::function<void()> update;
    /// Calls `changed` whenever running or message change, while `context` lives.
    std::function<void(QObject* context, std::function<void()> changed)> watch;
    /// Posts the island notice that listening was switched on.
    std::function<void()> announce;

    /// The program's listener.
    static MascotWake& shared();
};

QUELLIX_EXPORT_END
