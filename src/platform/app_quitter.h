#pragma once

#include "kit/export.h"

#include <QString>

#include <memory>

QUELLIX_EXPORT_BEGIN

/// Asks another application to quit the way its own Quit command does, so
/// that its questions about unsaved work still come; never forces it. Main
/// thread only; returns at once.
class AppQuitter {
public:
    virtual ~AppQuitter() = default;
    /// The session bus backend: the application's org.freedesktop.Application
    /// "quit" action on the bus name of its desktop id.
    static std::unique_ptr<AppQuitter> create();

    /// Sends the request; false when the application offers no way to be
    /// asked (it is then left running).
    virtual bool askToQuit(const QString& desktopId) = 0;
};

QUELLIX_EXPORT_END
