#pragma once

// Driving the desktop from outside in X server tests: tools by argv, the
// pointer moved as a mouse moves it, windows found by their exact title.

#include "../x11_tools.h"

#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace X11Drive {

using X11Tools::run;

inline QString xdotool(const QStringList& args)
{
    return run(QStringLiteral("xdotool"), args).trimmed();
}

/// Moves the pointer the way a mouse does: a jump alone is a warp, which
/// no input device reports, so a one-pixel nudge follows.
inline void pointTo(int x, int y)
{
    xdotool({QStringLiteral("mousemove"), QString::number(x + 1), QString::number(y), QStringLiteral("mousemove_relative"),
             QStringLiteral("--"), QStringLiteral("-1"), QStringLiteral("0")});
}

/// The first window whose title is exactly the text (only mapped ones when
/// `visible`), or nothing.
inline QString windowNamed(const QString& title, bool visible = true)
{
    QStringList args{QStringLiteral("search")};
    if (visible)
        args << QStringLiteral("--onlyvisible");
    args << QStringLiteral("--name") << QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
    return xdotool(args).section(QLatin1Char('\n'), 0, 0);
}

/// Where a window is on the screen (its content, without the frame).
inline QRect screenRect(const QString& id)
{
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    auto field = [&info](const char* name) {
        return QRegularExpression(QLatin1String(name) + QStringLiteral(":\\s+(-?\\d+)")).match(info).captured(1).toInt();
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")};
}

} // namespace X11Drive
