#pragma once

#include "kit/export.h"

#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class IslandPillButton;
class MeetingService;
class QLabel;
class QTimer;

/// The island's meeting tile: offers to write down a running meeting
/// application's call, shows the two newest lines and the words being heard
/// while it runs, the service's last message, and "Zeigen" for the file
/// saved last. Everything it shows is the service's. Main thread only.
class MeetingTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 248;
    /// Shows files selected in the file manager.
    using ShowFiles = std::function<void(const QList<QUrl>&)>;

    MeetingTile(MeetingService& meeting, ShowFiles showFiles, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void tick();

    MeetingService& m_meeting;
    ShowFiles m_showFiles;
    QLabel* m_elapsed;
    QLabel* m_lines[2];
    QLabel* m_live;
    QLabel* m_idle;
    QLabel* m_message;
    IslandPillButton* m_main;
    IslandPillButton* m_show;
    QTimer* m_tick;
};

QUELLIX_EXPORT_END
