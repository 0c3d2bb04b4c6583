#pragma once

#include "kit/export.h"

#include "core/hot_keys.h"

#include <QList>
#include <QString>
#include <QStringList>

QUELLIX_EXPORT_BEGIN

/// Quellix's shortcuts as GNOME custom keybindings
/// (org.gnome.settings-daemon.plugins.media-keys custom-keybindings): each
/// one runs `quellix --action <name>` into the running copy. Ours live under
/// paths of their own ("…/custom-keybindings/quellix-<name>/"), so the
/// user's other keybindings are never read into, changed or reordered.
/// Blocking (GSettings writes and syncs): call from a worker thread.
class GnomeKeybindings final {
public:
    struct Binding {
        HotKeyAction action = HotKeyAction::toggleIsland;
        Shortcut shortcut;
    };
    /// One keybinding as GNOME stores it.
    struct Entry {
        QString path;
        QString name;
        QString binding;
        QString command;
    };

    /// `program` is the executable the keybindings start (an absolute path).
    explicit GnomeKeybindings(QString program) : m_program(std::move(program)) {}

    /// True when GNOME's keybinding schemas are installed.
    static bool available();

    /// The combination as a GNOME accelerator: "<Control><Alt><Super>i";
    /// empty when the key has no name.
    static QString accelerator(const Shortcut& shortcut);
    /// The command line of an action, quoted for GNOME's parser.
    static QString command(const QString& program, HotKeyAction action);
    /// The path of our keybinding for the action.
    static QString pathFor(HotKeyAction action);

    /// Replaces our keybindings by these; false (nothing half written is
    /// left in the list) when the schema is missing.
    bool write(const QList<Binding>& bindings) const;
    /// Removes every keybinding of ours; the others stay as they are.
    bool remove() const;
    /// Our keybindings as GNOME would read them, in list order.
    QList<Entry> written() const;

private:
    QString m_program;
};

QUELLIX_EXPORT_END
