#pragma once

#include "kit/export.h"

#include "features/island/island_model.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

/// The row of page tabs of the open island: one tab per available page, a
/// pill behind the current one, a click to switch, and a context menu that
/// leads to the navigation settings. Rebuilt whenever the available pages,
/// their titles or the label mode change. Main thread only.
class IslandPageTabs final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QRectF pill READ pill WRITE setPill)
public:
    /// showsTitle: tabs may show names (above the content); minWidth: the
    /// width of a tab without a name; openNavigationSettings: the context
    /// menu's "Navigation anpassen…" (no menu while empty).
    IslandPageTabs(IslandModel& model, bool showsTitle, double minWidth, std::function<void()> openNavigationSettings,
                   QWidget* parent = nullptr);

    /// Symbol name of each page (one name per page, looked up in the icon
    /// table of the design system).
    static QString symbol(IslandModel::Page page);
    /// Whether a tab shows its name under the given rules.
    static bool showsName(bool showsTitle, IslandNavigation::Labels labels, bool selected);
    /// Fill of the selection pill in the current theme.
    static QColor pillColor();
    /// Point size of the page symbol.
    static int symbolPointSize(double minWidth) { return minWidth >= 24 ? 11 : 10; }

    void setMinWidth(double minWidth);
    void setShowsTitle(bool showsTitle);
    /// Builds the tabs again from the available pages and their titles.
    void rebuild();
    /// The tab of a page, for tests and accessibility; nullptr when absent.
    QWidget* tab(IslandModel::Page page) const;

    /// The selection pill as drawn now: one pill for the whole row, which
    /// glides from the old tab to the new one when the page changes (and
    /// jumps under reduced motion).
    QRectF pill() const { return m_pill; }
    void setPill(const QRectF& pill);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    /// Moves the pill to the current page's tab, gliding when asked.
    void placePill(bool glide);
    QRectF m_pill;
    QPointer<QVariantAnimation> m_glide;
    IslandModel& m_model;
    bool m_showsTitle;
    double m_minWidth;
    std::function<void()> m_openNavigationSettings;
};

QUELLIX_EXPORT_END
