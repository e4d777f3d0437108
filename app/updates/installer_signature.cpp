/*
 * Hashes files with SHA-512 piece by piece and checks Ed25519 signatures over the resulting
 * digest, both through OpenSSL. Hashing reports trouble by throwing, whereas the signature check
 * answers false for a failure as well as for a mismatch. A malformed key text becomes an empty
 * array, which `signatureHolds` then refuses by its size.
 */
#include "app/updates/installer_signature.h"

#include "ks_core/base/error.h"

#include <QFile>
#include <QRegularExpression>

#include <openssl/evp.h>

#include <memory>

namespace app {
namespace {

constexpr qint64 hashPiece = 1 << 20;
constexpr qsizetype ed25519KeyBytes = 32;
constexpr qsizetype ed25519SignatureBytes = 64;

} // namespace

Sha512Stream::Sha512Stream() : context_(EVP_MD_CTX_new()) {
    if (!context_ || EVP_DigestInit_ex(context_, EVP_sha512(), nullptr) != 1)
        throw ks::Error(QStringLiteral("The system's SHA-512 could not be started."));
}

Sha512Stream::~Sha512Stream() { EVP_MD_CTX_free(context_); }

void Sha512Stream::add(const char* bytes, qsizetype size) {
    if (size > 0 && EVP_DigestUpdate(context_, bytes, size_t(size)) != 1)
        throw ks::Error(QStringLiteral("The system's SHA-512 failed."));
}

QByteArray Sha512Stream::finish() {
    // Sized for the longest digest OpenSSL can give, then cut to the length it reports, which is
    // 64 for SHA-512.
    QByteArray digest(EVP_MAX_MD_SIZE, '\0');
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_, reinterpret_cast<unsigned char*>(digest.data()), &length) != 1)
        throw ks::Error(QStringLiteral("The system's SHA-512 failed."));
    digest.truncate(length);
    return digest;
}

QByteArray sha512OfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ks::Error(QStringLiteral("The file %1 could not be read: %2").arg(path, file.errorString()));
    Sha512Stream digest;
    // One buffer serves all reads, so memory use doesn't grow with the file. It needs no initial
    // contents because only the bytes just read are passed on.
    QByteArray piece(hashPiece, Qt::Uninitialized);
    while (true) {
        const qint64 read = file.read(piece.data(), hashPiece);
        // A negative count is an error and zero is the end; taking one for the other would give a
        // partly read file a digest as if it were whole.
        if (read < 0) throw ks::Error(QStringLiteral("The file %1 could not be read: %2").arg(path, file.errorString()));
        if (read == 0) break;
        digest.add(piece.constData(), read);
    }
    return digest.finish();
}

bool signatureHolds(const QByteArray& sha512, const QByteArray& signature, const QByteArray& publicKey) {
    if (publicKey.size() != ed25519KeyBytes || signature.size() != ed25519SignatureBytes) return false;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.constData()),
                                    size_t(publicKey.size())),
        &EVP_PKEY_free);
    if (!key) return false;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest argument must be null for Ed25519, which does its own hashing; the SHA-512 bytes
    // are simply the message that was signed.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // Zero means a mismatch and a negative value an error, so only exactly 1 counts as success.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char*>(sha512.constData()),
                            size_t(sha512.size())) == 1;
}

QByteArray publicKeyOfHex(const QString& hex) {
    // Checked beforehand because `fromHex` skips characters that aren't hexadecimal instead of
    // failing.
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F]{64}")));
    if (!digits.match(hex).hasMatch()) return {};
    return QByteArray::fromHex(hex.toLatin1());
}

} // namespace app
