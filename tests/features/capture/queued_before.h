#pragma once

// A barrier for checks that something does NOT happen after a report: what
// a recorder leaves for later (its zero timers, the calls it queues from its
// writers' threads) is served in the order it was made, so once a timer and
// a queued call made after it have run, it has run too.

#include "support/patience.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTest>
#include <QTimer>

#include <memory>

/// Returns once a zero timer and a queued call made now have both run; false
/// when they did not within the patience.
inline bool queuedBeforeRan()
{
    const auto timer = std::make_shared<bool>(false);
    const auto queued = std::make_shared<bool>(false);
    QTimer::singleShot(0, QCoreApplication::instance(), [timer] { *timer = true; });
    QMetaObject::invokeMethod(QCoreApplication::instance(), [queued] { *queued = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&] { return *timer && *queued; }, patience);
}
