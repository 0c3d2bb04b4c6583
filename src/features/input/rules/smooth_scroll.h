#pragma once

#include "kit/export.h"

#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The wheel's distance played out over frames, 30 % of what is left at
/// each: an ease-out glide. Distances are in 120ths of a wheel step (the
/// kernel's high-resolution wheel unit). Plain value; one thread.
class SmoothScroll {
public:
    /// Frames a second of the glide.
    static constexpr int framesPerSecond = 60;

    struct Step {
        /// High-resolution units of this frame.
        int vertical = 0;
        int horizontal = 0;
        /// Whole wheel steps completed with this frame, for programs that
        /// read only those.
        int verticalLines = 0;
        int horizontalLines = 0;
        friend bool operator==(const Step&, const Step&) = default;
    };

    /// Adds a wheel movement (after speed and direction) in `app`; the glide
    /// runs from now on.
    void add(double vertical, double horizontal, const QString& app);
    /// The next frame: nothing once the glide is over, or when `allowed` is
    /// false or the focus moved to another app (which ends the glide and
    /// drops the rest).
    std::optional<Step> frame(bool allowed, const QString& app);
    void stop();
    bool running() const { return m_running; }

private:
    double m_restV = 0;
    double m_restH = 0;
    int m_partV = 0;
    int m_partH = 0;
    QString m_app;
    bool m_running = false;
};

QUELLIX_EXPORT_END
