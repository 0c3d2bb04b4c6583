#pragma once

#include "ui/island_surface.h"

#include <QWidget>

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
