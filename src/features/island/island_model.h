#pragma once

#include "kit/export.h"

#include "kit/island_navigation.h"
#include "kit/toast.h"

#include <QList>
#include <QObject>
#include <QSizeF>
#include <QTimer>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// The island's one observable state. Features reach it only through
/// show(toast, seconds); the controller and the island views read and write
/// the rest. Main thread only; shared() lives for the whole process.
class IslandModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool arranging READ arranging WRITE setArranging NOTIFY arrangingChanged)
    Q_PROPERTY(bool growing READ growing WRITE setGrowing NOTIFY growingChanged)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY isOpenChanged)
    Q_PROPERTY(Page page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(bool atLeadingEdge READ atLeadingEdge WRITE setAtLeadingEdge NOTIFY atLeadingEdgeChanged)
    Q_PROPERTY(bool atTrailingEdge READ atTrailingEdge WRITE setAtTrailingEdge NOTIFY atTrailingEdgeChanged)
    Q_PROPERTY(bool dragging READ dragging WRITE setDragging NOTIFY draggingChanged)
    Q_PROPERTY(QSizeF notchSize READ notchSize WRITE setNotchSize NOTIFY notchSizeChanged)
    Q_PROPERTY(bool hasNotch READ hasNotch WRITE setHasNotch NOTIFY hasNotchChanged)
    Q_PROPERTY(double openHeight READ openHeight WRITE setOpenHeight NOTIFY openHeightChanged)
    Q_PROPERTY(double openWidth READ openWidth WRITE setOpenWidth NOTIFY openWidthChanged)
    Q_PROPERTY(bool sticky READ sticky WRITE setSticky NOTIFY stickyChanged)
    Q_PROPERTY(bool near READ near WRITE setNear NOTIFY nearChanged)
public:
    /// The pages the open island can show, in their fixed order.
    enum class Page { home, mac, ai, tools, today, claude, files, downloads, assistant };
    Q_ENUM(Page)

    static IslandModel& shared();
    /// A separate model, for tests; the program uses shared() alone.
    IslandModel();

    static QList<Page> allPages();
    static QString rawValue(Page page);
    static std::optional<Page> pageFrom(const QString& raw);
    /// The page's German title when the user gave it none.
    static QString builtInTitle(Page page);
    /// The four pages that hold a tile strip.
    static bool isTilePage(Page page);

    /// Whether the feature behind a page is on (its module, its visible
    /// tiles). Filled by whoever knows the settings; while empty only the
    /// pages that are always there count.
    std::function<bool(Page)> featureOn;
    /// The user's current arrangement; the default record while empty.
    std::function<IslandNavigation()> navigation;

    /// The pages whose feature is on, in their fixed order.
    QList<Page> reachable() const;
    /// The reachable pages in the user's order without the hidden ones.
    QList<Page> available() const;
    /// The page's name in tabs, tooltips and accessibility labels.
    QString navigationTitle(Page page) const;
    /// The same rules on given values.
    static QList<Page> reachable(const std::function<bool(Page)>& featureOn);
    static QList<Page> available(const QList<Page>& reachable, const IslandNavigation& navigation);

    /// Shows the toast for the given time, keeps it among the newest 8
    /// notices when the user keeps notices, and announces it. A later toast
    /// replaces the current one, except a warning: that one stays for its
    /// whole time, and what comes meanwhile waits its turn, in order (a text
    /// already showing or waiting is not queued twice).
    void show(const Toast& toast, double seconds);
    /// The toasts waiting behind the current warning, oldest first.
    QList<Toast> waiting() const;

    /// Whether the island's window is on the screen. Until it is, a toast
    /// waits with its time not yet begun, and what waited comes in order,
    /// each for its whole time, once the window is there: a notice asked for
    /// while the program starts is read, not lost behind a window still on
    /// its way. The controller tells it; a separate model counts as shown.
    bool onScreen() const { return m_onScreen; }
    /// Emits onScreenChanged() on a change.
    void setOnScreen(bool shown);
    /// The toasts waiting for the window, oldest first.
    QList<Toast> held() const;

    std::optional<Toast> toast() const { return m_toast; }
    /// Setting an equal toast notifies nobody.
    void setToast(const std::optional<Toast>& toast);
    QList<Toast> notices() const { return m_notices; }

    bool arranging() const { return m_arranging; }
    void setArranging(bool v) { assign(m_arranging, v, &IslandModel::arrangingChanged); }
    bool growing() const { return m_growing; }
    void setGrowing(bool v) { assign(m_growing, v, &IslandModel::growingChanged); }
    bool isOpen() const { return m_isOpen; }
    /// Only the controller opens and closes the island.
    void setIsOpen(bool v) { assign(m_isOpen, v, &IslandModel::isOpenChanged); }
    Page page() const { return m_page; }
    /// Pages without a tile strip always count as being at both edges.
    void setPage(Page page);
    bool atLeadingEdge() const { return m_atLeadingEdge; }
    void setAtLeadingEdge(bool v) { assign(m_atLeadingEdge, v, &IslandModel::atLeadingEdgeChanged); }
    bool atTrailingEdge() const { return m_atTrailingEdge; }
    void setAtTrailingEdge(bool v) { assign(m_atTrailingEdge, v, &IslandModel::atTrailingEdgeChanged); }
    bool dragging() const { return m_dragging; }
    void setDragging(bool v) { assign(m_dragging, v, &IslandModel::draggingChanged); }
    QSizeF notchSize() const { return m_notchSize; }
    void setNotchSize(QSizeF v) { assign(m_notchSize, v, &IslandModel::notchSizeChanged); }
    bool hasNotch() const { return m_hasNotch; }
    void setHasNotch(bool v) { assign(m_hasNotch, v, &IslandModel::hasNotchChanged); }
    double openHeight() const { return m_openHeight; }
    void setOpenHeight(double v) { assign(m_openHeight, v, &IslandModel::openHeightChanged); }
    double openWidth() const { return m_openWidth; }
    void setOpenWidth(double v) { assign(m_openWidth, v, &IslandModel::openWidthChanged); }
    bool sticky() const { return m_sticky; }
    void setSticky(bool v) { assign(m_sticky, v, &IslandModel::stickyChanged); }
    bool near() const { return m_near; }
    void setNear(bool v) { assign(m_near, v, &IslandModel::nearChanged); }

Q_SIGNALS:
    void toastChanged();
    void onScreenChanged();
    void noticesChanged();
    void arrangingChanged();
    void growingChanged();
    void isOpenChanged();
    void pageChanged();
    void atLeadingEdgeChanged();
    void atTrailingEdgeChanged();
    void draggingChanged();
    void notchSizeChanged();
    void hasNotchChanged();
    void openHeightChanged();
    void openWidthChanged();
    void stickyChanged();
    void nearChanged();
    /// The available pages or their titles may have changed (modules, visible
    /// tiles, the user's navigation); the tab bars rebuild on it.
    void pagesChanged();

private:
    template <class T>
    void assign(T& field, const T& value, void (IslandModel::*changed)())
    {
        if (field == value)
            return;
        field = value;
        Q_EMIT(this->*changed)();
    }

    std::optional<Toast> m_toast;
    QList<Toast> m_notices;
    bool m_arranging = false;
    bool m_growing = false;
    bool m_isOpen = false;
    Page m_page = Page::home;
    bool m_atLeadingEdge = true;
    bool m_atTrailingEdge = true;
    bool m_dragging = false;
    QSizeF m_notchSize{192, 32};
    bool m_hasNotch = false;
    double m_openHeight = 172;
    double m_openWidth = 648;
    bool m_sticky = false;
    bool m_near = false;
    QTimer m_toastTimer;
    struct Waiting {
        Toast toast;
        double seconds = 0;
        /// Told by a screen reader while it waited for the window.
        bool announced = false;
    };
    QList<Waiting> m_waiting;
    bool m_onScreen = true;
    QList<Waiting> m_held;
    /// False when an equal toast already waits there.
    static bool enqueue(QList<Waiting>& line, const Waiting& toast);
    void present(const Toast& toast, double seconds, bool announce = true);
    void next();
};

QUELLIX_EXPORT_END
