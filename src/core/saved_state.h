#pragma once

#include "kit/export.h"

#include "core/save_report.h"

#include <QString>

#include <functional>
#include <utility>

QUELLIX_EXPORT_BEGIN

/// What a store's file holds, as last loaded or written. A store keeps one
/// beside the value its views show: when a save fails, the store goes back
/// to this and tells its views, so that no view shows an entry that the next
/// start would not find. The failure itself reaches the user through
/// SaveReport. Owner's thread only.
template <class T>
class SavedState final {
public:
    using Write = std::function<bool(const T& value, QString* error)>;

    SavedState() = default;
    explicit SavedState(T onDisk) : m_onDisk(std::move(onDisk)) {}

    /// The file holds this now (after a load, or a write of the store's own).
    void settle(T onDisk) { m_onDisk = std::move(onDisk); }
    const T& onDisk() const { return m_onDisk; }

    /// Writes `value` under `label` (a failure is toasted, with its reason).
    /// True once it is on disk, and onDisk() is that value. False when it is
    /// not: onDisk() is unchanged and the caller shows it again. The reason
    /// goes to `error` too when asked for.
    [[nodiscard]] bool save(const SaveReport::Label& label, const T& value, const Write& write, QString* error = nullptr)
    {
        const bool ok = SaveReport::attemptSaying(label, [&](QString* why) {
            const bool written = write(value, why);
            if (error)
                *error = *why;
            return written;
        });
        if (ok)
            m_onDisk = value;
        return ok;
    }

private:
    T m_onDisk{};
};

QUELLIX_EXPORT_END
