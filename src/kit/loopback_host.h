#pragma once

#include "kit/export.h"

#include <QString>

QUELLIX_EXPORT_BEGIN

/// Whether a URL's host names this computer only: "localhost", 127.x.x.x
/// or ::1. Servers the user runs locally (model, recogniser) are reached
/// only there.
bool isLoopbackHost(const QString& host);

QUELLIX_EXPORT_END
