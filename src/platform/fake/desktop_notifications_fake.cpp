#include "platform/fake/desktop_notifications_fake.h"

void FakeDesktopNotifications::send(const QString& key, const QString& title, const QString& body, Done done)
{
    if (failure.isEmpty())
        sent.append({key, title, body});
    if (done)
        done(failure);
}

void FakeDesktopNotifications::probe(Done done)
{
    if (done)
        done(failure);
}
