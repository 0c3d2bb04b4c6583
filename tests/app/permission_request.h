#pragma once

// A permission request as the coding agent raises it: `quellix --hook` with
// the event on its standard input, answering on its standard output once the
// user has decided on the island.

#include "support/atspi_tree.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace PermissionRequest {

/// Starts the hook of the program in `env` with a request to run a
/// dangerous command; false when it could not be asked.
inline bool ask(QProcess& hook, const QProcessEnvironment& env)
{
    hook.setProcessEnvironment(env);
    hook.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), {QStringLiteral("--hook")});
    QFile request(QStringLiteral(QUELLIX_TEST_DATA "/content/requests/bash_dangerous.json"));
    if (!hook.waitForStarted() || !request.open(QIODevice::ReadOnly))
        return false;
    hook.write(request.readAll());
    hook.closeWriteChannel();
    return true;
}

/// The card's «Erlauben» as the island shows it; empty extents while it
/// shows none.
inline AtSpi::Node allowButton()
{
    return AtSpi::findIn(QStringLiteral("Quellix"), QStringLiteral("Quellix Insel"), QStringLiteral("Erlauben"));
}

/// What the agent was told once the hook ended: "allow" or "deny".
inline QString decision(QProcess& hook)
{
    const QJsonObject reply = QJsonDocument::fromJson(hook.readAllStandardOutput()).object();
    return reply.value(QStringLiteral("hookSpecificOutput")).toObject().value(QStringLiteral("decision")).toObject()
        .value(QStringLiteral("behavior")).toString();
}

} // namespace PermissionRequest
