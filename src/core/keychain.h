#pragma once

#include "kit/export.h"

#include <QString>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// The desktop's keyring: one secret per account of a service, kept by the
/// Secret Service (or a fake in tests). Nothing is ever written anywhere else.
/// The backends live in src/platform; the interface sits here because a
/// service that runs without the GUI library (Notion's) keeps its key in it.
/// Calls return at once; the callbacks run later on the caller's (main)
/// thread, exactly once. Main thread only.
class Keychain {
public:
    enum class Failure {
        /// No Secret Service answers on the session bus.
        noKeyring,
        /// The keyring answered and refused (locked, denied, other error).
        refused,
    };
    using ReadDone = std::function<void(const std::optional<QString>& secret)>;
    /// Empty on success.
    using Done = std::function<void(const std::optional<Failure>& failure)>;

    virtual ~Keychain() = default;

    /// The secret stored for the account, or nothing (missing, locked, no keyring).
    virtual void read(const QString& account, ReadDone done) = 0;
    /// Stores the secret, replacing the account's item in place: when the
    /// save fails, the item stored before is still there.
    virtual void save(const QString& secret, const QString& account, Done done) = 0;
    /// Removes the account's item; a missing item counts as removed.
    virtual void remove(const QString& account, Done done) = 0;
};

QUELLIX_EXPORT_END
