#pragma once

#include "kit/export.h"

#include "features/island/island_parts.h"

QUELLIX_EXPORT_BEGIN

class ZeruModel;

/// The converter as the island shows it: the drop zone "Konvertieren" while
/// its module is on, its panel while files wait, and the activity wing while
/// a conversion runs. The model outlives the part. Main thread only.
class ZeruIsland final : public IslandConversion {
public:
    explicit ZeruIsland(IslandReach<ZeruModel> model);

    void watch(QObject* context, std::function<void()> changed) override;
    bool showsCard() const override;
    QWidget* card(QWidget* parent) override;
    bool takesFiles() const override;
    void load(const QList<QUrl>& urls) override;
    bool busy() const override;

private:
    IslandReach<ZeruModel> m_model;
};

QUELLIX_EXPORT_END
