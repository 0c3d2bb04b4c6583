#pragma once

#include "kit/export.h"

#include <QString>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// The copy of the program that runs: a folder "Quellix" with bin/quellix,
/// lib/quellix/ and the identity entry "ch.tarnwick.quellix.desktop", whose
/// "X-Quellix-Version" and "X-Quellix-Build" name the release. Only such a
/// folder, writable by the user and not below /usr, is updated in place.
/// Qt Core only (the executable's --version reads it too); any thread.
struct AppInstall {
    static constexpr auto identityFile = "ch.tarnwick.quellix.desktop";
    static constexpr auto folderName = "Quellix";

    /// The folder that an update replaces; empty when this copy is not one.
    QString root;
    /// The release's version text ("0" when none is known).
    QString version;
    /// The build number; empty when none is known.
    QString build;
    /// Why this copy is not updated in place (German); empty when it is.
    QString notUpdatable;

    QString executable() const { return root + QStringLiteral("/bin/quellix"); }

    /// The package that holds a file, empty when none does.
    using PackageOwner = std::function<QString(const QString& file)>;

    /// The install around an executable (bin/quellix inside the folder);
    /// `compiledVersion` when it has no identity entry. A copy below /usr
    /// is the package manager's only when `owner` names its package; one
    /// below /usr/local never is.
    static AppInstall around(const QString& executable, const QString& compiledVersion, const PackageOwner& owner);
    /// The same, asking dpkg which package holds the executable.
    static AppInstall around(const QString& executable, const QString& compiledVersion)
    {
        return around(executable, compiledVersion, dpkgOwner);
    }
    /// The package dpkg lists for the file: "quellix" from its own file
    /// list, else "dpkg-query -S" (which blocks for a tenth of a second);
    /// empty when none or without dpkg.
    static QString dpkgOwner(const QString& file);

    struct Identity {
        QString version;
        QString build;
    };
    /// The identity entry of a folder: a regular file (no link) whose
    /// [Desktop Entry] names the release; nothing otherwise.
    static std::optional<Identity> readIdentity(const QString& folder);
};

/// "--version": prints "Quellix <version>" of the install around the running
/// executable, `compiledVersion` without one. The executable opens the core
/// library for it.
extern "C" int quellix_print_version(const char* compiledVersion);

QUELLIX_EXPORT_END
