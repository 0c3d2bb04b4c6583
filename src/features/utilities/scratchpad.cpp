#include "features/utilities/scratchpad.h"

#include "core/paths.h"
#include "core/safe_file.h"
#include "core/save_report.h"
#include "core/toasts.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

namespace {

std::optional<QString> askExportFile()
{
    const QString path = QFileDialog::getSaveFileName(nullptr, QStringLiteral("Exportieren"),
                                                      QDir::home().filePath(QStringLiteral("Notiz.md")),
                                                      QStringLiteral("Text (*.md *.txt)"));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace

Scratchpad& Scratchpad::shared()
{
    static auto* pad = new Scratchpad(Parts{Paths::dataFile(QStringLiteral("scratchpad.json")), Paths::dataDirectory(),
                                            [] { return QDateTime::currentDateTimeUtc(); }, &ConfirmAlert::ask,
                                            &askExportFile, [](const QString& path) { return QFile::moveToTrash(path); }});
    return *pad;
}

Scratchpad::Scratchpad(Parts parts, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)), m_file(m_parts.file)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounceMs);
    // Saves after typing and retries are ones nobody asked for at that
    // moment: the editor's mark says they failed, a toast at most once a
    // minute.
    connect(&m_debounce, &QTimer::timeout, this, [this] { (void)persist(SaveReport::Asked::inBackground); });
    m_retry.setSingleShot(true);
    m_retry.setInterval(retryMs);
    connect(&m_retry, &QTimer::timeout, this, [this] { (void)persist(SaveReport::Asked::inBackground); });
    // An undecodable file is set aside and reported by the file layer.
    m_notes = m_file.load().value_or(QList<ScratchNote>());
    m_saved.settle(m_notes);
    if (!m_notes.isEmpty())
        m_selected = m_notes.constFirst().id;
}

const ScratchNote* Scratchpad::current() const
{
    if (!m_selected)
        return nullptr;
    for (const ScratchNote& note : m_notes) {
        if (note.id == *m_selected)
            return &note;
    }
    return nullptr;
}

void Scratchpad::setSelected(std::optional<QUuid> id)
{
    if (id == m_selected)
        return;
    m_selected = id;
    Q_EMIT selectedChanged();
}

void Scratchpad::setNotes(const QList<ScratchNote>& notes)
{
    if (notes == m_notes)
        return;
    m_notes = notes;
    Q_EMIT notesChanged();
}

void Scratchpad::add()
{
    ScratchNote note{QUuid::createUuid(), QStringLiteral("Notiz"), QString(), m_parts.now()};
    QList<ScratchNote> notes = m_notes;
    notes.append(note);
    setNotes(notes);
    setSelected(note.id);
    (void)persist(SaveReport::Asked::byUser);
}

void Scratchpad::update(const std::optional<QString>& title, const std::optional<QString>& text)
{
    const ScratchNote* note = current();
    if (!note)
        return;
    const qsizetype index = note - m_notes.constData();
    QList<ScratchNote> notes = m_notes;
    if (title)
        notes[index].title = *title;
    if (text)
        notes[index].text = *text;
    notes[index].modified = m_parts.now();
    setNotes(notes);
    m_debounce.start();
}

SaveResult Scratchpad::save() { return persist(SaveReport::Asked::byUser); }

SaveResult Scratchpad::persist(SaveReport::Asked asked)
{
    m_debounce.stop();
    m_retry.stop();
    SaveResult result = m_saved.save(
        QStringLiteral("Notizblock"), m_notes,
        [this](const QList<ScratchNote>& notes, QString* error) { return m_file.put(notes, error); }, asked);
    if (result.kept()) {
        setUnsavedReason(QString());
        return result;
    }
    // Notes added or removed since go back to what the file holds (what a
    // restart would show); a note on both keeps the title and text the user
    // is writing: putting the file's text in the editor would erase the
    // words just typed, past Ctrl+Z.
    QList<ScratchNote> shown;
    for (const ScratchNote& onDisk : m_saved.onDisk()) {
        const auto kept = std::find_if(m_notes.cbegin(), m_notes.cend(), [&](const ScratchNote& n) { return n.id == onDisk.id; });
        shown << (kept != m_notes.cend() ? *kept : onDisk);
    }
    // The selection first: a view that hears of the notes reads a note that
    // is there.
    const std::optional<QUuid> selectedBefore = m_selected;
    const bool stillThere = m_selected && std::any_of(shown.cbegin(), shown.cend(), [this](const ScratchNote& n) {
        return n.id == *m_selected;
    });
    if (!stillThere)
        m_selected = shown.isEmpty() ? std::nullopt : std::optional<QUuid>(shown.constFirst().id);
    setNotes(shown);
    if (m_selected != selectedBefore)
        Q_EMIT selectedChanged();
    if (m_notes == m_saved.onDisk()) {
        setUnsavedReason(QString());
    } else {
        setUnsavedReason(result.reason.isEmpty() ? QStringLiteral("unbekannter Fehler") : result.reason);
        m_retry.start();
    }
    return result;
}

void Scratchpad::setUnsavedReason(const QString& reason)
{
    if (reason == m_unsavedReason)
        return;
    m_unsavedReason = reason;
    Q_EMIT unsavedChanged();
}

void Scratchpad::removeCurrent()
{
    const ScratchNote* found = current();
    if (!found)
        return;
    const ScratchNote note = *found;
    if (!m_parts.confirm(QStringLiteral("Notiz «") + note.title + QStringLiteral("» löschen?"),
                         QStringLiteral("Die Notiz wird als Markdown in den Papierkorb verschoben."),
                         QStringLiteral("In den Papierkorb")))
        return;
    const QString path = QDir(m_parts.folder).filePath(note.trashName());
    // Its copy only has to reach the Trash: one whose folder was not synced
    // is there all the same.
    QString error;
    if (SafeFile::put(path, note.text.toUtf8(), &error) == SafeFile::Written::failed || !m_parts.trash(path)) {
        const QString reason = SafeFile::reasonIn(error);
        Toasts::show(Toast(QStringLiteral("exclamationmark.triangle"),
                           QStringLiteral("Notiz konnte nicht gelöscht werden")
                               + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason),
                           true),
                     8);
        return;
    }
    QList<ScratchNote> notes = m_notes;
    notes.removeIf([&](const ScratchNote& n) { return n.id == note.id; });
    setNotes(notes);
    setSelected(notes.isEmpty() ? std::nullopt : std::optional<QUuid>(notes.constFirst().id));
    (void)persist(SaveReport::Asked::byUser);
}

void Scratchpad::exportCurrent()
{
    const ScratchNote* note = current();
    if (!note)
        return;
    const QString text = note->text;
    const auto target = m_parts.chooseFile();
    if (!target)
        return;
    QString error;
    // A document of the user's, readable as their others are.
    const SafeFile::Written written =
        SafeFile::put(*target, text.toUtf8(), &error, SafeFile::Links::followTarget, SafeFile::NewFile::document);
    SaveReport::tell(QStringLiteral("Notiz-Export"), written, error, SaveReport::Asked::byUser);
}
