#pragma once

#include "kit/export.h"

#include <QObject>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// What the coding-agent monitor knows right now of whether Claude Code is
/// at work. Its hooks see a turn begin and end, where the age of a transcript
/// only guesses: a transcript written a minute ago belongs as well to a
/// session that has long finished its turn. Handed to the usage tile by the
/// composition root. Main thread.
class AgentLiveness : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// True while a session works, false while sessions are known and none
    /// works, nothing while the monitor knows no session (the transcript's
    /// age decides then).
    virtual std::optional<bool> claudeWorking() const = 0;

Q_SIGNALS:
    void changed();
};

QUELLIX_EXPORT_END
