#pragma once

// What a compositor's screenshot shows of the island over a native window of
// one plain colour, for the tests in a Wayland login.

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>

namespace WaylandPictures {

/// The native window's colour.
inline const QColor nativeColour(0, 200, 0);

/// The native window, also where the open island's dim lies over it: the
/// island itself is black and grey.
inline bool isNative(QRgb pixel)
{
    return qRed(pixel) < 10 && qBlue(pixel) < 10 && qGreen(pixel) > 60;
}

/// The native window as it is, not dimmed.
inline bool isBright(QRgb pixel)
{
    return isNative(pixel) && qAbs(qGreen(pixel) - nativeColour.green()) < 8;
}

/// The compositor's panel across the top: the lines down to where the
/// native window begins at the far left, where the island never is.
inline int panelBottom(const QImage& shot)
{
    int y = 0;
    while (y < shot.height() && !isNative(shot.pixel(4, y)))
        ++y;
    return y;
}

/// The island as the picture shows it: from the panel's lower edge down, the
/// run of pixels that are not the native window around the middle of each
/// line, until a line whose middle is the native window. Whatever else lies
/// on that window (the pointer, a window somewhere else) is left out.
inline QRect notNative(const QImage& shot)
{
    QRect box;
    const int middle = shot.width() / 2;
    for (int y = panelBottom(shot); y < shot.height() && !isNative(shot.pixel(middle, y)); ++y) {
        int left = middle;
        int right = middle;
        while (left > 0 && !isNative(shot.pixel(left - 1, y)))
            --left;
        while (right + 1 < shot.width() && !isNative(shot.pixel(right + 1, y)))
            ++right;
        box |= QRect(left, y, right - left + 1, 1);
    }
    return box;
}

/// The brightest grey in `box`: the open island's white text and icons,
/// unless something dims them.
inline int brightest(const QImage& shot, const QRect& box)
{
    int most = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            most = std::max(most, qGray(shot.pixel(x, y)));
    return most;
}

} // namespace WaylandPictures
