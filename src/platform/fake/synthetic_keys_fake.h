#pragma once

#include "kit/export.h"

#include "platform/synthetic_keys.h"

#include <QList>

#include <utility>

QUELLIX_EXPORT_BEGIN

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
    void postOwn(Qt::Key key) override
    {
        if (m_available)
            own.append(key);
    }
    QList<std::pair<Qt::Key, Qt::KeyboardModifiers>> posted;
    /// The keys posted as the program's own.
    QList<Qt::Key> own;

private:
    bool m_available;
};

QUELLIX_EXPORT_END
