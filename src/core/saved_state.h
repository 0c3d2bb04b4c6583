#pragma once

#include "kit/export.h"

#include "core/safe_file.h"
#include "core/save_report.h"

#include <QString>

#include <functional>
#include <utility>

QUELLIX_EXPORT_BEGIN

/// What came of a store's save.
struct [[nodiscard]] SaveResult {
    SafeFile::Written written = SafeFile::Written::done;
    /// Why it was not done, the reason alone in German; empty when it was.
    QString reason;
    /// The change is in the file (on the disk, or in place with its folder
    /// not synced): the store keeps it.
    bool kept() const { return written != SafeFile::Written::failed; }
    /// Every byte and the folder are on the disk: only now is "saved" said.
    bool done() const { return written == SafeFile::Written::done; }
};

/// What a store's file holds, as last loaded or written. A store keeps one
/// beside the value its views show: when a save fails, the store takes back
/// the entries it added or removed (so that no view lists one the next start
/// would not find) and keeps the text the user was writing, marked unsaved.
/// The failure itself reaches the user through SaveReport. Owner's thread
/// only.
template <class T>
class SavedState final {
public:
    using Write = std::function<SafeFile::Written(const T& value, QString* error)>;

    SavedState() = default;
    explicit SavedState(T onDisk) : m_onDisk(std::move(onDisk)) {}

    /// The file holds this now (after a load, or a write of the store's own).
    void settle(T onDisk) { m_onDisk = std::move(onDisk); }
    const T& onDisk() const { return m_onDisk; }

    /// Writes `value` under `label`; a failure is toasted with its reason,
    /// each time for a save the user `asked` for. Once the bytes are in
    /// place onDisk() is that value (also when the folder could not be
    /// synced: the old file is gone); when they are not, onDisk() is
    /// unchanged and the caller takes its added or removed entries back.
    SaveResult save(const SaveReport::Label& label, const T& value, const Write& write, SaveReport::Asked asked)
    {
        QString why;
        const SafeFile::Written written = write(value, &why);
        SaveReport::tell(label, written, why, asked);
        if (written != SafeFile::Written::failed)
            m_onDisk = value;
        return SaveResult{written, written == SafeFile::Written::done ? QString() : SafeFile::reasonIn(why)};
    }

private:
    T m_onDisk{};
};

QUELLIX_EXPORT_END
