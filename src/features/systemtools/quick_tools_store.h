#pragma once

#include "kit/export.h"

#include "core/json_file.h"
#include "core/saved_state.h"
#include "features/systemtools/rules/favorite_tool_action.h"
#include "kit/shortcut_button.h"

#include <QList>
#include <QObject>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The user's quick-tool favourites in "quick-tools.json": loads them once,
/// edits and saves them, and carries one out. A file that cannot be read is
/// set aside with a notice before anything is saved over it; a change that
/// cannot be saved is taken back. Main thread only.
class QuickToolsStore final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<FavoriteToolAction> favorites READ favorites NOTIFY favoritesChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
public:
    using Kind = FavoriteToolAction::Kind;

    /// What the store reaches around it: the program's dialogs, panel and
    /// shortcut runner, or a test's.
    class Surroundings {
    public:
        virtual ~Surroundings() = default;
        /// Asks the user for an item of the kind; its absolute path, or
        /// nothing when the user cancels.
        virtual std::optional<QString> choose(Kind kind) = 0;
        /// Closes the quick-tools panel before a favourite is carried out.
        virtual void closePanel() = 0;
        /// Runs a shortcut by name, the way the shortcuts tile does; the
        /// runner shows its own progress and outcome.
        virtual void runShortcut(const ShortcutButton& button) = 0;
    };

    static QuickToolsStore& shared();
    /// A store on its own file (tests); `surroundings` outlives it.
    QuickToolsStore(QString file, Surroundings& surroundings);

    const QList<FavoriteToolAction>& favorites() const { return m_favorites; }
    /// The last notice of the store; empty when there is none.
    QString message() const { return m_message; }
    QString file() const { return m_file.url(); }

    /// Asks for an application or a file or folder and appends it; at the
    /// limit, sets the limit notice and asks nothing.
    void add(Kind kind);
    /// Appends an item chosen elsewhere, as `add` does after its dialog.
    void addChosen(Kind kind, const QString& path);
    /// Appends a shortcut favourite of the trimmed name; nothing when the
    /// name is blank or the list is full.
    void addShortcut(const QString& name);
    /// Removes every favourite with its id and saves.
    void remove(const FavoriteToolAction& favorite);
    /// Swaps it with the one `offset` places further and saves; nothing when
    /// that place lies outside the list.
    void move(const FavoriteToolAction& favorite, int offset);
    /// Closes the panel, then opens the application or file or runs the
    /// shortcut; an item that has gone leaves a notice.
    void perform(const FavoriteToolAction& favorite);

    /// The title the user sees for a chosen path: an installed entry's name,
    /// else the file's name.
    static QString displayName(const QString& path);
    /// The label of the save reports.
    static SaveReport::Label saveLabel() { return SaveReport::Label::plural(QStringLiteral("Werkzeugfavoriten")); }

Q_SIGNALS:
    void favoritesChanged();
    void messageChanged();

private:
    void setFavorites(const QList<FavoriteToolAction>& list);
    void setMessage(const QString& message);
    void save();
    bool openApplication(const QString& path);

    JSONFile<QList<FavoriteToolAction>> m_file;
    Surroundings& m_surroundings;
    QList<FavoriteToolAction> m_favorites;
    SavedState<QList<FavoriteToolAction>> m_saved;
    QString m_message;
};

QUELLIX_EXPORT_END
