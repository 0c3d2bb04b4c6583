#pragma once

#include <QString>

/// Libraries of the program that are opened only when their work is first
/// needed (FFmpeg, libvips …), so that an ordinary start never maps them.
/// Any thread; the caller opens each library once.
namespace LibraryModule {

/// Opens `fileName` from the folder of the core library, and calls its
/// exported function `entry` (no arguments, returning a pointer). Nothing,
/// with the loader's reason in `error`, when either is missing.
const void* open(const QString& fileName, const char* entry, QString* error);

} // namespace LibraryModule
