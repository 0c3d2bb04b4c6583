#pragma once

#include <QString>

/// The program's own libraries opened on first use (archives, network,
/// signatures), so that an ordinary start never maps what they link.
namespace ModuleLibrary {

/// Opens `file` from the folder of the core library (the build tree and an
/// install alike), else through the library search path, and returns its
/// symbol `name`; nullptr with the loader's words in `error`.
void* symbol(const char* file, const char* name, QString* error);

} // namespace ModuleLibrary
