#pragma once

#include "kit/export.h"

QUELLIX_EXPORT_BEGIN

/// `quellix --intent <Name> [--Parameter Wert …]`: hands one desktop intent
/// to the running copy over the session bus and prints its answer. Loads no
/// GUI library. Exit status 0 when the intent ran, 1 with a German reason on
/// standard error otherwise (a missing parameter: the question for it).
namespace IntentCLI {

int run(int argc, char** argv);

} // namespace IntentCLI

/// The same, for the executable, which opens this library only for --intent.
extern "C" QUELLIX_EXPORT int quellix_intent_main(int argc, char** argv);

QUELLIX_EXPORT_END
