#pragma once

#include "kit/export.h"

#include "ui/island_surface.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

/// A widget drawn on the island card surface in a rounded rectangle of
/// radius 12, in the plain or the warm tone; its layout holds the content.
class SurfaceFrame : public QWidget {
    Q_OBJECT
public:
    explicit SurfaceFrame(IslandSurfaceTone tone, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IslandSurfaceTone m_tone;
};

QUELLIX_EXPORT_END
