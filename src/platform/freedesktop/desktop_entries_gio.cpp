#include "platform/desktop_entries.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>

#include <algorithm>

// GIO's headers use "signals" as a plain name.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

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
    e.id = text(g_app_info_get_id(app));
    e.name = text(g_app_info_get_name(app));
    gchar* icon = g_desktop_app_info_get_string(info, "Icon");
    e.iconName = text(icon);
    g_free(icon);
    e.startupWMClass = text(g_desktop_app_info_get_startup_wm_class(info));
    e.filePath = text(g_desktop_app_info_get_filename(info));
    e.shouldShow = g_app_info_should_show(app);
    const char* executable = g_app_info_get_executable(app);
    e.launchable = (executable && *executable) || g_desktop_app_info_get_boolean(info, "DBusActivatable");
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
        GDesktopAppInfo* info = g_desktop_app_info_new(id.toUtf8().constData());
        if (!info)
            return fail(QStringLiteral("Kein Programmeintrag «%1» gefunden.").arg(id));
        GAppLaunchContext* context = g_app_launch_context_new();
        GError* err = nullptr;
        const bool ok = g_app_info_launch(G_APP_INFO(info), nullptr, context, &err);
        if (!ok) {
            qCInfo(lcDesktopEntries) << "launch of" << id << "failed:" << (err ? err->message : "");
            fail(QStringLiteral("«%1» konnte nicht gestartet werden.").arg(text(g_app_info_get_name(G_APP_INFO(info)))));
        }
        if (err)
            g_error_free(err);
        g_object_unref(context);
        g_object_unref(info);
        return ok;
    }

    void reload() override { m_check = true; }

private:
    /// What the applications folders hold, by name, time and size of every
    /// entry: a few hundred stat calls, where parsing the entries again
    /// costs tens of milliseconds.
    static QByteArray folderStamp()
    {
        QStringList roots{text(g_get_user_data_dir())};
        for (const char* const* dir = g_get_system_data_dirs(); dir && *dir; ++dir)
            roots << text(*dir);
        QByteArray stamp;
        for (const QString& root : std::as_const(roots)) {
            const QString folder = root + QStringLiteral("/applications");
            const QFileInfo top(folder);
            if (!top.isDir())
                continue;
            stamp += folder.toUtf8() + ' ' + QByteArray::number(top.lastModified().toMSecsSinceEpoch()) + '\n';
            QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                it.next();
                const QFileInfo info = it.fileInfo();
                stamp += info.filePath().toUtf8() + ' ' + QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ' '
                    + QByteArray::number(info.size()) + '\n';
            }
        }
        return stamp;
    }

    void load()
    {
        if (m_loaded && !m_check)
            return;
        // Asked to read afresh: only a change in the folders makes the
        // entries worth parsing again.
        QByteArray stamp = folderStamp();
        m_check = false;
        // GIO learns of a change in the folders from its own file monitor,
        // a moment after the change: until the folders have been still for
        // a while, its list may be the old one, so it is read again.
        if (m_loaded && stamp == m_stamp && m_stampSince.isValid() && m_stampSince.elapsed() > settleMs)
            return;
        if (stamp != m_stamp)
            m_stampSince.start();
        m_stamp = std::move(stamp);
        m_entries.clear();
        m_byId.clear();
        m_loaded = true;
        GList* list = g_app_info_get_all();
        for (GList* l = list; l; l = l->next) {
            if (G_IS_DESKTOP_APP_INFO(l->data))
                m_entries << entryOf(G_DESKTOP_APP_INFO(l->data));
        }
        g_list_free_full(list, g_object_unref);
        std::sort(m_entries.begin(), m_entries.end(), [](const DesktopEntry& a, const DesktopEntry& b) { return a.id < b.id; });
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            m_byId.insert(m_entries.at(i).id, int(i));
    }

    static constexpr qint64 settleMs = 3000;

    bool m_loaded = false;
    bool m_check = false;
    QByteArray m_stamp;
    QElapsedTimer m_stampSince;
    QList<DesktopEntry> m_entries;
    QHash<QString, int> m_byId;
};

} // namespace

std::unique_ptr<DesktopEntries> DesktopEntries::create() { return std::make_unique<GioDesktopEntries>(); }
