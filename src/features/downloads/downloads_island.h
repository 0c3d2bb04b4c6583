#pragma once

#include "kit/export.h"

#include "features/island/island_parts.h"

QUELLIX_EXPORT_BEGIN

class Downloads;
class Prefs;

/// The downloads as the island shows them: the activity wing of each
/// download and the page "downloads". The downloads and the settings outlive
/// the part. Main thread only.
class DownloadsIsland final : public IslandDownloads {
public:
    DownloadsIsland(IslandReach<Downloads> downloads, IslandReach<Prefs> prefs);

    void watch(QObject* context, std::function<void()> changed) override;
    QWidget* page(QWidget* parent) override;
    bool on() const override;
    QList<WingRules::Download> wings() const override;
    bool active() const override;

private:
    IslandReach<Downloads> m_downloads;
    IslandReach<Prefs> m_prefs;
};

QUELLIX_EXPORT_END
