#pragma once

#include "kit/export.h"

#include <QByteArray>

#include <cstddef>

QUELLIX_EXPORT_BEGIN

/// The full path of the hook command, on Qt and the hook protocol's own
/// types: events that wait for an answer (permission requests, questions,
/// prompts) and any input the plain path leaves to it. The executable opens
/// the core library for it only when such an event comes.
namespace HookAnswer {

/// Sends the event, waits for the reply where one can come and prints the
/// agent's hook output. Always 0 (see HookCLI).
int run(const QByteArray& input);

} // namespace HookAnswer

/// The entry the executable looks up in the core library.
extern "C" int quellix_hook_answer(const char* input, std::size_t size);

QUELLIX_EXPORT_END
