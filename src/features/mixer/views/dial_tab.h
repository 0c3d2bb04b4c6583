#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

/// The mark of the dial at the screen edge: an accent capsule, 4 × 108, in
/// the middle of its 6 × 132 window. It takes no input.
class DialTab final : public QWidget {
    Q_OBJECT
public:
    explicit DialTab(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {6, 132}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

QUELLIX_EXPORT_END
