#include "features/linara/window_manager.h"

#include "core/json_file.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "core/safe_file.h"
#include "core/toasts.h"
#include "features/windowtools/rules/window_tool_rules.h"
#include "platform/desktop_entries.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QTimer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcLinara, "ch.tarnwick.quellix.linara", QtInfoMsg)

namespace {

const QString kNoX11 = QStringLiteral("Linara braucht eine X11-Sitzung.");

void toast(const char* symbol, const QString& text, bool warm, double seconds)
{
    Toasts::show(Toast(QString::fromLatin1(symbol), text, warm), seconds);
}

double area(const QRectF& a, const QRectF& b)
{
    const QRectF i = a.normalized().intersected(b.normalized());
    return i.isEmpty() ? 0 : i.width() * i.height();
}

} // namespace

WindowManager& WindowManager::shared()
{
    static auto* instance = new WindowManager(WindowSystem::shared(), DesktopEntries::shared(), Prefs::shared(),
                                              Paths::dataFile(QStringLiteral("layouts.json")));
    return *instance;
}

WindowManager::WindowManager(WindowSystem& windows, DesktopEntries& entries, Prefs& prefs, QString layoutsPath,
                             QObject* parent)
    : QObject(parent), m_ws(windows), m_entries(entries), m_prefs(prefs), m_path(std::move(layoutsPath))
{
    load();
}

// ---- reading and writing windows ---------------------------------------------

bool WindowManager::available() const { return m_ws.available(); }

WindowManager::Win WindowManager::describe(const ClientWindow& client)
{
    Win w;
    w.window = client.id;
    w.pid = client.pid;
    w.title = client.title;
    w.frame = QRectF(client.frame);
    if (const auto entry = m_entries.byWindowClass(client.wmClass, client.wmInstance)) {
        w.appId = entry->id;
        if (!entry->filePath.isEmpty())
            w.appPath = entry->filePath;
    } else {
        w.appId = client.wmClass.isEmpty() ? client.wmInstance : client.wmClass;
    }
    return w;
}

std::optional<WindowManager::Win> WindowManager::focusedWindow()
{
    const quint32 id = m_ws.activeWindow();
    if (id == 0)
        return std::nullopt;
    const auto client = m_ws.client(id);
    if (!client || client->frame.isEmpty())
        return std::nullopt;
    Win w = describe(*client);
    if (w.appId.isEmpty())
        return std::nullopt;
    return w;
}

std::optional<ScreenArea> WindowManager::screen(const std::optional<QRectF>& rect)
{
    const QList<ScreenArea> all = m_ws.screens();
    if (all.isEmpty())
        return std::nullopt;
    if (!rect)
        return all.first();
    int best = 0;
    double bestArea = area(QRectF(all.first().geometry), *rect);
    for (int i = 1; i < all.size(); ++i) {
        const double a = area(QRectF(all.at(i).geometry), *rect);
        if (a > bestArea) {
            best = i;
            bestArea = a;
        }
    }
    return all.at(best);
}

QList<WindowManager::Win> WindowManager::windows(const std::optional<ScreenArea>& on)
{
    QList<Win> out;
    const QStringList excludedList = m_prefs.rowExcluded();
    const QSet<QString> excluded(excludedList.begin(), excludedList.end());
    const qint64 own = QCoreApplication::applicationPid();
    const int workspace = m_ws.currentWorkspace();
    for (const ClientWindow& c : m_ws.clients()) {
        if (!c.isTaskbarWindow() || c.minimized || !c.isOnWorkspace(workspace) || c.pid == own)
            continue;
        if (on && !QRectF(on->geometry).intersects(QRectF(c.frame)))
            continue;
        Win w = describe(c);
        if (w.appId.isEmpty() || excluded.contains(w.appId))
            continue;
        out << w;
    }
    std::stable_sort(out.begin(), out.end(), [](const Win& a, const Win& b) { return a.frame.left() < b.frame.left(); });
    return out;
}

void WindowManager::set(const Win& window, const QRectF& frame)
{
    // A degenerate frame (an area smaller than two gaps) is left alone.
    if (const auto fitted = LinaraMath::windowFrame(frame))
        m_ws.move(window.window, *fitted);
}

// ---- the row -----------------------------------------------------------------

bool WindowManager::gate()
{
    if (m_ws.available())
        return true;
    setLastMessage(kNoX11);
    toast("hand.raised", kNoX11, true, 4);
    return false;
}

void WindowManager::setLastMessage(const QString& text)
{
    if (m_lastMessage == text)
        return;
    m_lastMessage = text;
    Q_EMIT lastMessageChanged();
}

QRectF WindowManager::areaOf(const ScreenArea& screen) const { return QRectF(screen.available); }

QList<WindowManager::Win> WindowManager::orderedRow(const QList<Win>& windows) const
{
    // Each window stands once in the row, by its X window; new ones join at
    // the right end in left-edge order.
    QList<Win> row;
    QSet<quint32> taken;
    for (quint32 id : m_rowOrder) {
        for (const Win& w : windows) {
            if (w.window == id && !taken.contains(id)) {
                row << w;
                taken.insert(id);
                break;
            }
        }
    }
    for (const Win& w : windows) {
        if (!taken.contains(w.window)) {
            row << w;
            taken.insert(w.window);
        }
    }
    return row;
}

WindowManager::RowSetup WindowManager::rowSetup()
{
    RowSetup s;
    s.focused = focusedWindow();
    s.screen = screen(s.focused ? std::optional<QRectF>(s.focused->frame) : std::nullopt);
    if (!s.screen)
        return s;
    // A window the row has scrolled off every screen stays in the row.
    QList<Win> list = windows(s.screen);
    const QList<ScreenArea> screens = m_ws.screens();
    for (const Win& w : windows(std::nullopt)) {
        const bool onAScreen = std::any_of(screens.begin(), screens.end(),
                                           [&w](const ScreenArea& a) { return QRectF(a.geometry).intersects(w.frame); });
        if (!onAScreen && m_rowOrder.contains(w.window))
            list << w;
    }
    s.row = orderedRow(list);
    return s;
}

void WindowManager::layoutRow(const QList<Win>& row, const ScreenArea& screen)
{
    QList<LinaraMath::Width> shares;
    for (const Win& w : row)
        shares << width(w.window);
    const QList<QRectF> frames =
        LinaraMath::row(int(row.size()), shares, areaOf(screen), m_prefs.rowGap(), m_rowOffset);
    for (int i = 0; i < row.size(); ++i)
        set(row.at(i), frames.at(i));
}

std::optional<QString> WindowManager::arrangeRow()
{
    if (!gate())
        return kNoX11;
    const RowSetup s = rowSetup();
    if (s.row.isEmpty() || !s.screen) {
        const QString none = QStringLiteral("Keine Fenster in der Reihe");
        toast("rectangle.split.3x1", none, false, 4);
        return none;
    }
    m_rowOrder.clear();
    for (const Win& w : s.row)
        m_rowOrder << w.window;
    layoutRow(s.row, *s.screen);
    return std::nullopt;
}

void WindowManager::focusNeighbour(int step)
{
    if (!gate())
        return;
    const RowSetup s = rowSetup();
    if (s.row.isEmpty() || !s.screen)
        return;
    int current = 0;
    if (s.focused) {
        for (int i = 0; i < s.row.size(); ++i) {
            if (s.row.at(i).window == s.focused->window) {
                current = i;
                break;
            }
        }
    }
    const int target = std::max(0, std::min(current + step, int(s.row.size()) - 1));
    m_rowOrder.clear();
    for (const Win& w : s.row)
        m_rowOrder << w.window;
    QList<LinaraMath::Width> shares;
    for (const Win& w : s.row)
        shares << width(w.window);
    const QRectF area = areaOf(*s.screen);
    const double gap = m_prefs.rowGap();
    const QList<QRectF> frames = LinaraMath::row(int(s.row.size()), shares, area, gap, m_rowOffset);
    m_rowOffset = LinaraMath::offset(target, frames, area, m_rowOffset, gap);
    layoutRow(s.row, *s.screen);
    m_ws.activate(s.row.at(target).window);
}

void WindowManager::cycleWidth()
{
    if (!gate())
        return;
    const auto focused = focusedWindow();
    if (!focused)
        return;
    m_widths.insert(focused->window, LinaraMath::next(width(focused->window)));
    const RowSetup s = rowSetup();
    if (!s.screen)
        return;
    const auto& scr = s.screen;
    const QList<Win> row = s.row;
    for (int i = 0; i < row.size(); ++i) {
        if (row.at(i).window != focused->window)
            continue;
        QList<LinaraMath::Width> shares;
        for (const Win& w : row)
            shares << width(w.window);
        const QRectF area = areaOf(*scr);
        const double gap = m_prefs.rowGap();
        const QList<QRectF> frames = LinaraMath::row(int(row.size()), shares, area, gap, m_rowOffset);
        m_rowOffset = LinaraMath::offset(i, frames, area, m_rowOffset, gap);
        break;
    }
    layoutRow(row, *scr);
}

void WindowManager::snapFocused(Snap snap)
{
    if (!gate())
        return;
    const auto focused = focusedWindow();
    if (!focused)
        return;
    const auto scr = screen(focused->frame);
    if (!scr)
        return;
    set(*focused, LinaraMath::snap(snap, areaOf(*scr), m_prefs.rowGap()));
}

void WindowManager::arrangeAll(bool stacked)
{
    if (!gate())
        return;
    const auto focused = focusedWindow();
    const auto scr = screen(focused ? std::optional<QRectF>(focused->frame) : std::nullopt);
    if (!scr)
        return;
    QList<Win> list = windows(scr);
    // The stack puts the focused window first; the grid keeps left-edge order.
    if (stacked && focused) {
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i).window == focused->window) {
                list.move(i, 0);
                break;
            }
        }
    }
    const int count = int(list.size());
    const QList<QRectF> frames = stacked ? LinaraMath::stack(count, areaOf(*scr), m_prefs.rowGap())
                                         : LinaraMath::grid(count, areaOf(*scr), m_prefs.rowGap());
    for (int i = 0; i < count; ++i)
        set(list.at(i), frames.at(i));
}

void WindowManager::arrangeGrid() { arrangeAll(false); }

void WindowManager::arrangeStack() { arrangeAll(true); }

void WindowManager::moveFocusedToOtherDisplay()
{
    if (!gate())
        return;
    const auto focused = focusedWindow();
    if (!focused)
        return;
    const QList<ScreenArea> all = m_ws.screens();
    if (all.size() < 2)
        return;
    const auto current = screen(focused->frame);
    if (!current)
        return;
    for (const ScreenArea& target : all) {
        if (target.geometry == current->geometry)
            continue;
        set(*focused, WindowToolRules::movedToNextDisplay(focused->frame, areaOf(*current), areaOf(target)));
        return;
    }
}

// ---- saved layouts -----------------------------------------------------------

void WindowManager::load()
{
    const auto bytes = JsonFileIO::read(m_path);
    if (!bytes) {
        // There but unreadable (or far too large to read) is never "empty":
        // keep it from being saved over, and say so.
        JsonFileIO::setAside(m_path);
        return;
    }
    const auto json = JsonFileIO::parse(*bytes);
    WindowLayouts::Decoded decoded = json ? WindowLayouts::decode(*json) : WindowLayouts::Decoded{{}, 0, true};
    m_layouts = std::move(decoded.layouts);
    m_saved.settle(m_layouts);
    if (!decoded.unreadable && decoded.skipped == 0)
        return;
    // What could not be read stays in a copy beside it; the next save writes
    // only the layouts that did.
    const auto aside = SafeFile::setAside(m_path);
    const QString where = aside ? QFileInfo(*aside).fileName() : QFileInfo(m_path).fileName();
    const QString text = decoded.unreadable
        ? QStringLiteral("Gesicherte Anordnungen waren unlesbar. Die Datei liegt jetzt als «%1» daneben.").arg(where)
        : (decoded.skipped == 1 ? QStringLiteral("1 gesicherte Anordnung war unlesbar und fehlt.")
                                : QStringLiteral("%1 gesicherte Anordnungen waren unlesbar und fehlen.").arg(decoded.skipped))
            + QStringLiteral(" Die ganze Datei liegt als «%1» daneben.").arg(where);
    qCWarning(lcLinara) << "layouts file partly unreadable:" << decoded.skipped << "layouts skipped";
    setLastMessage(text);
    // Asked for at start, the island shows it once its window is there.
    toast("exclamationmark.triangle", text, true, 8);
}

bool WindowManager::persist()
{
    const JSONFile<QList<WindowLayout>> file(m_path);
    if (m_saved
            .save(SaveReport::Label::plural(QStringLiteral("Fensteranordnungen")), m_layouts,
                  [&file](const QList<WindowLayout>& list, QString* error) { return file.put(list, error); },
                  SaveReport::Asked::byUser)
            .kept())
        return true;
    setLayouts(m_saved.onDisk()); // what a restart would show
    return false;
}

void WindowManager::setLayouts(const QList<WindowLayout>& layouts)
{
    if (layouts == m_layouts)
        return;
    m_layouts = layouts;
    Q_EMIT layoutsChanged();
}

void WindowManager::saveLayout(const QString& typed)
{
    if (!gate())
        return;
    const QList<Win> list = windows(std::nullopt);
    QList<WindowLayout::Entry> entries;
    for (const Win& w : list)
        entries.append(WindowLayout::Entry(w.appId, w.appPath, w.title, w.frame));
    if (entries.isEmpty()) {
        setLastMessage(QStringLiteral("Keine Fenster zum Sichern"));
        return;
    }
    const QString trimmed = WindowLayouts::trimmedName(typed);
    QList<WindowLayout> next = m_layouts;
    next.removeIf([&trimmed](const WindowLayout& l) { return l.name == trimmed; });
    const QString name = WindowLayouts::savedName(typed, int(next.size()));
    next.append(WindowLayout(name, entries));
    setLayouts(next);
    if (persist())
        setLastMessage(QStringLiteral("«%1» gesichert (%2 Fenster)").arg(name).arg(entries.size()));
    else
        setLastMessage(QStringLiteral("«%1» wurde nicht gesichert").arg(name));
}

namespace {

/// Gives each entry its own window of the same application: a window with
/// the recorded title first, else the first one left, each window once.
/// Returns the entries that found none.
template <class Place>
QList<WindowLayout::Entry> match(const QList<WindowLayout::Entry>& entries, const QList<WindowManager::Win>& windows,
                                 Place place)
{
    QSet<int> used;
    QList<WindowLayout::Entry> missing;
    for (const WindowLayout::Entry& e : entries) {
        int chosen = -1;
        for (int i = 0; i < windows.size(); ++i) {
            if (used.contains(i) || windows.at(i).appId != e.appId)
                continue;
            if (chosen < 0)
                chosen = i;
            if (windows.at(i).title == e.title) {
                chosen = i;
                break;
            }
        }
        if (chosen < 0) {
            missing << e;
            continue;
        }
        used.insert(chosen);
        place(windows.at(chosen), e.frame);
    }
    return missing;
}

} // namespace

void WindowManager::restore(const WindowLayout& layout)
{
    if (!gate())
        return;
    const QList<Win> there = windows(std::nullopt);
    const QList<WindowLayout::Entry> missing = match(layout.entries, there, [this](const Win& w, const QRectF& f) { set(w, f); });
    if (!missing.isEmpty()) {
        // Only installed desktop entries start, each application once; a
        // path from the file is never run, it can only name such an entry.
        QSet<QString> started;
        QList<WindowLayout::Entry> waiting;
        for (const WindowLayout::Entry& e : missing) {
            std::optional<DesktopEntry> entry;
            if (e.appPath)
                entry = m_entries.byFilePath(*e.appPath);
            if (!entry)
                entry = m_entries.byId(e.appId);
            if (!entry)
                continue;
            waiting << e;
            if (started.contains(entry->id))
                continue;
            started.insert(entry->id);
            QString error;
            if (!m_entries.launch(entry->id, &error))
                qCInfo(lcLinara) << "restore could not start" << entry->id << error;
        }
        if (!waiting.isEmpty()) {
            QSet<quint32> before;
            for (const Win& w : there)
                before.insert(w.window);
            placeWhenShown(layout.name, waiting, before);
        }
    }
    setLastMessage(QStringLiteral("«%1» wiederhergestellt").arg(layout.name));
}

QString WindowManager::missingWindowsText(const QString& layout, const QStringList& apps, int seconds)
{
    QStringList quoted;
    for (const QString& app : apps)
        quoted << QStringLiteral("«%1»").arg(app);
    return QStringLiteral("«%1»: Von %2 erschien innert %3 Sekunden kein Fenster, das seinen Platz bekommen konnte.")
        .arg(layout, quoted.join(QStringLiteral(", ")))
        .arg(seconds);
}

void WindowManager::placeWhenShown(const QString& layout, const QList<WindowLayout::Entry>& waiting, const QSet<quint32>& before)
{
    struct Pending {
        QList<WindowLayout::Entry> waiting;
        /// Windows that are no launched application's new one: those there
        /// before, and those this restore has placed.
        QSet<quint32> taken;
    };
    auto pending = std::make_shared<Pending>();
    pending->waiting = waiting;
    pending->taken = before;
    // Lives as long as the wait; gone, it takes its connections along.
    auto* wait = new QObject(this);
    const auto look = [this, pending, wait] {
        QList<Win> fresh;
        for (const Win& w : windows(std::nullopt))
            if (!pending->taken.contains(w.window))
                fresh << w;
        pending->waiting = match(pending->waiting, fresh, [this, &pending](const Win& w, const QRectF& f) {
            set(w, f);
            pending->taken.insert(w.window);
        });
        if (pending->waiting.isEmpty())
            wait->deleteLater();
    };
    connect(&m_ws, &WindowSystem::clientsChanged, wait, look);
    QTimer::singleShot(placementLimitMs, wait, [this, pending, wait, layout] {
        QStringList apps;
        for (const WindowLayout::Entry& e : std::as_const(pending->waiting)) {
            const std::optional<DesktopEntry> entry = m_entries.byId(e.appId);
            const QString name = entry && !entry->name.isEmpty() ? entry->name : e.appId;
            if (!apps.contains(name))
                apps << name;
        }
        wait->deleteLater();
        if (apps.isEmpty())
            return;
        const QString text = missingWindowsText(layout, apps, (placementLimitMs + 999) / 1000);
        setLastMessage(text);
        toast("exclamationmark.triangle", text, true, 6);
    });
    // A window may have come with the launch already.
    look();
}

void WindowManager::deleteLayout(const WindowLayout& layout)
{
    QList<WindowLayout> next = m_layouts;
    next.removeIf([&layout](const WindowLayout& l) { return l.id == layout.id; });
    setLayouts(next);
    (void)persist();
}
