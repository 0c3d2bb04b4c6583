#pragma once

#include "kit/export.h"

#include <QtGlobal>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The window icon property of X11 windows (_NET_WM_ICON): pictures one after
/// another, each a width, a height and width × height ARGB words. Pure; any
/// thread.
namespace NetWmIcon {

/// Sides above this are read as this (and then no longer fit the data).
inline constexpr quint32 maxSide = 4096;

struct Choice {
    /// Index of the picture's first pixel word.
    qsizetype offset = 0;
    int width = 0;
    int height = 0;
};

/// The smallest picture at least `size` wide, else the largest; nothing when
/// the words hold no whole picture. A picture cut short ends the list.
std::optional<Choice> pick(const quint32* words, qsizetype count, int size);

} // namespace NetWmIcon

QUELLIX_EXPORT_END
