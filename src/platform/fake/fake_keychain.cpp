#include "platform/fake/fake_keychain.h"

void FakeKeychain::read(const QString& account, ReadDone done)
{
    std::optional<QString> secret;
    if (m_failure != Failure::noKeyring && items.contains(account))
        secret = items.value(account);
    QMetaObject::invokeMethod(this, [done, secret] { done(secret); }, Qt::QueuedConnection);
}

void FakeKeychain::save(const QString& secret, const QString& account, Done done)
{
    if (!m_failure)
        items.insert(account, secret);
    QMetaObject::invokeMethod(this, [done, f = m_failure] { done(f); }, Qt::QueuedConnection);
}

void FakeKeychain::remove(const QString& account, Done done)
{
    if (!m_failure)
        items.remove(account);
    QMetaObject::invokeMethod(this, [done, f = m_failure] { done(f); }, Qt::QueuedConnection);
}
