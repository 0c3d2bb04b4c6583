#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

/// Gives the content of a stand-alone window the island's look: the island
/// palette's background behind it and its colours as the widget palette, kept
/// up to date when the island style or the desktop's appearance changes.
/// Main thread only.
class IslandSurfaceHost final : public QWidget {
    Q_OBJECT
public:
    /// Takes ownership of content, placed `margin` points in from every edge.
    explicit IslandSurfaceHost(QWidget* content, int margin, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyPalette();
};

QUELLIX_EXPORT_END
