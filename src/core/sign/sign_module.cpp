// Minisign signatures on libsodium, behind core/minisign.h: only an update
// maps the library.

#include "core/sign/sign_module_api.h"

#include <QFile>
#include <QList>

#include <optional>

#include <sodium.h>

namespace {

constexpr qsizetype keyIdSize = 8;
// The legacy form signs the whole file, which must then fit in memory.
constexpr qint64 legacyLimit = 64 * 1024 * 1024;

/// The line that carries the data: the one that is not a comment.
QByteArray dataLine(const QByteArray& text)
{
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray l = line.trimmed();
        if (!l.isEmpty() && !l.startsWith("untrusted comment:"))
            return l;
    }
    return {};
}

QByteArray decode(const QByteArray& base64)
{
    const auto result = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    return result ? *result : QByteArray();
}

bool verify(const QByteArray& signature, const QByteArray& message, const QByteArray& key)
{
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(message.constData()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char*>(key.constData())) == 0;
}

std::optional<QByteArray> hashFile(QFile& file)
{
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buffer.constData()),
                                  static_cast<unsigned long long>(n));
    }
    QByteArray hash(crypto_generichash_BYTES_MAX, Qt::Uninitialized);
    crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(hash.data()), crypto_generichash_BYTES_MAX);
    return hash;
}

bool verifyFile(const QString& path, const QByteArray& signature, const QString& publicKey)
{
    if (sodium_init() < 0)
        return false;
    const QByteArray key = decode(dataLine(publicKey.toLatin1()));
    if (key.size() != 2 + keyIdSize + crypto_sign_PUBLICKEYBYTES || !key.startsWith("Ed"))
        return false;

    // Untrusted comment, signature line, trusted comment, global signature.
    QList<QByteArray> lines;
    for (const QByteArray& line : signature.split('\n')) {
        if (!line.trimmed().isEmpty())
            lines << line;
    }
    if (lines.size() < 4 || !lines[0].startsWith("untrusted comment:") || !lines[2].startsWith("trusted comment: "))
        return false;
    const QByteArray sig = decode(lines[1].trimmed());
    const QByteArray global = decode(lines[3].trimmed());
    if (sig.size() != 2 + keyIdSize + crypto_sign_BYTES || global.size() != crypto_sign_BYTES)
        return false;
    const QByteArray algorithm = sig.left(2);
    if (sig.mid(2, keyIdSize) != key.mid(2, keyIdSize) || (algorithm != "Ed" && algorithm != "ED"))
        return false;
    const QByteArray pk = key.mid(2 + keyIdSize);
    const QByteArray fileSignature = sig.mid(2 + keyIdSize);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray message;
    if (algorithm == "ED") {
        const auto hash = hashFile(file);
        if (!hash)
            return false;
        message = *hash;
    } else {
        if (file.size() > legacyLimit)
            return false;
        message = file.readAll();
    }
    if (!verify(fileSignature, message, pk))
        return false;
    // The trusted comment is signed together with the file's signature.
    QByteArray comment = lines[2].mid(int(qstrlen("trusted comment: ")));
    if (comment.endsWith('\r'))
        comment.chop(1);
    return verify(global, fileSignature + comment, pk);
}

const SignModuleApi api{signModuleVersion, &verifyFile};

} // namespace

extern "C" QUELLIX_EXPORT const SignModuleApi* quellix_sign_module() { return &api; }
