#pragma once

#include "kit/export.h"

#include "platform/workspace_order.h"

QUELLIX_EXPORT_BEGIN

/// A desktop's workspace setting in memory (tests).
class FakeWorkspaceOrder final : public WorkspaceOrder {
public:
    bool present = true;
    std::optional<bool> value;
    int writes = 0;

    bool available() const override { return present; }
    std::optional<bool> rearranges() const override { return value; }
    void setRearranges(std::optional<bool> v) override
    {
        value = v;
        ++writes;
    }
};

QUELLIX_EXPORT_END
