#pragma once

#include "kit/export.h"

#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class ClipboardHistory;
class IslandModel;
class QVBoxLayout;

/// The island's clipboard tile: the first four entries of the history
/// (pinned first), each copied back with a click, and "Alle", which opens the
/// clipboard window. Main thread only; it keeps no data.
class ClipboardTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 248;
    static constexpr int rowsShown = 4;

    ClipboardTile(ClipboardHistory& history, IslandModel& model, std::function<void()> openWindow,
                  QWidget* parent = nullptr);

private:
    void refresh();

    ClipboardHistory& m_history;
    IslandModel& m_model;
    std::function<void()> m_openWindow;
    QVBoxLayout* m_rows;
};

QUELLIX_EXPORT_END
