#pragma once

#include <QByteArray>

#include <openssl/types.h>

namespace kstest {

// An Ed25519 key pair made afresh for a test, never stored: it signs what a test's update service
// serves, and the program is given its public key.
class TestSigningKey {
public:
    TestSigningKey();
    ~TestSigningKey();
    TestSigningKey(const TestSigningKey&) = delete;
    TestSigningKey& operator=(const TestSigningKey&) = delete;

    // The 32 raw bytes of the public key.
    QByteArray publicKey() const;
    // The 64-byte signature of the message.
    QByteArray sign(const QByteArray& message) const;

private:
    EVP_PKEY* key_ = nullptr;
};

} // namespace kstest
