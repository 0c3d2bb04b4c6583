#pragma once

#include "kit/export.h"

QUELLIX_EXPORT_BEGIN

/// The first thing a normal start does, before the GUI library is even
/// loaded: take the one-copy lock and listen on the agent socket, so that a
/// hook client that calls while the windows come up is queued by the kernel
/// and answered once the event loop runs, instead of finding nobody. The
/// lock comes first, so a second copy never takes the socket. What it holds
/// is taken over by SingleInstance::tryAcquire() and AgentServer::start();
/// AgentServer::releaseEarly() gives the socket back when the agent is off.
/// Returns whether this process holds the lock (false: another copy runs,
/// and the ordinary start finds out and hands over).
extern "C" QUELLIX_EXPORT bool quellix_claim_start();

QUELLIX_EXPORT_END
