#pragma once

#include "kit/export.h"

#include <QPoint>
#include <QUrl>
#include <QWidget>

QUELLIX_EXPORT_BEGIN

/// One parked file: its icon over its name, dragged out as its URL (copied
/// or linked by the target, never moved). A file moved or deleted since it
/// was parked is not handed on. Shown by the shelf tile and the shelf palette.
class ShelfFileItem final : public QWidget {
public:
    /// `nameLines` is how many lines the name may take before it ends in "…".
    ShelfFileItem(const QUrl& url, int width, int nameLines, QWidget* parent);

    const QUrl& url() const { return m_url; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QUrl m_url;
    QPoint m_pressAt;
};

QUELLIX_EXPORT_END
