#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class QGridLayout;
class RecentApps;

/// The island's recent-apps tile: the icons of up to eight applications the
/// user recently brought to the front; a click brings one back. Main thread
/// only; it keeps no data.
class RecentAppsTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 152;
    static constexpr int iconSize = 28;

    explicit RecentAppsTile(RecentApps& recent, QWidget* parent = nullptr);

private:
    void refresh();

    RecentApps& m_recent;
    QGridLayout* m_grid;
};

QUELLIX_EXPORT_END
