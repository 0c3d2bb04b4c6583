#pragma once

#include "kit/export.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The word mark: the product's name in its lettering followed by a plus in
/// its own colour, as vector shapes fitted into any rectangle.
struct Wordmark {
    bool plusOnly = false;

    /// The word or the plus fitted into `rect` (both layers share one fit,
    /// so they line up when drawn into the same rectangle).
    QPainterPath path(const QRectF& rect) const;

    /// The outline of the word in font units (baseline at y = 0); nothing
    /// when its stored data does not parse. Built once.
    static const std::optional<QPainterPath>& text();
    /// The plus sign, turned by 8° about its centre. Built once.
    static const QPainterPath& plus();
    /// Width over height of the whole mark; 3.4 without a word.
    static double aspectRatio();
    static QColor plusColor();

    /// Paints both layers into `rect`, the word in `color`.
    static void paint(QPainter& painter, const QRectF& rect, const QColor& color);
    /// A view of the whole mark at `height`, as wide as the mark needs;
    /// announced as one image named "Quellix".
    static QWidget* view(double height, const QColor& color, QWidget* parent = nullptr);

    /// The stored path data of the word.
    static QString textData();
};

QUELLIX_EXPORT_END
