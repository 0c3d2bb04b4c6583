#include "kit/tile_kind.h"

#include <array>

namespace {

struct TileInfo {
    const char* raw;
    const char* title;
    const char* symbol;
    TileCategory::Value category;
    bool on;
    bool wide;
};

using C = TileCategory;

const std::array<TileInfo, TileKind::count> tiles{{
    {"nowPlaying", "Musik", "music.note", C::start, true, true},
    {"agent", "Claude Code", "sparkles", C::ai, true, true},
    {"nextEvent", "Nächster Termin", "calendar", C::start, true, false},
    {"weather", "Wetter", "cloud.sun", C::start, true, false},
    {"clock", "Uhr und Monat", "clock", C::start, false, false},
    {"system", "Systemwerte", "gauge.with.dots.needle.50percent", C::mac, false, false},
    {"todo", "Aufgaben", "checklist", C::start, true, false},
    {"timer", "Timer", "timer", C::tools, false, false},
    {"shelf", "Ablage", "tray", C::mac, true, false},
    {"clipboard", "Zwischenablage", "doc.on.clipboard", C::mac, false, false},
    {"recentApps", "Letzte Apps", "square.stack", C::mac, false, false},
    {"controls", "Steuerungen", "switch.2", C::mac, true, true},
    {"shortcuts", "Kurzbefehle", "bolt.fill", C::mac, false, false},
    {"quickNote", "Schnellnotiz", "square.and.pencil", C::tools, false, false},
    {"converter", "Umrechner", "arrow.left.arrow.right", C::tools, false, false},
    {"colorPicker", "Farbpipette", "eyedropper", C::tools, false, false},
    {"mirror", "Spiegel", "person.crop.square", C::tools, false, false},
    {"usage", "KI-Verbrauch", "chart.pie", C::ai, false, true},
    {"reminders", "Erinnerungen", "checklist", C::start, false, false},
    {"quitApps", "Apps beenden", "xmark.app", C::mac, false, false},
    {"meeting", "Besprechung", "text.bubble", C::tools, false, false},
}};

const TileInfo& info(TileKind k)
{
    return tiles[static_cast<size_t>(static_cast<TileKind::Value>(k))];
}

const std::array<const char*, 4> categoryRaw{"start", "mac", "ai", "tools"};
const std::array<const char*, 4> categoryLabel{"Start", "Computer", "KI", "Werkzeuge"};

} // namespace

const QList<TileCategory>& TileCategory::allCases()
{
    static const QList<TileCategory> all{start, mac, ai, tools};
    return all;
}

std::optional<TileCategory> TileCategory::fromRawValue(const QString& raw)
{
    for (size_t i = 0; i < categoryRaw.size(); ++i) {
        if (raw == QLatin1String(categoryRaw[i]))
            return TileCategory(static_cast<Value>(i));
    }
    return std::nullopt;
}

QString TileCategory::rawValue() const { return QString::fromLatin1(categoryRaw[m_value]); }
QString TileCategory::label() const { return QString::fromLatin1(categoryLabel[m_value]); }

const QList<TileKind>& TileKind::allCases()
{
    static const QList<TileKind> all = [] {
        QList<TileKind> out;
        for (int i = 0; i < count; ++i)
            out.append(TileKind(static_cast<Value>(i)));
        return out;
    }();
    return all;
}

std::optional<TileKind> TileKind::fromRawValue(const QString& raw)
{
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (raw == QLatin1String(tiles[i].raw))
            return TileKind(static_cast<Value>(i));
    }
    return std::nullopt;
}

const QSet<TileKind>& TileKind::defaultOn()
{
    static const QSet<TileKind> set = [] {
        QSet<TileKind> out;
        for (TileKind k : allCases()) {
            if (info(k).on)
                out.insert(k);
        }
        return out;
    }();
    return set;
}

const QSet<TileKind>& TileKind::alwaysWide()
{
    static const QSet<TileKind> set = [] {
        QSet<TileKind> out;
        for (TileKind k : allCases()) {
            if (info(k).wide)
                out.insert(k);
        }
        return out;
    }();
    return set;
}

const QList<TileKind>& TileKind::defaultOrder()
{
    static const QList<TileKind> order{nowPlaying, agent, nextEvent, weather, todo, clock, system,
                                       timer, shelf, clipboard, recentApps, controls, shortcuts, quickNote,
                                       converter, colorPicker, mirror, usage, reminders, quitApps, meeting};
    return order;
}

QString TileKind::rawValue() const { return QString::fromLatin1(info(*this).raw); }
QString TileKind::title() const { return QString::fromUtf8(info(*this).title); }
QString TileKind::symbol() const { return QString::fromLatin1(info(*this).symbol); }
TileCategory TileKind::category() const { return info(*this).category; }

QStringList Tiles::rawValues(const TileSet& set)
{
    QStringList out;
    for (TileKind k : TileKind::allCases()) {
        if (set.contains(k))
            out << k.rawValue();
    }
    return out;
}

QStringList Tiles::rawValues(const TileList& list)
{
    QStringList out;
    out.reserve(list.size());
    for (TileKind k : list)
        out << k.rawValue();
    return out;
}

TileSet Tiles::setFromRawValues(const QStringList& raw)
{
    TileSet out;
    for (const QString& s : raw) {
        if (auto k = TileKind::fromRawValue(s))
            out.insert(*k);
    }
    return out;
}

TileList Tiles::listFromRawValues(const QStringList& raw)
{
    TileList out;
    for (const QString& s : raw) {
        if (auto k = TileKind::fromRawValue(s))
            out << *k;
    }
    return out;
}

TileList Tiles::repairedOrder(const QStringList& saved)
{
    TileList out = listFromRawValues(saved);
    for (TileKind k : TileKind::defaultOrder()) {
        if (!out.contains(k))
            out << k;
    }
    return out;
}
