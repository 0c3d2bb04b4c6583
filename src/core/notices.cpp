#include "core/notices.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMutex>
#include <QThread>

Q_LOGGING_CATEGORY(lcNotices, "ch.tarnwick.quellix.notices")

namespace {

struct State {
    QMutex lock;
    QStringList posted;
    QStringList waiting;
    Notices::Presenter presenter;
};

State& state()
{
    static State s;
    return s;
}

/// Hands the waiting texts to the presenter; main thread.
void deliver()
{
    State& s = state();
    QStringList texts;
    Notices::Presenter presenter;
    {
        QMutexLocker guard(&s.lock);
        if (!s.presenter)
            return;
        texts.swap(s.waiting);
        presenter = s.presenter;
    }
    for (const QString& text : std::as_const(texts))
        presenter(text);
}

bool onMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

namespace Notices {

void post(const QString& text)
{
    State& s = state();
    {
        QMutexLocker guard(&s.lock);
        if (s.posted.contains(text))
            return;
        s.posted << text;
        s.waiting << text;
    }
    qCWarning(lcNotices).noquote() << text;
    if (onMainThread())
        deliver();
    else if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, deliver, Qt::QueuedConnection);
}

void setPresenter(Presenter presenter)
{
    {
        QMutexLocker guard(&state().lock);
        state().presenter = std::move(presenter);
    }
    deliver();
}

QStringList posted()
{
    QMutexLocker guard(&state().lock);
    return state().posted;
}

void resetForTesting()
{
    QMutexLocker guard(&state().lock);
    state().posted.clear();
    state().waiting.clear();
    state().presenter = nullptr;
}

} // namespace Notices
