#pragma once

#include "kit/export.h"

#include "core/saved_state.h"
#include "features/linara/rules/window_layout.h"
#include "kit/linara_math.h"
#include "platform/window_system.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QRectF>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

class DesktopEntries;
class Prefs;

/// The window row ("Linara"): lays the windows of one screen side by side,
/// each with its own width share, scrolls the row, snaps, grids and stacks,
/// moves a window to the other screen, and keeps the saved layouts in
/// "layouts.json". Windows are those the window system lists on the current
/// workspace. Main thread only.
class WindowManager final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastMessage READ lastMessageText NOTIFY lastMessageChanged)
public:
    using Snap = LinaraMath::Snap;

    /// One window as read at one moment.
    struct Win {
        /// The X window: the window's key in the row.
        quint32 window = 0;
        qint64 pid = 0;
        /// Desktop-file id of its application, else its WM_CLASS.
        QString appId;
        /// The application's desktop entry file, when it has one.
        std::optional<QString> appPath;
        QString title;
        QRectF frame;
    };

    static WindowManager& shared();
    /// A manager over the given services and layouts file (tests; the program
    /// uses shared()). Reads the file at once.
    WindowManager(WindowSystem& windows, DesktopEntries& entries, Prefs& prefs, QString layoutsPath,
                  QObject* parent = nullptr);

    /// Other applications' windows can be seen and moved in this session.
    bool available() const;

    // Window reading and writing.
    std::optional<Win> focusedWindow();
    /// The standard windows on the screen (all screens when none), of
    /// applications not excluded and not this program, not minimised, on the
    /// current workspace, sorted by left edge.
    QList<Win> windows(const std::optional<ScreenArea>& on);
    void set(const Win& window, const QRectF& frame);
    /// The screen with the largest share of the rectangle (the first on a
    /// tie, and for none); nothing when there is no screen.
    std::optional<ScreenArea> screen(const std::optional<QRectF>& rect);
    /// The application id and desktop entry file of a window.
    Win describe(const ClientWindow& client);

    // The row and its commands (hot keys and the menu).
    /// Nothing when the row was laid out, else why not (also shown).
    std::optional<QString> arrangeRow();
    void focusNeighbour(int step);
    void cycleWidth();
    void snapFocused(Snap snap);
    void arrangeGrid();
    void arrangeStack();
    void moveFocusedToOtherDisplay();

    // Saved layouts.
    const QList<WindowLayout>& layouts() const { return m_layouts; }
    /// Replaces the list without saving; equal lists notify nobody.
    void setLayouts(const QList<WindowLayout>& layouts);
    void saveLayout(const QString& name);
    void restore(const WindowLayout& layout);
    void deleteLayout(const WindowLayout& layout);
    /// The longest a restore waits for a launched application's window;
    /// each window takes its place as soon as it appears.
    int placementLimitMs = 30'000;
    /// The notice when windows did not appear within the limit.
    static QString missingWindowsText(const QString& layout, const QStringList& apps, int seconds);

    const std::optional<QString>& lastMessage() const { return m_lastMessage; }
    QString lastMessageText() const { return m_lastMessage.value_or(QString()); }

    // Row state, for the pane and tests.
    double rowOffset() const { return m_rowOffset; }
    QList<quint32> rowOrder() const { return m_rowOrder; }
    LinaraMath::Width width(quint32 window) const { return m_widths.value(window, LinaraMath::Width::half); }

Q_SIGNALS:
    void layoutsChanged();
    void lastMessageChanged();

private:
    bool gate();
    void setLastMessage(const QString& text);
    QList<Win> orderedRow(const QList<Win>& windows) const;
    QRectF areaOf(const ScreenArea& screen) const;
    void layoutRow(const QList<Win>& row, const ScreenArea& screen);
    void arrangeAll(bool stacked);
    struct RowSetup {
        std::optional<Win> focused;
        std::optional<ScreenArea> screen;
        QList<Win> row;
    };
    RowSetup rowSetup();
    /// False when the file could not be written: the layouts are then back
    /// to what it holds.
    bool persist();
    void load();
    /// Places the entries' windows as the launched applications show them:
    /// windows other than those there `before` the launch.
    void placeWhenShown(const QString& layout, const QList<WindowLayout::Entry>& waiting, const QSet<quint32>& before);

    WindowSystem& m_ws;
    DesktopEntries& m_entries;
    Prefs& m_prefs;
    QString m_path;
    QList<WindowLayout> m_layouts;
    SavedState<QList<WindowLayout>> m_saved;
    std::optional<QString> m_lastMessage;
    double m_rowOffset = 0;
    QHash<quint32, LinaraMath::Width> m_widths;
    QList<quint32> m_rowOrder;
};

QUELLIX_EXPORT_END
