#pragma once

#include "kit/export.h"

#include "features/appgrid/rules/app_entry.h"

#include <QHash>
#include <QIcon>
#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class NowPlaying;
class QLineEdit;
class QListWidget;
class QPushButton;

/// The launcher's full-screen content: a search field over a grid of the
/// installed applications, filtered as the user types. Escape and a click
/// outside every control dismiss it; Return or a click starts an
/// application. While a player plays a track, a button beside the field
/// names it and brings the player forward. Main thread only.
class AppGridView final : public QWidget {
    Q_OBJECT
public:
    /// `dismiss` closes the launcher; `start` closes it and starts the app;
    /// `music` tells what plays.
    AppGridView(QList<AppEntry> apps, NowPlaying& music, std::function<void()> dismiss,
                std::function<void(const AppEntry&)> start, QWidget* parent = nullptr);

    /// Shows these applications from now on; the cells are made again only
    /// when the list differs. Not while the launcher is open.
    void setApps(QList<AppEntry> apps);
    /// As it shows when it opens: no query, the grid at its top.
    void reset();
    /// Gives the search field the keyboard focus.
    void focusSearch();
    QLineEdit* search() const { return m_search; }
    QListWidget* grid() const { return m_grid; }
    /// "Läuft gerade: " and the title; hidden while nothing plays.
    QPushButton* nowPlayingButton() const { return m_playing; }
    /// The icon as the grid draws it: one the theme has only in small sizes
    /// is scaled up to the grid's size, so that it stands in its cell's line.
    static QIcon gridIcon(const QIcon& icon);
    static QString nowPlayingText(const QString& title) { return QStringLiteral("Läuft gerade: ") + title; }
    /// The entries shown for the current query, in order.
    QList<AppEntry> filtered() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill();
    /// The name as its cell shows it: two lines at most.
    QString shownName(const QString& name);
    void applyQuery(const QString& query);
    void submit();
    void refreshMusic();

    QList<AppEntry> m_apps;
    /// Icons by theme name or path, kept across fills.
    QHash<QString, QIcon> m_icons;
    NowPlaying& m_music;
    std::function<void()> m_dismiss;
    std::function<void(const AppEntry&)> m_start;
    QLineEdit* m_search;
    QListWidget* m_grid;
    QPushButton* m_playing;
};

QUELLIX_EXPORT_END
