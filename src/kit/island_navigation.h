#pragma once

#include "kit/export.h"

#include <QJsonValue>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The user's arrangement of the island's page navigation: which pages take
/// part, in which order, under which names, and how the tab bar looks.
/// Pages are named by their identifiers ("home", "mac", …); identifiers the
/// program does not know are kept and have no effect. Pure; any thread.
struct IslandNavigation {
    enum class Placement { besideNotch, aboveTiles };
    enum class Labels { selected, icons, all };

    QStringList order;
    QSet<QString> hidden;
    Placement placement = Placement::besideNotch;
    Labels labels = Labels::icons;
    bool showsDate = true;
    bool showsSettings = true;
    QMap<QString, QString> titles;

    /// Longest custom page name shown, in user-perceived characters.
    static constexpr int titleLimit = 40;

    static QList<Placement> allPlacements() { return {Placement::besideNotch, Placement::aboveTiles}; }
    static QList<Labels> allLabels() { return {Labels::selected, Labels::icons, Labels::all}; }
    static QString rawValue(Placement p);
    static QString rawValue(Labels l);
    static std::optional<Placement> placementFrom(const QString& raw);
    static std::optional<Labels> labelsFrom(const QString& raw);

    /// The candidates in the user's order: saved identifiers that are
    /// candidates (first occurrence only), then the rest in the caller's order.
    QStringList ordered(const QStringList& all) const;
    /// ordered(all) without the hidden pages; never empty while all is not
    /// (then the first candidate in the caller's order stands alone).
    QStringList visible(const QStringList& all) const;
    /// The trimmed custom name of the page, at most titleLimit characters,
    /// never cut inside a character; fallback when there is none.
    QString title(const QString& page, const QString& fallback) const;

    /// The compact object stored under "island.navigation".
    QJsonValue toJson() const;
    QByteArray toData() const;
    /// Reads the stored object field by field: a key that is missing or
    /// unreadable falls back to its default alone, everything valid is kept.
    /// nullopt only when the value is no object at all.
    static std::optional<IslandNavigation> fromJson(const QJsonValue& json);
    /// Like fromJson on the stored bytes; absent or broken data gives the
    /// default record.
    static IslandNavigation fromData(const QByteArray& data);

    friend bool operator==(const IslandNavigation& a, const IslandNavigation& b)
    {
        return a.order == b.order && a.hidden == b.hidden && a.placement == b.placement
            && a.labels == b.labels && a.showsDate == b.showsDate && a.showsSettings == b.showsSettings
            && a.titles == b.titles;
    }
    friend bool operator!=(const IslandNavigation& a, const IslandNavigation& b) { return !(a == b); }
};

QUELLIX_EXPORT_END
