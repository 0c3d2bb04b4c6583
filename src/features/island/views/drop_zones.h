#pragma once

#include "kit/export.h"

#include "features/island/rules/island_content.h"

#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

/// One target of dropped files: lights up while a drag with local files
/// hovers over it and hands the files to its action on a drop.
class DropZone final : public QWidget {
    Q_OBJECT
public:
    /// endDropMode runs on every drop, before onDrop; told whether files
    /// came with it.
    DropZone(const IslandContent::DropZoneInfo& info, std::function<void(const QList<QUrl>&)> onDrop,
             std::function<void(bool filesCame)> endDropMode, QWidget* parent = nullptr);
    bool targeted() const { return m_targeted; }
    IslandContent::DropZoneKind kind() const { return m_info.kind; }
    /// What a drop of these items does: true when files were taken.
    bool take(const QList<QUrl>& urls);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setTargeted(bool on);

    IslandContent::DropZoneInfo m_info;
    std::function<void(const QList<QUrl>&)> m_onDrop;
    std::function<void(bool)> m_endDropMode;
    bool m_targeted = false;
};

/// The row of drop zones the open island shows while files are dragged
/// over it: convert, shelve, or hand to the coding agent. A zone is there
/// only when its action is.
class DropZones final : public QWidget {
    Q_OBJECT
public:
    /// The zones' actions by kind; an empty one leaves its zone out.
    struct Actions {
        std::function<void(const QList<QUrl>&)> convert;
        std::function<void(const QList<QUrl>&)> shelve;
        std::function<void(const QList<QUrl>&)> agent;
        std::function<void(bool filesCame)> endDropMode;
    };
    explicit DropZones(Actions actions, QWidget* parent = nullptr);
    QList<DropZone*> zones() const { return m_zones; }

private:
    QList<DropZone*> m_zones;
};

QUELLIX_EXPORT_END
