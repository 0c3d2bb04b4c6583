#pragma once

#include "kit/export.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QLocale>
#include <QSizeF>
#include <QString>
#include <QtConcurrent>

#include <type_traits>

QUELLIX_EXPORT_BEGIN

/// Shared by the zeru and media self-test groups. Main thread only.
namespace ZeruSelfTest {

/// Runs the engine call on a worker thread while the event loop goes on,
/// and hands back its result.
template <class F>
auto offMain(F call) -> decltype(call())
{
    QFutureWatcher<decltype(call())> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(call));
    if (!watcher.isFinished())
        loop.exec();
    return watcher.result();
}

/// An engine failure ends the group: its sentence is the detail.
struct Stop {
    QString error;
};

/// The value of an engine result; a failure throws Stop with its sentence.
template <class R>
auto must(const R& result) -> std::decay_t<decltype(result.value())>
{
    if (!result.ok())
        throw Stop{result.error()};
    return result.value();
}

/// The shortest decimal that reads back as the number, with at least one decimal.
inline QString decimal(double value)
{
    QString text = QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1String("inf"))
        && !text.contains(QLatin1String("nan")))
        text += QStringLiteral(".0");
    return text;
}

/// "(2000.0, 1333.0)".
inline QString sizeText(const QSizeF& size)
{
    return QStringLiteral("(%1, %2)").arg(QString::number(size.width(), 'f', 1), QString::number(size.height(), 'f', 1));
}

} // namespace ZeruSelfTest

QUELLIX_EXPORT_END
