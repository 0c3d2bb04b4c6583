#pragma once

#include "kit/export.h"

#include "features/island/island_parts.h"

#include <QList>

QUELLIX_EXPORT_BEGIN

class Downloads;
class Prefs;

/// The downloads as the island shows them: the activity wing of each
/// download and the page "downloads". The downloads and the settings outlive
/// the part. The closed island needs no downloads object for its first
/// picture: until one is made there is no download to show, and the
/// watchers follow it from follow() on, which makes it. Main thread only.
class DownloadsIsland final : public IslandDownloads {
public:
    DownloadsIsland(IslandReach<Downloads> downloads, IslandIfMade<Downloads> made, IslandReach<Prefs> prefs);

    /// Makes the downloads object if nobody has yet, and tells the watchers
    /// that waited for it of it from now on (and once at once).
    void follow();

    void watch(QObject* context, std::function<void()> changed) override;
    QWidget* page(QWidget* parent) override;
    bool on() const override;
    QList<WingRules::Download> wings() const override;
    bool active() const override;

private:
    void connectTo(QObject* context, const std::function<void()>& changed);

    IslandReach<Downloads> m_downloads;
    IslandIfMade<Downloads> m_made;
    IslandLateWatchers m_waiting{[this](QObject* context, const std::function<void()>& changed) {
        connectTo(context, changed);
    }};
    IslandReach<Prefs> m_prefs;
};

QUELLIX_EXPORT_END
