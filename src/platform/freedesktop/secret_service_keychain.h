#pragma once

#include "kit/export.h"

#include "core/keychain.h"

#include <QDBusMessage>
#include <QObject>

#include <functional>

QUELLIX_EXPORT_BEGIN

class QDBusObjectPath;

/// The keyring through the Secret Service (org.freedesktop.secrets:
/// gnome-keyring, KWallet): one item per account, found by the attributes
/// "service" and "account", in the default collection. Every D-Bus call is
/// asynchronous; a locked item or collection is unlocked first, which may
/// show the keyring's own password prompt. Main thread only.
class SecretServiceKeychain final : public QObject, public Keychain {
    Q_OBJECT
public:
    explicit SecretServiceKeychain(QString service, QObject* parent = nullptr);

    void read(const QString& account, ReadDone done) override;
    void save(const QString& secret, const QString& account, Done done) override;
    void remove(const QString& account, Done done) override;

    /// Whether org.freedesktop.secrets is on the session bus or can be
    /// started (asks the bus and waits: not for the window's thread).
    static bool serviceReachable();
    /// Why a secret cannot be kept right now without asking the user: no
    /// keyring, no default collection, or a locked one (unlocking would show
    /// the keyring's password prompt). Empty when a save would go through.
    /// Asks the bus and waits, like serviceReachable().
    static QString unusableReason();

private:
    using Reply = std::function<void(const QDBusMessage& reply)>;
    using Unlocked = std::function<void(std::optional<Failure> failure)>;

    /// Calls a method of the Secret Service; the reply (or the error) comes
    /// back on the event loop, also when there is no session bus.
    void call(const QString& path, const QString& interface, const QString& method, const QVariantList& args,
              Reply then);
    /// The account's items, unlocked ones first; empty on failure.
    void search(const QString& account, std::function<void(QList<QDBusObjectPath> unlocked,
                                                           QList<QDBusObjectPath> locked, const QDBusMessage& reply)> then);
    void unlock(const QList<QDBusObjectPath>& objects, Unlocked then);
    /// Shows the keyring's prompt; `then` learns whether it was completed
    /// (not dismissed).
    void prompt(const QDBusObjectPath& prompt, std::function<void(bool completed)> then);
    /// Opens a "plain" session; an empty path on failure.
    void openSession(std::function<void(const QString& session, const QDBusMessage& reply)> then);
    void closeSession(const QString& session);
    void readItem(const QDBusObjectPath& item, ReadDone done);

    QString m_service;
};

QUELLIX_EXPORT_END
