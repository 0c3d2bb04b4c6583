#include "features/island/island_model.h"

#include "core/announce.h"
#include "core/prefs.h"
#include "features/island/rules/island_content.h"
#include "kit/module.h"
#include "kit/tile_kind.h"

#include <algorithm>

IslandModel& IslandModel::shared()
{
    static IslandModel* model = [] {
        auto* m = new IslandModel;
        // The program's island window comes later than the first toasts.
        m->m_onScreen = false;
        m->featureOn = [](Page page) {
            const Prefs& prefs = Prefs::shared();
            switch (page) {
            case Page::mac: return !prefs.visibleTiles(TileCategory::mac).isEmpty();
            case Page::ai: return !prefs.visibleTiles(TileCategory::ai).isEmpty();
            case Page::tools: return !prefs.visibleTiles(TileCategory::tools).isEmpty();
            case Page::today: return prefs.modules().contains(Module::today);
            case Page::claude: return prefs.modules().contains(Module::agent);
            case Page::downloads: return prefs.modules().contains(Module::downloads);
            case Page::assistant: return prefs.modules().contains(Module::assistant);
            case Page::home:
            case Page::files: return true;
            }
            return false;
        };
        m->navigation = [] { return Prefs::shared().islandNavigation(); };
        Prefs& prefs = Prefs::shared();
        for (auto signal : {&Prefs::islandNavigationChanged, &Prefs::visibleTilesChanged})
            QObject::connect(&prefs, signal, m, &IslandModel::pagesChanged);
        return m;
    }();
    return *model;
}

IslandModel::IslandModel()
{
    m_toastTimer.setSingleShot(true);
    m_toastTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_toastTimer, &QTimer::timeout, this, &IslandModel::next);
}

QList<IslandModel::Page> IslandModel::allPages()
{
    return {Page::home, Page::mac, Page::ai, Page::tools, Page::today,
            Page::claude, Page::files, Page::downloads, Page::assistant};
}

QString IslandModel::rawValue(Page page)
{
    switch (page) {
    case Page::home: return QStringLiteral("home");
    case Page::mac: return QStringLiteral("mac");
    case Page::ai: return QStringLiteral("ai");
    case Page::tools: return QStringLiteral("tools");
    case Page::today: return QStringLiteral("today");
    case Page::claude: return QStringLiteral("claude");
    case Page::files: return QStringLiteral("files");
    case Page::downloads: return QStringLiteral("downloads");
    case Page::assistant: return QStringLiteral("assistant");
    }
    return QStringLiteral("home");
}

std::optional<IslandModel::Page> IslandModel::pageFrom(const QString& raw)
{
    for (Page p : allPages())
        if (rawValue(p) == raw)
            return p;
    return std::nullopt;
}

QString IslandModel::builtInTitle(Page page)
{
    return IslandContent::shortTitle(rawValue(page));
}

bool IslandModel::isTilePage(Page page)
{
    return page == Page::home || page == Page::mac || page == Page::ai || page == Page::tools;
}

QList<IslandModel::Page> IslandModel::reachable(const std::function<bool(Page)>& on)
{
    QList<Page> out;
    for (Page p : allPages())
        if (p == Page::home || p == Page::files || (on && on(p)))
            out.append(p);
    return out;
}

QList<IslandModel::Page> IslandModel::available(const QList<Page>& reachable, const IslandNavigation& nav)
{
    QStringList ids;
    for (Page p : reachable)
        ids.append(rawValue(p));
    QList<Page> out;
    const QStringList visible = nav.visible(ids);
    for (const QString& id : visible)
        if (auto p = pageFrom(id))
            out.append(*p);
    return out;
}

QList<IslandModel::Page> IslandModel::reachable() const
{
    return reachable(featureOn);
}

QList<IslandModel::Page> IslandModel::available() const
{
    return available(reachable(), navigation ? navigation() : IslandNavigation());
}

QString IslandModel::navigationTitle(Page page) const
{
    const IslandNavigation nav = navigation ? navigation() : IslandNavigation();
    return nav.title(rawValue(page), builtInTitle(page));
}

void IslandModel::setPage(Page page)
{
    assign(m_page, page, &IslandModel::pageChanged);
    if (!isTilePage(page)) {
        setAtLeadingEdge(true);
        setAtTrailingEdge(true);
    }
}

namespace {

bool sameToast(const Toast& a, const Toast& b)
{
    return a.text == b.text && a.symbol == b.symbol && a.warm == b.warm;
}

} // namespace

void IslandModel::show(const Toast& toast, double seconds)
{
    if (!m_onScreen) {
        // A screen reader needs no window: it tells the toast now, once.
        if (enqueue(m_held, {toast, seconds, true}))
            Announce::say(toast.text, toast.warm);
        return;
    }
    // A warning is there to be read: what comes while it shows waits.
    if (m_toast && m_toast->warm && m_toastTimer.isActive()) {
        if (!sameToast(*m_toast, toast))
            enqueue(m_waiting, {toast, seconds, false});
        return;
    }
    present(toast, seconds);
}

bool IslandModel::enqueue(QList<Waiting>& line, const Waiting& toast)
{
    if (std::any_of(line.cbegin(), line.cend(), [&](const Waiting& w) { return sameToast(w.toast, toast.toast); }))
        return false;
    // A burst of notices keeps the newest few.
    if (line.size() >= 8)
        line.removeFirst();
    line.append(toast);
    return true;
}

void IslandModel::setOnScreen(bool shown)
{
    if (m_onScreen == shown)
        return;
    m_onScreen = shown;
    Q_EMIT onScreenChanged();
    if (!shown || m_held.isEmpty())
        return;
    // Nobody has seen these yet: each gets its whole turn, oldest first,
    // where a later toast would not replace an earlier one.
    QList<Waiting> held;
    held.swap(m_held);
    if (!(m_toast && m_toast->warm && m_toastTimer.isActive())) {
        const Waiting first = held.takeFirst();
        present(first.toast, first.seconds, !first.announced);
    }
    for (const Waiting& w : std::as_const(held))
        enqueue(m_waiting, w);
}

QList<Toast> IslandModel::held() const
{
    QList<Toast> out;
    for (const Waiting& w : m_held)
        out << w.toast;
    return out;
}

QList<Toast> IslandModel::waiting() const
{
    QList<Toast> out;
    for (const Waiting& w : m_waiting)
        out << w.toast;
    return out;
}

void IslandModel::present(const Toast& toast, double seconds, bool announce)
{
    setToast(toast);
    if (Prefs::shared().islandKeepNotices()) {
        m_notices.prepend(toast);
        if (m_notices.size() > 8)
            m_notices.resize(8);
        Q_EMIT noticesChanged();
    }
    if (announce)
        Announce::say(toast.text, toast.warm);
    // Restarting the one timer cancels the previous toast's hiding.
    m_toastTimer.start(static_cast<int>(std::max(0.0, seconds) * 1000));
}

void IslandModel::next()
{
    if (m_waiting.isEmpty()) {
        setToast(std::nullopt);
        return;
    }
    const Waiting w = m_waiting.takeFirst();
    present(w.toast, w.seconds, !w.announced);
}

void IslandModel::setToast(const std::optional<Toast>& toast)
{
    if (m_toast == toast)
        return;
    m_toast = toast;
    Q_EMIT toastChanged();
}
