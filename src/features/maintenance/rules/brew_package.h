#pragma once

#include "kit/export.h"

#include <QList>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// One Homebrew package as brew describes it. Pure value.
struct BrewPackage {
    enum class Kind { formula, cask };

    QString token;
    QString name;
    QString installed;
    std::optional<QString> available;
    std::optional<QString> homepage;
    Kind kind = Kind::formula;

    /// "formula/wget", "cask/firefox".
    QString id() const;
    static QString rawValue(Kind kind);

    friend bool operator==(const BrewPackage&, const BrewPackage&) = default;
};

/// brew's output to package lists. Never fails: what cannot be used is left
/// out, and every token in a list passes MaintenanceRules::validBrewToken.
/// Pure; any thread.
namespace BrewParsing {

/// `brew info --json=v2 --installed`, sorted by name as a file manager sorts.
QList<BrewPackage> parseInfo(const QString& output);
/// `brew outdated --json=v2`, formulae then casks.
QList<BrewPackage> parseOutdated(const QString& output);
/// `brew search --formula|--cask <query>`: lower-case names, first occurrence.
QList<BrewPackage> parseSearch(const QString& output, BrewPackage::Kind kind);

} // namespace BrewParsing

QUELLIX_EXPORT_END
