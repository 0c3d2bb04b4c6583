#pragma once

#include "platform/keychain.h"

#include <QObject>

/// The keyring through the Secret Service (gnome-keyring, KWallet) under one
/// service name; the unencrypted file fallback is off. Main thread only.
class SecretServiceKeychain final : public QObject, public Keychain {
    Q_OBJECT
public:
    explicit SecretServiceKeychain(QString service, QObject* parent = nullptr);

    void read(const QString& account, ReadDone done) override;
    void save(const QString& secret, const QString& account, Done done) override;
    void remove(const QString& account, Done done) override;

    /// Whether org.freedesktop.secrets is on the session bus or can be started.
    static bool serviceReachable();

private:
    QString m_service;
};
