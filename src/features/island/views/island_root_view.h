#pragma once

#include "kit/export.h"

#include "features/island/island_controls.h"
#include "features/island/island_model.h"
#include "features/island/island_parts.h"
#include "features/island/rules/island_content.h"

#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class ClosedWings;
class MascotSlot;
class Prefs;
class QLabel;
class QPainter;
class QShortcut;
class QTimer;
class QVBoxLayout;

/// The view the island panel hosts. It fills the whole panel and draws the
/// island at its top centre: closed, a black body around the notch that
/// carries the closed wings or the progress line; open, a larger body with
/// the band and one content column that shows, by precedence, the drop
/// zones, a waiting agent request, a due reminder, the screenshot card, the
/// assistant, the conversion panel or the current page, and below it the
/// toast line. It closes the island on Escape unless a request waits.
///
/// It is the one owner of the island's size and outline: it measures its
/// content after every layout (a card that appears or grows, a page switch,
/// the wings changing) and reports the open size to the model; its drawn
/// outline follows the target with the island's springs (at once under
/// reduced motion) and says so through outlineChanged(), which the window's
/// shape follows. The outline's rectangle is the content plus one shoulder
/// on each side, the same for drawing, clipping and reporting.
/// Main thread only; it owns no feature data.
class IslandRoot final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QRectF drawnRect READ drawnRect WRITE setDrawnRect)
    Q_PROPERTY(QPointF drawnCorners READ drawnCorners WRITE setDrawnCorners)
    Q_PROPERTY(double grow READ grow WRITE setGrow)
public:
    /// The parts and the controls outlive the view.
    IslandRoot(IslandParts& parts, IslandControls& controls, IslandModel& model, Prefs& prefs,
               QWidget* parent = nullptr);

    IslandParts& parts() const { return m_parts; }
    bool showsPages() const;
    IslandContent::Main mainContent() const { return m_main; }
    /// The widget in the content column's main slot.
    QWidget* mainWidget() const { return m_mainWidget; }
    /// The island body (open or closed), at its target geometry.
    QWidget* body() const { return m_body; }
    ClosedWings* wings() const { return m_wings; }

    /// The island's outline as drawn now, in this view's coordinates.
    QPainterPath outline() const;
    /// Where the mascot figures show outside the outline, in this view's
    /// coordinates (empty while none shows).
    QRegion figureRegion() const;
    /// The part of figureRegion() that lets the pointer through (the face
    /// below the closed notch).
    QRegion passThroughRegion() const;
    /// The rectangle the outline is heading for.
    QRectF targetRect() const { return m_target; }
    /// Everything this view draws now or is heading for, in its own
    /// coordinates: the outline, its target and the figures.
    QRect reach() const;
    /// The outline has arrived at its target.
    bool resting() const { return m_drawn == m_target && m_grow == 1; }

    QRectF drawnRect() const { return m_drawn; }
    void setDrawnRect(const QRectF& rect);
    /// Bottom corner radius (x) and shoulder (y) as drawn now.
    QPointF drawnCorners() const { return m_corners; }
    void setDrawnCorners(const QPointF& corners);
    /// The scale of the whole open island about its top centre: it grows
    /// from 80 % to full size out of the notch as it opens.
    double grow() const { return m_grow; }
    void setGrow(double grow);
    /// The scale an opening island starts from.
    static constexpr double growFrom = 0.8;
    /// The open island's shadow, in the shadow colour of the design system.
    static constexpr double shadowRadius = 20;
    static constexpr double shadowOffset = 8;

public Q_SLOTS:
    /// Re-reads every observed value; called whenever a part reports a change.
    void refresh();

Q_SIGNALS:
    /// The drawn outline moved or changed its shape.
    void outlineChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The body: the closed wings, the band and the content column with the
    /// toast line at its foot.
    void buildBody();
    void buildMascots();
    /// Escape, and Ctrl+1 to Ctrl+9 for the pages.
    void buildKeys();
    void showPageForDigit(int digit);
    /// Refreshes on every change of the model, the parts, the settings and
    /// the theme that the island shows.
    void followChanges();
    void placeMascots();
    IslandContent::Inputs inputs() const;
    QString mainKey(IslandContent::Main main) const;
    QWidget* buildMain(IslandContent::Main main);
    IslandModel::Page shownPage() const;

    /// The page table: the tile strips and the files page are the island's
    /// own, the others come from their parts.
    QWidget* buildPage();
    QWidget* tilePage(IslandModel::Page page);
    QWidget* filesPage();

    QWidget* dropZones();
    void rebuildBand();
    void refreshToastLine();
    /// Measures the body after layout and moves the outline there.
    void relayout();
    void scheduleRelayout();
    void reportSize(const QSizeF& measured);
    void clipToOutline();
    /// The outline as the grow scale draws it.
    QTransform growTransform() const;
    void paintShadow(QPainter& painter, const QPainterPath& outline);
    void armMeetingEdge();

    IslandParts& m_parts;
    IslandControls& m_controls;
    IslandModel& m_model;
    Prefs& m_prefs;
    IslandContent::Main m_main = IslandContent::Main::page;
    QString m_mainKey;
    bool m_wasOpen = false;
    bool m_relayoutQueued = false;

    QWidget* m_body = nullptr;
    ClosedWings* m_wings = nullptr;
    MascotSlot* m_peeking = nullptr;
    MascotSlot* m_hanging = nullptr;
    QWidget* m_band = nullptr;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_columnLayout = nullptr;
    QPointer<QWidget> m_mainWidget;
    QPointer<QWidget> m_tabs;
    QWidget* m_toastLine = nullptr;
    QShortcut* m_escape = nullptr;
    /// Fires when the next meeting comes within the countdown or leaves it.
    QTimer* m_meetingEdge = nullptr;
    QList<QShortcut*> m_pageKeys;

    bool m_open = false;
    int m_shoulder = 0;
    int m_radius = 0;
    QRectF m_target;
    QRectF m_drawn;
    QPointF m_corners;
    double m_grow = 1;
    /// The blurred outline the shadow is drawn from, made once per size.
    QImage m_shadow;
    QSizeF m_shadowFor;
    QPointF m_shadowCorners;
};

QUELLIX_EXPORT_END
