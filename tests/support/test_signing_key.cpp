/*
 * Makes an Ed25519 key pair in memory with OpenSSL, hands out the raw public half and signs
 * messages with the private half. The constructor either leaves a usable key or throws, so the
 * other methods use it unchecked.
 */
#include "tests/support/test_signing_key.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace kstest {

TestSigningKey::TestSigningKey() {
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    const bool made = context && EVP_PKEY_keygen_init(context) == 1 && EVP_PKEY_keygen(context, &key_) == 1;
    // Freed before the throw, on success and failure alike; a null context is accepted.
    EVP_PKEY_CTX_free(context);
    if (!made) throw std::runtime_error("no Ed25519 key could be made");
}

TestSigningKey::~TestSigningKey() { EVP_PKEY_free(key_); }

QByteArray TestSigningKey::publicKey() const {
    QByteArray bytes(32, '\0');
    size_t length = size_t(bytes.size());
    if (EVP_PKEY_get_raw_public_key(key_, reinterpret_cast<unsigned char*>(bytes.data()), &length) != 1)
        throw std::runtime_error("the public key could not be read");
    bytes.truncate(qsizetype(length));
    return bytes;
}

QByteArray TestSigningKey::sign(const QByteArray& message) const {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    QByteArray signature(64, '\0');
    size_t length = size_t(signature.size());
    // No digest is named because Ed25519 hashes the message itself, and it signs in one call
    // rather than in pieces.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size())) != 1)
        throw std::runtime_error("the message could not be signed");
    signature.truncate(qsizetype(length));
    return signature;
}

} // namespace kstest
