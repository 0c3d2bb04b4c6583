#pragma once

#include "kit/export.h"

#include "platform/idle_inhibitor.h"

QUELLIX_EXPORT_BEGIN

/// An inhibitor in memory: answers at once, or fails with `failure` when set.
class FakeIdleInhibitor final : public IdleInhibitor {
    Q_OBJECT
public:
    using IdleInhibitor::IdleInhibitor;

    void hold(Kind kind) override;
    void release() override;
    bool held() const override { return m_held; }
    Kind heldKind() const override { return m_kind; }
    bool available() const override { return offered; }

    QString failure;
    bool offered = true;
    int holds = 0;
    int releases = 0;

private:
    bool m_held = false;
    Kind m_kind = Kind::system;
};

QUELLIX_EXPORT_END
