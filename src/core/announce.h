#pragma once

#include "kit/export.h"

#include <QString>

QUELLIX_EXPORT_BEGIN

/// Reads a text aloud when a screen reader runs (AT-SPI reports it), through
/// speech-dispatcher. Otherwise, and for an empty text, nothing happens.
namespace Announce {
void say(const QString& text, bool urgent);
/// True when the desktop reports a running screen reader.
bool screenReaderRunning();
/// The spd-say arguments for a text: urgent texts interrupt what is spoken.
QStringList speechArguments(const QString& text, bool urgent);
} // namespace Announce

QUELLIX_EXPORT_END
