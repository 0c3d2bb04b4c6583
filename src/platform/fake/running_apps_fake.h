#pragma once

#include "platform/running_apps.h"

/// Running applications as a test sets them.
class FakeRunningApps final : public RunningApps {
public:
    QList<RunningApp> apps() override { return list; }
    QList<RunningApp> list;
};
