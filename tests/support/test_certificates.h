#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace kstest {

// The key pair a test certificate is made for.
enum class TestKeyKind { p256, p384 };

// A self-signed certificate made at run time with OpenSSL, and what OpenSSL says of it.
struct TestCertificate {
    QByteArray der;
    QByteArray certificatePem;
    QByteArray privateKeyPem;
    TestKeyKind kind = TestKeyKind::p256;
    // SHA-256 of the SubjectPublicKeyInfo as OpenSSL encodes it, 64 lowercase hex digits.
    QString key;

    QSslCertificate certificate() const;
    QSslKey privateKey() const;
};

// `version` 1 leaves out the explicit version element; 3 writes it.
TestCertificate makeTestCertificate(TestKeyKind kind = TestKeyKind::p256, int version = 3,
                                    const QString& commonName = QStringLiteral("127.0.0.1"));

} // namespace kstest
