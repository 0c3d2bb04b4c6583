#pragma once

#include "kit/export.h"

#include "features/appgrid/rules/app_entry.h"

#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class QLineEdit;
class QListWidget;

/// The launcher's full-screen content: a search field over a grid of the
/// installed applications, filtered as the user types. Escape and a click
/// outside every control dismiss it; Return or a click starts an
/// application. Main thread only.
class AppGridView final : public QWidget {
    Q_OBJECT
public:
    /// `dismiss` closes the launcher; `start` closes it and starts the app.
    AppGridView(QList<AppEntry> apps, std::function<void()> dismiss, std::function<void(const AppEntry&)> start,
                QWidget* parent = nullptr);

    /// Gives the search field the keyboard focus.
    void focusSearch();
    QLineEdit* search() const { return m_search; }
    QListWidget* grid() const { return m_grid; }
    /// The entries shown for the current query, in order.
    QList<AppEntry> filtered() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyQuery(const QString& query);
    void submit();

    QList<AppEntry> m_apps;
    std::function<void()> m_dismiss;
    std::function<void(const AppEntry&)> m_start;
    QLineEdit* m_search;
    QListWidget* m_grid;
};

QUELLIX_EXPORT_END
