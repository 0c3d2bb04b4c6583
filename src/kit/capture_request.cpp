#include "kit/capture_request.h"

QList<CaptureMode> CaptureModes::allCases()
{
    return {CaptureMode::screen, CaptureMode::window, CaptureMode::area};
}

QString CaptureModes::rawValue(CaptureMode mode)
{
    switch (mode) {
    case CaptureMode::screen: return QStringLiteral("screen");
    case CaptureMode::window: return QStringLiteral("window");
    case CaptureMode::area: return QStringLiteral("area");
    }
    return {};
}

std::optional<CaptureMode> CaptureModes::fromRaw(const QString& raw)
{
    for (CaptureMode m : allCases()) {
        if (rawValue(m) == raw)
            return m;
    }
    return std::nullopt;
}
