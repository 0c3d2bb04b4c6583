#pragma once

#include "kit/export.h"

#include "core/saved_state.h"
#include "features/snippets/rules/snippet_matcher.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

class KeyWatch;

/// Text snippets expanded while typing: watches the keys typed in every
/// application, and when one of the user's triggers has just been typed,
/// deletes it and types its text in its place. Owns the list and
/// "snippets.json". Main thread only.
class SnippetService final : public QObject {
    Q_OBJECT
public:
    /// What the service works with; the shared instance gets the session's.
    struct Parts {
        std::unique_ptr<KeyWatch> keys;
        /// Deletes that many characters, then types the text; false when
        /// nothing could be typed.
        std::function<bool(const QString& text, int backspaces)> insert;
        std::function<QDateTime()> now;
        /// The path of "snippets.json".
        QString file;
    };

    static SnippetService& shared();
    explicit SnippetService(Parts parts);
    ~SnippetService() override;

    /// Loads the list once (while it is empty) and starts watching keys.
    /// Safe to call again: the watch is installed once.
    void start();
    /// Stops watching and forgets the typed keys; the list stays.
    void stop();
    bool isWatching() const;
    /// Why snippets cannot expand in this session (known once start() was
    /// refused); empty otherwise.
    QString notice() const;

    /// Adds a snippet (the trigger trimmed and lowered); nothing on success,
    /// else the German reason, and nothing changes (also when it could not
    /// be saved: the list stays as the file holds it, the form keeps the
    /// text, and the reason says why).
    std::optional<QString> add(const QString& trigger, const QString& text);
    void remove(const QUuid& id);
    const QList<Snippet>& snippets() const { return m_snippets; }

    /// The focused window changed: what was typed belongs to another place.
    void windowChanged();

    /// Keys are ignored this long after an expansion (its own keys among them).
    static constexpr qint64 busyMs = 800;

Q_SIGNALS:
    void snippetsChanged();

private:
    void load();
    /// Not kept when the file could not be written: the list is then back
    /// to what the file holds. Every failure is said (each one a user's add
    /// or removal).
    SaveResult save();
    void onKey(quint32 keyCode, quint32 modifiers, const QString& characters);
    void expand(const Snippet& snippet);

    Parts m_parts;
    QList<Snippet> m_snippets;
    SavedState<QList<Snippet>> m_saved;
    SnippetMatcher m_matcher;
    QDateTime m_busyUntil;
    bool m_loaded = false;
    bool m_started = false;
    bool m_refused = false;
};

QUELLIX_EXPORT_END
