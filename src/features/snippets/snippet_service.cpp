#include "features/snippets/snippet_service.h"

#include "core/json_file.h"
#include "core/notices.h"
#include "core/paths.h"
#include "core/saved_state.h"
#include "core/hot_keys.h"
#include "features/voice/text_insertion.h"
#include "platform/key_watch.h"
#include "platform/window_system.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>

namespace {

/// Keys that move the insertion point or end the line: what was typed
/// before them is no longer next to it.
bool movesCaret(quint32 keyCode)
{
    static constexpr quint32 keys[] = {36, 48, 53, 76, 117, 115, 119, 116, 121, 123, 124, 125, 126};
    return std::find(std::begin(keys), std::end(keys), keyCode) != std::end(keys);
}

bool printable(const QString& characters)
{
    if (characters.isEmpty())
        return false;
    for (const QChar c : characters) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || (c.unicode() >= 0xF700 && c.unicode() <= 0xF8FF))
            return false;
    }
    return true;
}

constexpr quint32 noKey = 0xFFFFFFFFu;
constexpr quint32 backspaceKey = 51;

} // namespace

SnippetService& SnippetService::shared()
{
    static auto* instance = [] {
        auto* service = new SnippetService(Parts{KeyWatch::create(),
                                                 [](const QString& text, int backspaces) { return TextInsertion::shared().type(text, backspaces); },
                                                 [] { return QDateTime::currentDateTime(); }, Paths::dataFile(QStringLiteral("snippets.json"))});
        connect(&WindowSystem::shared(), &WindowSystem::activeWindowChanged, service, &SnippetService::windowChanged);
        return service;
    }();
    return *instance;
}

SnippetService::SnippetService(Parts parts) : m_parts(std::move(parts))
{
    connect(m_parts.keys.get(), &KeyWatch::typed, this, &SnippetService::onKey);
    connect(m_parts.keys.get(), &KeyWatch::buttonPressed, this, [this] {
        if (m_parts.now() > m_busyUntil)
            m_matcher.reset();
    });
}

SnippetService::~SnippetService() = default;

void SnippetService::start()
{
    if (!m_loaded && m_snippets.isEmpty())
        load();
    m_matcher.snippets = m_snippets;
    if (!m_parts.keys->isWatching())
        m_refused = !m_parts.keys->start();
}

void SnippetService::stop()
{
    m_parts.keys->stop();
    m_matcher.reset();
}

bool SnippetService::isWatching() const
{
    return m_parts.keys->isWatching();
}

QString SnippetService::notice() const
{
    // The session says so before anything was started (a pane built while
    // the module is off shows it too); a refused start says so anywhere.
    if (!m_refused && KeyWatch::sessionNotice().isEmpty())
        return {};
    return tr("Das Erweitern von Textbausteinen braucht eine X11-Sitzung.");
}

void SnippetService::load()
{
    m_loaded = true;
    const JSONFile<QList<Snippet>> file(m_parts.file);
    // A damaged file is set aside (and the user told) by the loader.
    const QList<Snippet> stored = file.load().value_or(QList<Snippet>());
    QStringList dropped;
    m_snippets = SnippetRules::usable(stored, &dropped);
    // Only the usable ones are ever shown, and the file holds just those
    // once it is rewritten below.
    m_saved.settle(m_snippets);
    if (dropped.isEmpty())
        return;
    // The stored list stays as it was under another name; the file holds what is used.
    const std::optional<QString> aside = SafeFile::setAside(m_parts.file);
    if (aside)
        (void)save();
    const QString what = dropped.size() == 1 ? tr("1 Textbaustein mit ungültigem oder kollidierendem Kürzel wurde nicht geladen.")
                                             : tr("%1 Textbausteine mit ungültigem oder kollidierendem Kürzel wurden nicht geladen.").arg(dropped.size());
    Notices::post(what
                  + (aside ? tr(" Die ursprüngliche Datei liegt unter «%1».").arg(*aside) : QString()));
}

SaveResult SnippetService::save()
{
    const JSONFile<QList<Snippet>> file(m_parts.file);
    SaveResult result = m_saved.save(
        SaveReport::Label::plural(QStringLiteral("Textbausteine")), m_snippets,
        [&file](const QList<Snippet>& list, QString* error) { return file.put(list, error); }, SaveReport::Asked::byUser);
    if (result.kept())
        return result;
    // The list goes back to what the file holds: what a restart would show.
    // The form keeps what was typed (add() says why).
    m_snippets = m_saved.onDisk();
    m_matcher.snippets = m_snippets;
    return result;
}

std::optional<QString> SnippetService::add(const QString& trigger, const QString& text)
{
    QString cleaned = trigger;
    while (!cleaned.isEmpty() && (cleaned.front() == QLatin1Char(' ') || cleaned.front() == QLatin1Char('\t')))
        cleaned.remove(0, 1);
    while (!cleaned.isEmpty() && (cleaned.back() == QLatin1Char(' ') || cleaned.back() == QLatin1Char('\t')))
        cleaned.chop(1);
    cleaned = cleaned.toLower();
    if (!SnippetRules::isValid(cleaned))
        return tr("Das Kürzel beginnt mit «;» und hat mindestens einen Buchstaben, ohne Leerzeichen.");
    if (const auto existing = SnippetRules::conflict(cleaned, m_snippets))
        return tr("Kollidiert mit «%1»: ein Kürzel darf nicht der Anfang eines anderen sein.").arg(*existing);
    if (text.isEmpty())
        return tr("Der Text ist leer.");
    m_snippets.append(Snippet{QUuid::createUuid(), cleaned, text});
    m_matcher.snippets = m_snippets;
    const SaveResult saved = save();
    Q_EMIT snippetsChanged();
    if (!saved.kept())
        return tr("Der Textbaustein wurde nicht gespeichert: %1.").arg(saved.reason);
    return std::nullopt;
}

void SnippetService::remove(const QUuid& id)
{
    m_snippets.removeIf([&](const Snippet& s) { return s.id == id; });
    m_matcher.snippets = m_snippets;
    (void)save();
    Q_EMIT snippetsChanged();
}

void SnippetService::windowChanged()
{
    m_matcher.reset();
}

void SnippetService::onKey(quint32 keyCode, quint32 modifiers, const QString& characters)
{
    if (m_parts.now() <= m_busyUntil)
        return;
    // A modifier going down is no keystroke of its own.
    if (keyCode == noKey && characters.isEmpty())
        return;
    if (modifiers & (Shortcut::control | Shortcut::option | Shortcut::command)) {
        m_matcher.reset();
        return;
    }
    if (keyCode == backspaceKey) {
        m_matcher.backspace();
        return;
    }
    if (movesCaret(keyCode) || !printable(characters)) {
        m_matcher.reset();
        return;
    }
    if (const auto snippet = m_matcher.feed(characters))
        expand(*snippet);
}

void SnippetService::expand(const Snippet& snippet)
{
    const QDateTime now = m_parts.now();
    m_busyUntil = now.addMSecs(busyMs);
    const QString text = SnippetRules::expand(snippet.text, now, QLocale(QStringLiteral("de_CH")), QTimeZone::systemTimeZone());
    if (!m_parts.insert(text, int(SnippetRules::characterCount(snippet.trigger))))
        m_busyUntil = now;
}
