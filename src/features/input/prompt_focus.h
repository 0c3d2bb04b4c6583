#pragma once

#include "kit/export.h"

#include <QString>
#include <QtGlobal>

#include <functional>

QUELLIX_EXPORT_BEGIN

class WindowSystem;

/// Whether a password prompt (pinentry, an authentication agent, a screen
/// locker's dialog, an askpass helper) is the active window: while it is,
/// the key label shows nothing, no typing sound plays and the input tweaks
/// let every event pass. Main thread only.
class PromptFocus final {
public:
    /// The program a process runs (its executable's file name); empty when
    /// it cannot be read.
    using ProgramOf = std::function<QString(qint64 pid)>;

    explicit PromptFocus(WindowSystem& windows, ProgramOf programOf = programOfProcess);

    /// Asks the window system for the active window now; a window once
    /// judged is not read again while it stays active.
    bool focused();

    /// /proc/<pid>/exe's file name, else the process's short name.
    static QString programOfProcess(qint64 pid);

private:
    WindowSystem& m_windows;
    ProgramOf m_programOf;
    quint32 m_judged = 0;
    bool m_prompt = false;
};

QUELLIX_EXPORT_END
