#pragma once

#include <QByteArray>
#include <QString>

#include <openssl/types.h>

namespace app {

// SHA-512 over bytes given piece by piece, so that a large file is hashed as it streams.
class Sha512Stream {
public:
    Sha512Stream();
    ~Sha512Stream();
    Sha512Stream(const Sha512Stream&) = delete;
    Sha512Stream& operator=(const Sha512Stream&) = delete;

    void add(const char* bytes, qsizetype size);
    void add(const QByteArray& bytes) { add(bytes.constData(), bytes.size()); }
    // The 64 bytes of the digest; the stream is then spent.
    QByteArray finish();

private:
    EVP_MD_CTX* context_;
};

// The SHA-512 of a file's contents, read in pieces. Fails with a ks::Error when it cannot be read.
QByteArray sha512OfFile(const QString& path);

// An installer's trust: its detached Ed25519 signature (64 bytes) is over the 64 bytes of its
// SHA-512, made with the maker's private key; `publicKey` is the 32 raw bytes of the public one.
// False for a key or a signature of the wrong size.
bool signatureHolds(const QByteArray& sha512, const QByteArray& signature, const QByteArray& publicKey);
// The 32 bytes of a public key written as 64 hexadecimal digits; empty for any other text.
QByteArray publicKeyOfHex(const QString& hex);

} // namespace app
