#include "platform/desktop_entries.h"

#include <QAbstractEventDispatcher>
#include <QHash>
#include <QLoggingCategory>

#include <algorithm>

#include "platform/freedesktop/gio_module_api.h"

Q_LOGGING_CATEGORY(lcDesktopEntries, "ch.tarnwick.quellix.desktopentries", QtInfoMsg)

namespace {

QString text(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

/// A desktop-file id as the freedesktop desktop-entry rules allow it: a file name ending in
/// ".desktop", without folders.
bool plausibleId(const QString& id)
{
    return id.endsWith(QLatin1String(".desktop")) && !id.contains(QLatin1Char('/')) && id.size() > 8 && id.size() < 256;
}

DesktopEntry entryOf(GDesktopAppInfo* info)
{
    GAppInfo* app = G_APP_INFO(info);
    DesktopEntry e;
    e.id = text(gio().g_app_info_get_id(app));
    e.name = text(gio().g_app_info_get_name(app));
    gchar* icon = gio().g_desktop_app_info_get_string(info, "Icon");
    e.iconName = text(icon);
    g_free(icon);
    e.startupWMClass = text(gio().g_desktop_app_info_get_startup_wm_class(info));
    e.filePath = text(gio().g_desktop_app_info_get_filename(info));
    e.shouldShow = gio().g_app_info_should_show(app);
    const char* executable = gio().g_app_info_get_executable(app);
    e.launchable = (executable && *executable) || gio().g_desktop_app_info_get_boolean(info, "DBusActivatable");
    return e;
}

class GioDesktopEntries final : public DesktopEntries {
public:
    QList<DesktopEntry> all() override
    {
        load();
        QList<DesktopEntry> shown;
        for (const DesktopEntry& e : std::as_const(m_entries)) {
            if (e.shouldShow)
                shown << e;
        }
        return shown;
    }

    std::optional<DesktopEntry> byId(const QString& id) override
    {
        if (!plausibleId(id))
            return std::nullopt;
        load();
        auto it = m_byId.constFind(id);
        if (it == m_byId.constEnd())
            return std::nullopt;
        return m_entries.at(*it);
    }

    std::optional<DesktopEntry> byWindowClass(const QString& wmClass, const QString& wmInstance) override
    {
        if (wmClass.isEmpty() && wmInstance.isEmpty())
            return std::nullopt;
        load();
        auto same = [&](const QString& s) {
            return !s.isEmpty()
                && (s.compare(wmClass, Qt::CaseInsensitive) == 0 || s.compare(wmInstance, Qt::CaseInsensitive) == 0);
        };
        for (const DesktopEntry& e : std::as_const(m_entries)) {
            if (same(e.startupWMClass))
                return e;
        }
        for (const DesktopEntry& e : std::as_const(m_entries)) {
            const QString base = e.id.chopped(8);
            if (same(base) || same(base.section(QLatin1Char('.'), -1)))
                return e;
        }
        return std::nullopt;
    }

    bool launch(const QString& id, QString* error) override
    {
        auto fail = [error](const QString& why) {
            if (error)
                *error = why;
            return false;
        };
        if (!plausibleId(id))
            return fail(QStringLiteral("Kein Programmeintrag «%1» gefunden.").arg(id));
        GDesktopAppInfo* info = gio().g_desktop_app_info_new(id.toUtf8().constData());
        if (!info)
            return fail(QStringLiteral("Kein Programmeintrag «%1» gefunden.").arg(id));
        GAppLaunchContext* context = gio().g_app_launch_context_new();
        GError* err = nullptr;
        const bool ok = gio().g_app_info_launch(G_APP_INFO(info), nullptr, context, &err);
        if (!ok) {
            qCInfo(lcDesktopEntries) << "launch of" << id << "failed:" << (err ? err->message : "");
            fail(QStringLiteral("«%1» konnte nicht gestartet werden.").arg(text(gio().g_app_info_get_name(G_APP_INFO(info)))));
        }
        if (err)
            g_error_free(err);
        gio().g_object_unref(context);
        gio().g_object_unref(info);
        return ok;
    }

    void reload() override
    {
        // GIO tells of a change through its monitor, from the thread's main
        // context: the event loop dispatches it where it is GLib's own;
        // elsewhere it is taken here, without running anything of Qt's.
        if (!QAbstractEventDispatcher::instance() || !QAbstractEventDispatcher::instance()->inherits("QEventDispatcherGlib"))
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
    }

    GioDesktopEntries()
        : m_monitor(gio().g_app_info_monitor_get())
    {
        gio().g_signal_connect_data(m_monitor, "changed", G_CALLBACK(+[](GAppInfoMonitor*, gpointer self) {
                                        static_cast<GioDesktopEntries*>(self)->m_changed = true;
                                    }),
                                    this, nullptr, GConnectFlags(0));
    }

    ~GioDesktopEntries() override
    {
        gio().g_signal_handlers_disconnect_matched(m_monitor, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
        gio().g_object_unref(m_monitor);
    }

    GioDesktopEntries(const GioDesktopEntries&) = delete;
    GioDesktopEntries& operator=(const GioDesktopEntries&) = delete;

private:
    void load()
    {
        // GIO's own file monitors keep its list current and say when it
        // changed (its monitor speaks only once the list has been read).
        if (m_loaded && !m_changed)
            return;
        m_changed = false;
        m_entries.clear();
        m_byId.clear();
        m_loaded = true;
        GList* list = gio().g_app_info_get_all();
        for (GList* l = list; l; l = l->next) {
            if (gio().g_type_check_instance_is_a(static_cast<GTypeInstance*>(l->data), gio().g_desktop_app_info_get_type()))
                m_entries << entryOf(G_DESKTOP_APP_INFO(l->data));
        }
        g_list_free_full(list, gio().g_object_unref);
        std::sort(m_entries.begin(), m_entries.end(), [](const DesktopEntry& a, const DesktopEntry& b) { return a.id < b.id; });
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            m_byId.insert(m_entries.at(i).id, int(i));
    }

    GAppInfoMonitor* m_monitor;
    bool m_loaded = false;
    bool m_changed = false;
    QList<DesktopEntry> m_entries;
    QHash<QString, int> m_byId;
};

/// Without the GIO module no entry can be read: an empty list, and a launch
/// says why it cannot start anything.
class MissingDesktopEntries final : public DesktopEntries {
public:
    explicit MissingDesktopEntries(QString why) : m_why(std::move(why)) {}
    QList<DesktopEntry> all() override { return {}; }
    std::optional<DesktopEntry> byId(const QString&) override { return std::nullopt; }
    std::optional<DesktopEntry> byWindowClass(const QString&, const QString&) override { return std::nullopt; }
    bool launch(const QString&, QString* error) override
    {
        if (error)
            *error = QStringLiteral("Programmeinträge können nicht gelesen werden: die GIO-Anbindung fehlt (%1).").arg(m_why);
        return false;
    }
    void reload() override {}

private:
    QString m_why;
};

} // namespace

std::unique_ptr<DesktopEntries> DesktopEntries::create()
{
    QString why;
    if (!gioLibrary(&why)) {
        qCWarning(lcDesktopEntries).noquote() << "GIO module missing:" << why;
        return std::make_unique<MissingDesktopEntries>(why);
    }
    return std::make_unique<GioDesktopEntries>();
}
