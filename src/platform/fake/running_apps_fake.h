#pragma once

#include "kit/export.h"

#include "platform/running_apps.h"

QUELLIX_EXPORT_BEGIN

/// Running applications as a test sets them.
class FakeRunningApps final : public RunningApps {
public:
    QList<RunningApp> apps() override { return list; }
    QList<RunningApp> list;
};

QUELLIX_EXPORT_END
