#pragma once

#include "kit/export.h"

#include "kit/toast.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

/// The current toast as a symbol and one line of text in the open island.
class ToastRow final : public QWidget {
    Q_OBJECT
public:
    explicit ToastRow(const Toast& toast, QWidget* parent = nullptr);
    const Toast& toast() const { return m_toast; }

private:
    Toast m_toast;
};

QUELLIX_EXPORT_END
