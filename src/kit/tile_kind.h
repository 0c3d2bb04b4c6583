#pragma once

#include "kit/export.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// One of the four tile pages of the island.
class TileCategory {
public:
    enum Value : quint8 { start, mac, ai, tools };

    constexpr TileCategory(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static const QList<TileCategory>& allCases();
    static std::optional<TileCategory> fromRawValue(const QString& raw);
    QString rawValue() const;
    QString id() const { return rawValue(); }
    /// The page's label beside each tile ("Start", "Computer", "KI", "Werkzeuge").
    QString label() const;

private:
    Value m_value;
};

/// One of the 21 island tiles, stored by its raw value (the case name).
/// Constant data; any thread.
class TileKind {
public:
    enum Value : quint8 {
        nowPlaying, agent, nextEvent, weather, clock, system, todo, timer, shelf, clipboard, recentApps,
        controls, shortcuts, quickNote, converter, colorPicker, mirror, usage, reminders, quitApps, meeting
    };
    static constexpr int count = 21;

    constexpr TileKind(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    /// Declaration order.
    static const QList<TileKind>& allCases();
    static std::optional<TileKind> fromRawValue(const QString& raw);
    /// The tiles on when the user has chosen nothing.
    static const QSet<TileKind>& defaultOn();
    /// The tiles that always take double width.
    static const QSet<TileKind>& alwaysWide();
    /// The order when the user has arranged nothing: declaration order with
    /// todo moved right after weather.
    static const QList<TileKind>& defaultOrder();

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;
    QString symbol() const;
    TileCategory category() const;

private:
    Value m_value;
};

inline size_t qHash(TileKind kind, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(static_cast<TileKind::Value>(kind)), seed);
}
inline size_t qHash(TileCategory c, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(static_cast<TileCategory::Value>(c)), seed);
}

using TileSet = QSet<TileKind>;
using TileList = QList<TileKind>;

namespace Tiles {
/// The raw values of the members in declaration order (the stored form of a set).
QStringList rawValues(const TileSet& set);
/// The raw values in list order.
QStringList rawValues(const TileList& list);
/// Known raw values only, as a set.
TileSet setFromRawValues(const QStringList& raw);
/// Known raw values only, order and repetitions kept.
TileList listFromRawValues(const QStringList& raw);
/// The saved order completed: known kinds as saved, then every kind of the
/// default order that is missing, in that order.
TileList repairedOrder(const QStringList& saved);
} // namespace Tiles

QUELLIX_EXPORT_END
