/*
 * Makes a fresh EC key and a self-signed certificate with OpenSSL, and exports both in the forms
 * the tests compare or load. OpenSSL objects are held by unique_ptr with small deleters, so a
 * failed step, which throws through require, still frees them. The Qt objects are built on demand
 * from the exported bytes.
 */
#include "tests/support/test_certificates.h"

#include <QCryptographicHash>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <stdexcept>

namespace kstest {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("making a test certificate failed at ") + what);
}

QByteArray contentsOf(BIO* bio) {
    char* data = nullptr;
    // The pointer leads into memory that the BIO still owns, so the bytes are copied before it is
    // freed.
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

} // namespace

QSslCertificate TestCertificate::certificate() const { return QSslCertificate(der, QSsl::Der); }

QSslKey TestCertificate::privateKey() const { return QSslKey(privateKeyPem, QSsl::Ec, QSsl::Pem); }

TestCertificate makeTestCertificate(TestKeyKind kind, int version, const QString& commonName) {
    const std::unique_ptr<EVP_PKEY, KeyFree> key(
        EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", kind == TestKeyKind::p256 ? "P-256" : "P-384"));
    require(key != nullptr, "the key");
    const std::unique_ptr<X509, CertificateFree> certificate(X509_new());
    require(certificate != nullptr, "the certificate");
    // X.509 counts versions from zero: version 3 is stored as 2, and version 1 as 0.
    require(X509_set_version(certificate.get(), version - 1) == 1, "the version");
    require(ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 7301) == 1, "the serial number");
    // Valid from an hour ago, so a small clock difference does no harm, until a day from now.
    require(X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600) != nullptr, "the start");
    require(X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 86400) != nullptr, "the end");
    X509_NAME* name = X509_get_subject_name(certificate.get());
    const QByteArray common = commonName.toUtf8();
    require(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(common.constData()),
                                       -1, -1, 0) == 1,
            "the name");
    // The issuer equals the subject, as a self-signed certificate needs.
    require(X509_set_issuer_name(certificate.get(), name) == 1, "the issuer");
    require(X509_set_pubkey(certificate.get(), key.get()) == 1, "the public key");
    // Signing comes last because the signature covers every field set above. It returns the
    // signature's size, hence the test for more than zero.
    require(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0, "the signature");

    TestCertificate made;
    made.kind = kind;
    // With a null pointer, i2d_X509 allocates the buffer itself; it is released by hand once
    // copied.
    unsigned char* der = nullptr;
    const int derSize = i2d_X509(certificate.get(), &der);
    require(derSize > 0, "the DER form");
    made.der = QByteArray(reinterpret_cast<const char*>(der), derSize);
    OPENSSL_free(der);

    unsigned char* info = nullptr;
    // i2d_PUBKEY writes the whole SubjectPublicKeyInfo, algorithm included, and not just the key's
    // point, so the hash covers both.
    const int infoSize = i2d_PUBKEY(key.get(), &info);
    require(infoSize > 0, "the public key info");
    made.key = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray(reinterpret_cast<const char*>(info), infoSize), QCryptographicHash::Sha256)
            .toHex());
    OPENSSL_free(info);

    const std::unique_ptr<BIO, BioFree> certificatePem(BIO_new(BIO_s_mem()));
    require(PEM_write_bio_X509(certificatePem.get(), certificate.get()) == 1, "the certificate PEM");
    made.certificatePem = contentsOf(certificatePem.get());
    const std::unique_ptr<BIO, BioFree> keyPem(BIO_new(BIO_s_mem()));
    require(PEM_write_bio_PrivateKey(keyPem.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1,
            "the key PEM");
    made.privateKeyPem = contentsOf(keyPem.get());
    return made;
}

} // namespace kstest
