#include "platform/freedesktop/gnome_keybindings.h"

#include "platform/freedesktop/gio_module_api.h"
#include "platform/hot_key_grabber.h"

#include <QByteArray>

namespace {

constexpr const char* kListSchema = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char* kEntrySchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr const char* kListKey = "custom-keybindings";
const QString kBase = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/");
const QString kOurs = QStringLiteral("quellix-");

bool hasSchema(const char* id)
{
    if (!gioLibrary())
        return false;
    GSettingsSchemaSource* source = gio().g_settings_schema_source_get_default();
    if (!source)
        return false;
    GSettingsSchema* schema = gio().g_settings_schema_source_lookup(source, id, TRUE);
    if (!schema)
        return false;
    gio().g_settings_schema_unref(schema);
    return true;
}

bool ours(const QString& path) { return path.startsWith(kBase + kOurs); }

QStringList readList(GSettings* list)
{
    QStringList paths;
    gchar** values = gio().g_settings_get_strv(list, kListKey);
    for (gchar** v = values; v && *v; ++v)
        paths << QString::fromUtf8(*v);
    g_strfreev(values);
    return paths;
}

void writeList(GSettings* list, const QStringList& paths)
{
    QList<QByteArray> bytes;
    for (const QString& p : paths)
        bytes << p.toUtf8();
    QList<const gchar*> pointers;
    for (const QByteArray& b : bytes)
        pointers << b.constData();
    pointers << nullptr;
    gio().g_settings_set_strv(list, kListKey, pointers.data());
}

QString readString(GSettings* entry, const char* key)
{
    gchar* value = gio().g_settings_get_string(entry, key);
    const QString text = QString::fromUtf8(value);
    g_free(value);
    return text;
}

GSettings* entryAt(const QString& path) { return gio().g_settings_new_with_path(kEntrySchema, path.toUtf8().constData()); }

/// Takes every key of ours back to its default, so nothing of it stays stored.
void clearEntry(const QString& path)
{
    GSettings* entry = entryAt(path);
    for (const char* key : {"name", "binding", "command"})
        gio().g_settings_reset(entry, key);
    gio().g_object_unref(entry);
}

} // namespace

bool GnomeKeybindings::available() { return hasSchema(kListSchema) && hasSchema(kEntrySchema); }

QString GnomeKeybindings::accelerator(const Shortcut& shortcut)
{
    // GNOME reads keys by symbol name and matches them to the user's layout.
    const std::optional<QString> name = HotKeyGrabber::usKeyName(shortcut.keyCode);
    if (!name)
        return {};
    QString text;
    if (shortcut.modifiers & Shortcut::control)
        text += QStringLiteral("<Control>");
    if (shortcut.modifiers & Shortcut::option)
        text += QStringLiteral("<Alt>");
    if (shortcut.modifiers & Shortcut::shift)
        text += QStringLiteral("<Shift>");
    if (shortcut.modifiers & Shortcut::command)
        text += QStringLiteral("<Super>");
    return text + *name;
}

QString GnomeKeybindings::command(const QString& program, HotKeyAction action)
{
    gchar* quoted = g_shell_quote(program.toUtf8().constData());
    const QString text = QString::fromUtf8(quoted) + QStringLiteral(" --action ") + HotKeyActions::rawValue(action);
    g_free(quoted);
    return text;
}

QString GnomeKeybindings::pathFor(HotKeyAction action)
{
    return kBase + kOurs + HotKeyActions::rawValue(action) + QLatin1Char('/');
}

bool GnomeKeybindings::write(const QList<Binding>& bindings) const
{
    if (!available())
        return false;
    GSettings* list = gio().g_settings_new(kListSchema);
    const QStringList before = readList(list);
    QStringList after;
    for (const QString& path : before) {
        if (!ours(path))
            after << path;
    }
    QStringList written;
    for (const Binding& b : bindings) {
        const QString accel = accelerator(b.shortcut);
        if (accel.isEmpty())
            continue;
        const QString path = pathFor(b.action);
        GSettings* entry = entryAt(path);
        const QString name = QStringLiteral("Quellix: ") + HotKeyActions::title(b.action);
        gio().g_settings_set_string(entry, "name", name.toUtf8().constData());
        gio().g_settings_set_string(entry, "command", command(m_program, b.action).toUtf8().constData());
        gio().g_settings_set_string(entry, "binding", accel.toUtf8().constData());
        gio().g_object_unref(entry);
        written << path;
    }
    // Ours that are gone from the table leave no keys behind.
    for (const QString& path : before) {
        if (ours(path) && !written.contains(path))
            clearEntry(path);
    }
    writeList(list, after + written);
    gio().g_settings_sync();
    gio().g_object_unref(list);
    return true;
}

bool GnomeKeybindings::remove() const
{
    if (!available())
        return false;
    GSettings* list = gio().g_settings_new(kListSchema);
    QStringList kept;
    for (const QString& path : readList(list)) {
        if (ours(path))
            clearEntry(path);
        else
            kept << path;
    }
    writeList(list, kept);
    gio().g_settings_sync();
    gio().g_object_unref(list);
    return true;
}

QList<GnomeKeybindings::Entry> GnomeKeybindings::written() const
{
    QList<Entry> entries;
    if (!available())
        return entries;
    GSettings* list = gio().g_settings_new(kListSchema);
    for (const QString& path : readList(list)) {
        if (!ours(path))
            continue;
        GSettings* entry = entryAt(path);
        entries << Entry{path, readString(entry, "name"), readString(entry, "binding"), readString(entry, "command")};
        gio().g_object_unref(entry);
    }
    gio().g_object_unref(list);
    return entries;
}
