#pragma once

#include "kit/export.h"

#include "kit/linara_math.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class DesktopEntries;
class Prefs;
class WindowSystem;
class WindowToolPreferences;

/// One entry of the switcher and of the task-bar preview: a window, or an
/// application without a listed window.
struct WindowToolItem {
    qint64 pid = 0;
    /// Desktop-file id (else WM_CLASS) of the application.
    QString appId;
    /// The application's name from its desktop entry, else WM_CLASS, else "App".
    QString appName;
    QString iconName;
    std::optional<quint32> window;
    QString title;
    std::optional<QRectF> frame;

    /// "<pid>:<window id>", 0 for an application entry.
    QString id() const { return QString::number(pid) + QLatin1Char(':') + QString::number(window.value_or(0)); }
};

/// The model behind the switcher and the task-bar preview: the listed windows
/// in a fixed order, the search and display filters, the selection, a picture
/// of the selected window and three window commands. Main thread only.
class WindowToolCollection final : public QObject {
    Q_OBJECT
public:
    /// `pointer` tells where the pointer is (root pixels), for "this screen".
    WindowToolCollection(WindowSystem& windows, DesktopEntries& entries, WindowToolPreferences& tools, Prefs& prefs,
                         std::function<QPoint()> pointer, QObject* parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    bool currentDisplayOnly() const { return m_currentDisplayOnly; }
    void setCurrentDisplayOnly(bool on);
    std::optional<QString> selection() const { return m_selection; }
    void setSelection(const std::optional<QString>& id);
    const QList<WindowToolItem>& items() const { return m_items; }
    const QImage& preview() const { return m_preview; }
    std::optional<QString> previewMessage() const { return m_previewMessage; }

    /// The windows of every workspace (or of one process), not this program's,
    /// not of excluded applications, sorted by application name and title.
    void reload(std::optional<qint64> pid = std::nullopt);
    /// The items that pass the search and display filters.
    QList<WindowToolItem> visible() const;
    /// The visible item with the selected id, else the first visible one.
    std::optional<WindowToolItem> selected() const;
    /// Drops the picture and reads the selected window's picture anew (on the
    /// next turn of the event loop; a late one for an old selection is dropped).
    void loadPreview();
    /// Forgets the items, the picture and the remembered frames.
    void clear();

    /// Raises and focuses the item's window.
    void open(const WindowToolItem& item);
    void minimize(const WindowToolItem& item);
    void close(const WindowToolItem& item);
    void snap(const WindowToolItem& item, LinaraMath::Snap position);
    void moveToNextDisplay(const WindowToolItem& item);
    /// Back to the frame before the last command on this item.
    void restore(const WindowToolItem& item);
    int screenCount() const;
    /// Other applications' windows can be seen in this session.
    bool available() const;

Q_SIGNALS:
    void itemsChanged();
    void filterChanged();
    void selectionChanged();
    void previewChanged();

private:
    void apply(const WindowToolItem& item, const QRectF& frame);
    std::optional<int> holdingScreen(const QRectF& frame) const;

    WindowSystem& m_ws;
    DesktopEntries& m_entries;
    WindowToolPreferences& m_tools;
    Prefs& m_prefs;
    std::function<QPoint()> m_pointer;
    QString m_query;
    bool m_currentDisplayOnly = false;
    std::optional<QString> m_selection;
    QList<WindowToolItem> m_items;
    QImage m_preview;
    std::optional<QString> m_previewMessage;
    quint64 m_previewGeneration = 0;
    QHash<QString, QRectF> m_previousFrames;
};

QUELLIX_EXPORT_END
