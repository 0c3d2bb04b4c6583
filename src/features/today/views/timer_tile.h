#pragma once

#include "kit/export.h"

#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class QLabel;
class QTimer;
class QuickTimer;

/// The island's timer tile: four preset lengths start the quick countdown;
/// while it runs, the time left and "Stoppen". Main thread only.
class TimerTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 152;
    using Now = std::function<QDateTime()>;

    TimerTile(QuickTimer& timer, Now now, QWidget* parent = nullptr);

    QString left() const;

private:
    void refresh();

    QuickTimer& m_timer;
    Now m_now;
    QWidget* m_presets;
    QWidget* m_running;
    QLabel* m_left;
    QTimer* m_tick;
};

QUELLIX_EXPORT_END
