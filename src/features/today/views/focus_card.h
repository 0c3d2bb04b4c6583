#pragma once

#include "kit/export.h"

#include "features/today/views/today_card.h"

QUELLIX_EXPORT_BEGIN

class IslandBar;
class IslandIconButton;
class QLabel;
class QTimer;
class TodayStore;

/// The focus countdown: the time left, a bar of the part done, and minus,
/// start or pause, plus and (while a session is active) stop. Redraws once a
/// second while shown. Main thread only.
class FocusCard final : public TodayCard {
    Q_OBJECT
public:
    explicit FocusCard(TodayStore& store, QWidget* parent = nullptr);

    QString countdownText() const;
    double progress() const;
    IslandIconButton* playButton() const { return m_play; }
    IslandIconButton* stopButton() const { return m_stop; }
    IslandIconButton* minusButton() const { return m_minus; }
    IslandIconButton* plusButton() const { return m_plus; }

    /// Re-reads the store for the current moment.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TodayStore& m_store;
    QLabel* m_countdown;
    IslandBar* m_bar;
    IslandIconButton* m_minus;
    IslandIconButton* m_play;
    IslandIconButton* m_plus;
    IslandIconButton* m_stop;
    QTimer* m_redraw;
};

QUELLIX_EXPORT_END
