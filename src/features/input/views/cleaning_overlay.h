#pragma once

#include "kit/export.h"

#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class QLabel;
class QScreen;

/// The black panel that covers one monitor while the keyboard is locked for
/// cleaning: what is happening, the seconds left and a button that ends it.
/// It never takes the keyboard focus. Main thread only.
class CleaningOverlay final : public QWidget {
    Q_OBJECT
public:
    /// `secondsLeft` is read for the countdown, `end` runs on the button.
    CleaningOverlay(std::function<int()> secondsLeft, std::function<void()> end, QWidget* parent = nullptr);

    /// Shows the panel over the whole of the screen, above every window.
    void cover(QScreen* screen);
    /// Redraws the countdown.
    void refresh();

    QString countdown() const;

private:
    std::function<int()> m_secondsLeft;
    QLabel* m_countdown = nullptr;
};

QUELLIX_EXPORT_END
