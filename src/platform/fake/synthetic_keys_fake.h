#pragma once

#include "platform/synthetic_keys.h"

#include <QList>

#include <utility>

/// Records the keys it is asked to post.
class FakeSyntheticKeys final : public SyntheticKeys {
public:
    explicit FakeSyntheticKeys(bool available = true) : m_available(available) {}
    bool available() const override { return m_available; }
    void post(Qt::Key key, Qt::KeyboardModifiers modifiers) override
    {
        if (m_available)
            posted.append({key, modifiers});
    }
    QList<std::pair<Qt::Key, Qt::KeyboardModifiers>> posted;

private:
    bool m_available;
};
