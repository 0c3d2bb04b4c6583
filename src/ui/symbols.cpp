#include "ui/symbols.h"

#include "ui/island_theme.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QHash>
#include <QMimeDatabase>
#include <QMimeType>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>

namespace {

// Symbol name → freedesktop icon name (the "-symbolic" variant is preferred).
// Keep alphabetical; a name missing here draws the placeholder.
const QHash<QString, QString>& table()
{
    static const QHash<QString, QString> map = {
        {QStringLiteral("app"), QStringLiteral("application-x-executable")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh")},
        {QStringLiteral("arrow.down.app"), QStringLiteral("system-software-install")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral("folder-download")},
        {QStringLiteral("arrow.down.circle.fill"), QStringLiteral("folder-download")},
        {QStringLiteral("arrow.down.right.and.arrow.up.left"), QStringLiteral("view-restore")},
        {QStringLiteral("arrow.left"), QStringLiteral("go-previous")},
        {QStringLiteral("arrow.left.arrow.right"), QStringLiteral("media-playlist-consecutive")},
        {QStringLiteral("arrow.right"), QStringLiteral("go-next")},
        {QStringLiteral("arrow.triangle.branch"), QStringLiteral("network-workgroup")},
        {QStringLiteral("arrow.up"), QStringLiteral("go-up")},
        {QStringLiteral("arrow.up.forward.app"), QStringLiteral("send-to")},
        {QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("view-fullscreen")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("edit-undo")},
        {QStringLiteral("backward.fill"), QStringLiteral("media-skip-backward")},
        {QStringLiteral("battery.100percent.bolt"), QStringLiteral("battery-full-charging")},
        {QStringLiteral("battery.25percent"), QStringLiteral("battery-level-20")},
        {QStringLiteral("battery.75percent"), QStringLiteral("battery-level-70")},
        {QStringLiteral("bell"), QStringLiteral("preferences-system-notifications")},
        {QStringLiteral("bell.fill"), QStringLiteral("preferences-system-notifications")},
        {QStringLiteral("bolt.fill"), QStringLiteral("thunderbolt")},
        {QStringLiteral("bubble.left.and.bubble.right"), QStringLiteral("chat-message-new")},
        {QStringLiteral("bubble.left.and.text.bubble.right"), QStringLiteral("chat-message-new")},
        {QStringLiteral("bubble.left.and.text.bubble.right.fill"), QStringLiteral("chat-message-new")},
        {QStringLiteral("bubble.left.fill"), QStringLiteral("chat-message-new")},
        {QStringLiteral("calendar"), QStringLiteral("x-office-calendar")},
        {QStringLiteral("calendar.badge.plus"), QStringLiteral("appointment-new")},
        {QStringLiteral("camera.viewfinder"), QStringLiteral("applets-screenshooter")},
        {QStringLiteral("chart.pie"), QStringLiteral("power-profile-balanced")},
        {QStringLiteral("chart.pie.fill"), QStringLiteral("power-profile-balanced")},
        {QStringLiteral("checklist"), QStringLiteral("view-list-bullet")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("emblem-ok")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-ok")},
        {QStringLiteral("checkmark.seal"), QStringLiteral("emblem-default")},
        {QStringLiteral("chevron.down"), QStringLiteral("pan-down")},
        {QStringLiteral("chevron.left"), QStringLiteral("pan-start")},
        {QStringLiteral("chevron.right"), QStringLiteral("pan-end")},
        {QStringLiteral("chevron.up"), QStringLiteral("pan-up")},
        {QStringLiteral("circle"), QStringLiteral("radio")},
        {QStringLiteral("circle.dashed"), QStringLiteral("radio")},
        {QStringLiteral("circle.fill"), QStringLiteral("radio-checked")},
        {QStringLiteral("circle.grid.3x3"), QStringLiteral("view-app-grid")},
        {QStringLiteral("circle.lefthalf.filled"), QStringLiteral("preferences-desktop-appearance")},
        {QStringLiteral("clock"), QStringLiteral("alarm")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("document-open-recent")},
        {QStringLiteral("cloud.bolt.rain.fill"), QStringLiteral("weather-storm")},
        {QStringLiteral("cloud.drizzle.fill"), QStringLiteral("weather-showers-scattered")},
        {QStringLiteral("cloud.fill"), QStringLiteral("weather-overcast")},
        {QStringLiteral("cloud.fog.fill"), QStringLiteral("weather-fog")},
        {QStringLiteral("cloud.moon.fill"), QStringLiteral("weather-few-clouds-night")},
        {QStringLiteral("cloud.rain.fill"), QStringLiteral("weather-showers")},
        {QStringLiteral("cloud.snow.fill"), QStringLiteral("weather-snow")},
        {QStringLiteral("cloud.sun"), QStringLiteral("weather-few-clouds")},
        {QStringLiteral("cloud.sun.fill"), QStringLiteral("weather-few-clouds")},
        {QStringLiteral("command"), QStringLiteral("utilities-terminal")},
        {QStringLiteral("computermouse"), QStringLiteral("input-mouse")},
        {QStringLiteral("cup.and.saucer.fill"), QStringLiteral("preferences-desktop-screensaver")},
        {QStringLiteral("display"), QStringLiteral("video-display")},
        {QStringLiteral("doc"), QStringLiteral("text-x-generic")},
        {QStringLiteral("doc.on.clipboard"), QStringLiteral("edit-paste")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy")},
        {QStringLiteral("doc.text"), QStringLiteral("x-office-document")},
        {QStringLiteral("doc.text.below.ecg"), QStringLiteral("x-office-document")},
        {QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("edit-find")},
        {QStringLiteral("ear"), QStringLiteral("audio-input-microphone")},
        {QStringLiteral("equal.circle"), QStringLiteral("accessories-calculator")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("dialog-warning")},
        {QStringLiteral("externaldrive"), QStringLiteral("drive-harddisk")},
        {QStringLiteral("eye"), QStringLiteral("view-reveal")},
        {QStringLiteral("eye.slash"), QStringLiteral("view-conceal")},
        {QStringLiteral("eyedropper"), QStringLiteral("color-select")},
        {QStringLiteral("film"), QStringLiteral("video-x-generic")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("forward.fill"), QStringLiteral("media-skip-forward")},
        {QStringLiteral("gauge.with.dots.needle.50percent"), QStringLiteral("power-profile-performance")},
        {QStringLiteral("gearshape"), QStringLiteral("emblem-system")},
        {QStringLiteral("globe"), QStringLiteral("web-browser")},
        {QStringLiteral("hand.raised"), QStringLiteral("action-unavailable")},
        {QStringLiteral("hand.raised.fill"), QStringLiteral("action-unavailable")},
        {QStringLiteral("heart.fill"), QStringLiteral("emblem-favorite")},
        {QStringLiteral("hifispeaker"), QStringLiteral("audio-speakers")},
        {QStringLiteral("hifispeaker.fill"), QStringLiteral("audio-speakers")},
        {QStringLiteral("house.fill"), QStringLiteral("user-home")},
        {QStringLiteral("info.circle"), QStringLiteral("dialog-information")},
        {QStringLiteral("internaldrive"), QStringLiteral("drive-harddisk-system")},
        {QStringLiteral("keyboard"), QStringLiteral("input-keyboard")},
        {QStringLiteral("line.3.horizontal"), QStringLiteral("open-menu")},
        {QStringLiteral("link"), QStringLiteral("insert-link")},
        {QStringLiteral("list.bullet"), QStringLiteral("view-list-bullet")},
        {QStringLiteral("location"), QStringLiteral("find-location")},
        {QStringLiteral("lock.fill"), QStringLiteral("changes-prevent")},
        {QStringLiteral("lock.shield"), QStringLiteral("security-high")},
        {QStringLiteral("macwindow"), QStringLiteral("focus-windows")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("system-search")},
        {QStringLiteral("menubar.dock.rectangle"), QStringLiteral("user-desktop")},
        {QStringLiteral("menubar.rectangle"), QStringLiteral("focus-top-bar")},
        {QStringLiteral("mic.fill"), QStringLiteral("audio-input-microphone")},
        {QStringLiteral("minus"), QStringLiteral("list-remove")},
        {QStringLiteral("minus.circle"), QStringLiteral("list-remove")},
        {QStringLiteral("moon.fill"), QStringLiteral("weather-clear-night")},
        {QStringLiteral("moon.stars.fill"), QStringLiteral("weather-clear-night")},
        {QStringLiteral("music.note"), QStringLiteral("emblem-music")},
        {QStringLiteral("note.text"), QStringLiteral("accessories-text-editor")},
        {QStringLiteral("paintpalette"), QStringLiteral("applications-graphics")},
        {QStringLiteral("paperclip"), QStringLiteral("mail-attachment")},
        {QStringLiteral("paperplane"), QStringLiteral("mail-send")},
        {QStringLiteral("pause.fill"), QStringLiteral("media-playback-pause")},
        {QStringLiteral("pencil"), QStringLiteral("document-edit")},
        {QStringLiteral("person.2"), QStringLiteral("system-users")},
        {QStringLiteral("person.crop.circle.badge.checkmark"), QStringLiteral("avatar-default")},
        {QStringLiteral("person.crop.square"), QStringLiteral("avatar-default")},
        {QStringLiteral("photo"), QStringLiteral("image-x-generic")},
        {QStringLiteral("pin"), QStringLiteral("view-pin")},
        {QStringLiteral("pin.fill"), QStringLiteral("view-pin")},
        {QStringLiteral("play.fill"), QStringLiteral("media-playback-start")},
        {QStringLiteral("plus"), QStringLiteral("list-add")},
        {QStringLiteral("printer"), QStringLiteral("printer")},
        {QStringLiteral("questionmark.bubble.fill"), QStringLiteral("dialog-question")},
        {QStringLiteral("record.circle"), QStringLiteral("media-record")},
        {QStringLiteral("rectangle.split.3x1"), QStringLiteral("view-continuous")},
        {QStringLiteral("scope"), QStringLiteral("find-location")},
        {QStringLiteral("shippingbox"), QStringLiteral("package-x-generic")},
        {QStringLiteral("sidebar.left"), QStringLiteral("sidebar-show")},
        {QStringLiteral("sparkles"), QStringLiteral("starred")},
        {QStringLiteral("speaker.slash"), QStringLiteral("audio-volume-muted")},
        {QStringLiteral("speaker.slash.fill"), QStringLiteral("audio-volume-muted")},
        {QStringLiteral("speaker.wave.2"), QStringLiteral("audio-volume-medium")},
        {QStringLiteral("speaker.wave.2.fill"), QStringLiteral("audio-volume-medium")},
        {QStringLiteral("square.and.pencil"), QStringLiteral("document-edit")},
        {QStringLiteral("square.grid.2x2"), QStringLiteral("view-grid")},
        {QStringLiteral("square.grid.3x3"), QStringLiteral("view-app-grid")},
        {QStringLiteral("square.stack"), QStringLiteral("edit-paste")},
        {QStringLiteral("star"), QStringLiteral("non-starred")},
        {QStringLiteral("star.fill"), QStringLiteral("starred")},
        {QStringLiteral("stop.fill"), QStringLiteral("media-playback-stop")},
        {QStringLiteral("sun.max.fill"), QStringLiteral("weather-clear")},
        {QStringLiteral("switch.2"), QStringLiteral("preferences-system")},
        {QStringLiteral("terminal"), QStringLiteral("utilities-terminal")},
        {QStringLiteral("text.alignleft"), QStringLiteral("format-justify-left")},
        {QStringLiteral("text.bubble"), QStringLiteral("chat-message-new")},
        {QStringLiteral("text.insert"), QStringLiteral("insert-text")},
        {QStringLiteral("text.viewfinder"), QStringLiteral("edit-find")},
        {QStringLiteral("thermometer.high"), QStringLiteral("weather-severe-alert")},
        {QStringLiteral("timer"), QStringLiteral("alarm")},
        {QStringLiteral("trash"), QStringLiteral("user-trash")},
        {QStringLiteral("tray"), QStringLiteral("mail-unread")},
        {QStringLiteral("tray.and.arrow.down"), QStringLiteral("document-save")},
        {QStringLiteral("tray.fill"), QStringLiteral("mail-unread")},
        {QStringLiteral("video.fill"), QStringLiteral("camera-video")},
        {QStringLiteral("wand.and.stars"), QStringLiteral("starred")},
        {QStringLiteral("waveform"), QStringLiteral("microphone-sensitivity-high")},
        {QStringLiteral("wrench.and.screwdriver.fill"), QStringLiteral("applications-engineering")},
        {QStringLiteral("xmark"), QStringLiteral("window-close")},
        {QStringLiteral("xmark.app"), QStringLiteral("application-exit")},
        {QStringLiteral("xmark.bin"), QStringLiteral("user-trash-full")},
        {QStringLiteral("xmark.circle"), QStringLiteral("process-stop")},
        {QStringLiteral("zzz"), QStringLiteral("weather-clear-night")},
    };
    return map;
}

void ensureFallbackTheme()
{
    static const bool done = [] {
        // Platforms without a desktop theme (offscreen, bare X servers) give
        // Qt no search paths; the XDG data folders hold the themes.
        QStringList paths = QIcon::themeSearchPaths();
        QStringList dataDirs = qEnvironmentVariable("XDG_DATA_DIRS").split(u':', Qt::SkipEmptyParts);
        if (dataDirs.isEmpty())
            dataDirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
        for (const QString& dir : std::as_const(dataDirs)) {
            const QString icons = dir + QStringLiteral("/icons");
            if (!paths.contains(icons))
                paths << icons;
        }
        QIcon::setThemeSearchPaths(paths);
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == u"hicolor")
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        // Without a desktop theme (offscreen, bare X servers) Adwaita is the theme.
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == u"hicolor")
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(done);
}

QIcon themeIcon(const QString& symbol)
{
    ensureFallbackTheme();
    const auto name = Symbols::themeName(symbol);
    if (!name)
        return {};
    const QString symbolic = *name + QStringLiteral("-symbolic");
    if (QIcon::hasThemeIcon(symbolic))
        return QIcon::fromTheme(symbolic);
    if (QIcon::hasThemeIcon(*name))
        return QIcon::fromTheme(*name);
    return {};
}

/// A neutral stand-in: a rounded square outline with a dot.
void paintPlaceholder(QPainter& painter, const QRectF& box, const QColor& color)
{
    const double inset = box.width() * 0.14;
    const QRectF frame = box.adjusted(inset, inset, -inset, -inset);
    QPen pen(color, std::max(1.0, box.width() * 0.08));
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, frame.width() * 0.25, frame.width() * 0.25);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const double dot = frame.width() * 0.22;
    painter.drawEllipse(frame.center(), dot / 2, dot / 2);
}

// The list data under which an item keeps its symbol and palette role.
constexpr int symbolRole = Qt::UserRole + 0x5159;
constexpr int inkRole = Qt::UserRole + 0x515A;

/// Shows a widget's symbols again, in the new colours, after each palette
/// change of that widget; a child of the widget, so it ends with it.
class Follower final : public QObject {
public:
    explicit Follower(QWidget* owner) : QObject(owner), m_owner(owner)
    {
        setObjectName(QStringLiteral("symbolFollower"));
        owner->installEventFilter(this);
    }

    void add(const void* key, const Symbols::Ink& ink, std::function<void(const QColor&)> show, QObject* keyObject)
    {
        if (ink.followsIsland() && !m_island) {
            m_island = true;
            connect(&IslandTheme::shared(), &IslandTheme::paletteChanged, this, &Follower::showAll);
        }
        if (ink.followsAccent() && !m_accent) {
            m_accent = true;
            connect(&ThemeStore::shared(), &ThemeStore::themeChanged, this, &Follower::showAll);
        }
        if (keyObject && keyObject != m_owner && !m_shows.contains(key))
            connect(keyObject, &QObject::destroyed, this, [this, key] { m_shows.remove(key); });
        const Entry& entry = m_shows[key] = Entry{ink, std::move(show)};
        entry.show(entry.ink.resolve(*m_owner));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // PaletteChange arrives once the widget's palette holds the new
        // colours, also when they came from the application's palette.
        if (watched == m_owner && event->type() == QEvent::PaletteChange)
            showAll();
        return false;
    }

private:
    struct Entry {
        Symbols::Ink ink;
        std::function<void(const QColor&)> show;
    };

    void showAll()
    {
        // A show may replace entries of its own widget: work on a copy.
        const QHash<const void*, Entry> shows = m_shows;
        for (const Entry& entry : shows)
            entry.show(entry.ink.resolve(*m_owner));
    }

    QWidget* m_owner;
    QHash<const void*, Entry> m_shows;
    bool m_island = false;
    bool m_accent = false;
};

Follower& followerOf(QWidget* owner)
{
    if (auto* found = owner->findChild<Follower*>(QStringLiteral("symbolFollower"), Qt::FindDirectChildrenOnly))
        return *found;
    return *new Follower(owner);
}

} // namespace

namespace Symbols {

Ink Ink::role(QPalette::ColorRole role, QPalette::ColorGroup group)
{
    Ink ink;
    ink.m_role = role;
    ink.m_group = group;
    return ink;
}

Ink Ink::island(QColor IslandPalette::* role)
{
    Ink ink;
    ink.m_island = role;
    return ink;
}

Ink Ink::fixed(const QColor& color)
{
    Ink ink;
    ink.m_fixed = color;
    return ink;
}

Ink Ink::accentText()
{
    Ink ink;
    ink.m_accent = true;
    return ink;
}

QColor Ink::resolve(const QWidget& owner) const
{
    if (m_fixed)
        return *m_fixed;
    if (m_accent)
        return ThemeStore::shared().theme().accentText().resolve(owner.palette());
    if (m_island)
        return islandPalette().*m_island;
    return owner.palette().color(m_group, m_role);
}

void follow(QWidget* owner, const void* key, const Ink& ink, std::function<void(const QColor&)> show, QObject* keyObject)
{
    if (!owner)
        return;
    followerOf(owner).add(key, ink, std::move(show), keyObject);
}

void setIcon(QAbstractButton* button, const QString& symbol, const Ink& ink)
{
    follow(button, button, ink, [button, symbol](const QColor& color) { button->setIcon(icon(symbol, color)); });
}

void setIcon(QAction* action, QWidget* owner, const QString& symbol, const Ink& ink)
{
    follow(owner, action, ink, [action, symbol](const QColor& color) { action->setIcon(icon(symbol, color)); }, action);
}

void setIcon(QListWidgetItem* item, const QString& symbol, QPalette::ColorRole role)
{
    QListWidget* list = item->listWidget();
    Q_ASSERT(list);
    if (!list)
        return;
    item->setData(symbolRole, symbol);
    item->setData(inkRole, int(role));
    // One show per list walks its items: no item pointer outlives a removal.
    follow(list, list, Ink::role(QPalette::WindowText), [list](const QColor&) {
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem* each = list->item(row);
            const QString name = each->data(symbolRole).toString();
            if (!name.isEmpty())
                each->setIcon(icon(name, list->palette().color(QPalette::ColorRole(each->data(inkRole).toInt()))));
        }
    });
}

void setPixmap(QLabel* label, const QString& symbol, int size, const Ink& ink)
{
    follow(label, label, ink, [label, symbol, size](const QColor& color) {
        label->setPixmap(pixmap(symbol, size, color, label->devicePixelRatioF()));
    });
}

std::optional<QString> themeName(const QString& symbol)
{
    const auto it = table().constFind(symbol);
    if (it == table().constEnd())
        return std::nullopt;
    return *it;
}

QStringList known()
{
    QStringList names = table().keys();
    names.sort();
    return names;
}

bool hasMatch(const QString& symbol) { return !themeIcon(symbol).isNull(); }

QPixmap pixmap(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio)
{
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const int device = std::max(1, qRound(size * dpr));
    QPixmap out(device, device);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    const QIcon icon = themeIcon(symbol);
    if (icon.isNull()) {
        paintPlaceholder(painter, QRectF(0, 0, device, device), color);
    } else {
        // Symbolic icons are drawn in one ink; keep their shape, take our colour.
        icon.paint(&painter, QRect(0, 0, device, device));
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRect(0, 0, device, device), color);
    }
    painter.end();
    out.setDevicePixelRatio(dpr);
    return out;
}

QIcon icon(const QString& symbol, const QColor& color)
{
    // A pane asks for the same symbols again and again (a row per module);
    // each set of six pictures is drawn once per icon theme and colour. Never
    // freed, so no picture is destroyed after the application object.
    static auto& drawn = *new QHash<QString, QIcon>;
    const QString key = QIcon::themeName() + QLatin1Char('\n') + symbol + QLatin1Char('\n')
        + QString::number(color.rgba(), 16);
    if (const auto known = drawn.constFind(key); known != drawn.constEnd())
        return *known;
    QIcon result;
    for (const int size : {16, 24, 32})
        for (const qreal dpr : {1.0, 2.0})
            result.addPixmap(pixmap(symbol, size, color, dpr));
    if (drawn.size() >= 1024)
        drawn.clear();
    drawn.insert(key, result);
    return result;
}

QIcon fileIcon(const QString& path)
{
    ensureFallbackTheme();
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    for (const QString& name : {type.iconName(), type.genericIconName(), QStringLiteral("text-x-generic")}) {
        if (!name.isEmpty() && QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    return {};
}

} // namespace Symbols
