#pragma once

#include "kit/export.h"

#include "core/http.h"

class QObject;

// Bodies bound for a file: one worker thread per transfer reads the socket
// and writes the file itself, so a large download neither wakes the caller's
// thread per piece nor waits for it when that thread is busy. The caller's
// thread only sees coalesced progress and the end.
QUELLIX_EXPORT_BEGIN

namespace NetFile {

/// Whether the request is one for this path: a plain GET over http(s) into
/// `saveTo`, with no streamed pieces and no per-hop redirect check.
bool takes(const Http::Request& request);

/// Starts the transfer; the returned object lives on the calling thread and
/// deletes itself once `done` has been called (or the call was aborted).
QObject* send(const Http::Request& request, QObject* context, Http::Done done);

/// Ends a transfer started by send() without calling its `done`; false when
/// `transfer` is not one of them.
bool abort(QObject* transfer);

} // namespace NetFile

QUELLIX_EXPORT_END
