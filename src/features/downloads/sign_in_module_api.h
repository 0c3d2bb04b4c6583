#pragma once

#include "kit/export.h"

#include "features/downloads/rules/download_plan.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

QUELLIX_EXPORT_BEGIN

// The table the sign-in module (the web engine's window) hands to the
// downloads. Main thread only. Both sides are built together, so the layout
// only has to agree within one build.

struct SignInEvents {
    /// After each page that finished loading, with its address.
    std::function<void(const QUrl&)> finished;
    /// After the window closed, by the user or by close().
    std::function<void()> closed;
};

/// A cookie the profile set (`removed` false) or dropped since it was opened
/// in this process.
struct SignInChange {
    DownloadPlan::Cookie cookie;
    bool removed = false;
};

struct SignInModuleApi {
    int version;
    /// Shows the sign-in window on `page` with the web profile kept in
    /// `profileFolder`, or raises the one that is open.
    void (*open)(const QString& profileFolder, const QUrl& page, SignInEvents events);
    /// Closes the window when it is open.
    void (*close)();
    /// The Instagram cookies set or dropped since the profile was opened, in
    /// order; none while no profile is open.
    QList<SignInChange> (*changes)();
    /// Closes the window and lets the profile go; `done` runs on a later turn
    /// of the event loop. The engine closes the profile's files on its own
    /// threads after that: the folder is removed only once no descriptor of
    /// the process points into it (SignInFiles::heldOpen()).
    void (*release)(std::function<void()> done);
};

inline constexpr int signInModuleVersion = 1;
inline constexpr const char* signInModuleEntry = "quellix_sign_in_module";

QUELLIX_EXPORT_END
