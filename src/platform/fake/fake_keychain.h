#pragma once

#include "kit/export.h"

#include "core/keychain.h"

#include <QHash>
#include <QObject>

QUELLIX_EXPORT_BEGIN

/// An in-memory keyring for tests: answers on the next turn of the event
/// loop; can stand for a desktop without a keyring or one that refuses.
class FakeKeychain final : public QObject, public Keychain {
    Q_OBJECT
public:
    explicit FakeKeychain(QObject* parent = nullptr) : QObject(parent) {}

    void read(const QString& account, ReadDone done) override;
    void save(const QString& secret, const QString& account, Done done) override;
    void remove(const QString& account, Done done) override;

    /// Makes every save and removal fail this way (nothing: they work).
    void setFailure(std::optional<Failure> failure) { m_failure = failure; }
    QHash<QString, QString> items;

private:
    std::optional<Failure> m_failure;
};

QUELLIX_EXPORT_END
