#pragma once

#include "kit/export.h"

#include "core/json_file.h"
#include "core/saved_state.h"
#include "features/utilities/confirm_alert.h"
#include "features/utilities/rules/scratch_note.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// The scratchpad notes in "scratchpad.json": one list in creation order,
/// one selected note, a save 0.4 s after the last edit, export to a file and
/// deletion into the Trash as a Markdown file. A file that cannot be read is
/// set aside and reported before anything is saved. A save that fails takes
/// back the notes added or removed since the last one and keeps every
/// title and text being written, marked unsaved (unsaved()), and tries
/// again every `retryMs` and after the next edit. Main thread only.
class Scratchpad final : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    /// Asks for the export's target; nothing when the user cancels.
    using ChooseFile = std::function<std::optional<QString>()>;
    /// Moves a file to the Trash; false on failure.
    using Trash = std::function<bool(const QString& path)>;

    struct Parts {
        QString file;
        QString folder;
        Clock now;
        Confirm confirm;
        ChooseFile chooseFile;
        Trash trash;
    };

    static Scratchpad& shared();
    explicit Scratchpad(Parts parts, QObject* parent = nullptr);

    const QList<ScratchNote>& notes() const { return m_notes; }
    std::optional<QUuid> selected() const { return m_selected; }
    void setSelected(std::optional<QUuid> id);
    /// The selected note, if any.
    const ScratchNote* current() const;

    /// A new note, saved at once; when that fails it is taken back.
    void add();
    /// Changes the current note's title and/or text; saved after a pause.
    void update(const std::optional<QString>& title, const std::optional<QString>& text);
    /// After the user confirmed: the text goes to the Trash as
    /// "Notiz-<ID>.md", then the note leaves the list.
    void removeCurrent();
    void exportCurrent();
    /// Writes the notes at once (for one the user asked for: closing the
    /// window, quitting). When that fails, notes added or removed go back to
    /// what the file holds, text being written stays, marked unsaved; the
    /// user reads why.
    SaveResult save();
    /// A debounced save is waiting.
    bool savePending() const { return m_debounce.isActive(); }
    /// Text in memory that the file does not hold: its last save failed.
    bool unsaved() const { return !m_unsavedReason.isEmpty(); }
    /// Why (the reason alone, in German); empty while everything is saved.
    const QString& unsavedReason() const { return m_unsavedReason; }

    static constexpr int debounceMs = 400;
    /// How often text a failed save kept is tried again.
    static constexpr int retryMs = 20'000;

Q_SIGNALS:
    void notesChanged();
    void selectedChanged();
    void unsavedChanged();

private:
    void setNotes(const QList<ScratchNote>& notes);
    SaveResult persist(SaveReport::Asked asked);
    void setUnsavedReason(const QString& reason);

    Parts m_parts;
    JSONFile<QList<ScratchNote>> m_file;
    QList<ScratchNote> m_notes;
    SavedState<QList<ScratchNote>> m_saved;
    std::optional<QUuid> m_selected;
    QTimer m_debounce;
    QTimer m_retry;
    QString m_unsavedReason;
};

QUELLIX_EXPORT_END
