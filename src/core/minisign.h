#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QString>

QUELLIX_EXPORT_BEGIN

/// Detached Ed25519 signatures in minisign's format: a public key line
/// ("RW…", the key id and the key) and a ".minisig" file (the signature of
/// the file or of its BLAKE2b hash, and a second one over the trusted
/// comment). Any thread; the crypto library is opened on the first check.
namespace Minisign {

/// Whether `signature` (the text of a .minisig file) is a valid signature of
/// the file at `path` by `publicKey` (the base64 line of a public key file, or
/// the whole file). Reads the file; false on any doubt.
bool verifyFile(const QString& path, const QByteArray& signature, const QString& publicKey);

} // namespace Minisign

QUELLIX_EXPORT_END
