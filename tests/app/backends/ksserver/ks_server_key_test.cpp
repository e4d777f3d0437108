/*
 * Checks how a server's key is taken from its certificate and how that key then decides which
 * certificates are accepted. The lower tests walk the DER bytes, with good elements and with
 * damaged ones that must end in a format error. The upper ones keep one key object through several
 * certificates, because what it accepted or refused earlier changes its state.
 */
#include "app/backends/ksserver/ks_server_key.h"
#include "tests/support/test_certificates.h"

#include <gtest/gtest.h>

namespace {

using app::KsDerFormatError;
using app::KsServerKey;
using kstest::makeTestCertificate;
using kstest::TestKeyKind;

// Gives an empty text when the certificate is read without an error, so an expected message then
// fails to match.
QString formatErrorOf(const QByteArray& der) {
    try {
        KsServerKey::keyOfCertificate(der);
    } catch (const KsDerFormatError& error) {
        return error.message();
    }
    return {};
}

TEST(KsServerKey, TheKeyIsTheHashOfTheSubjectPublicKeyInfoOfAnyCertificate) {
    // OpenSSL's own encoding of the public key is the oracle.
    for (const auto& certificate : {makeTestCertificate(TestKeyKind::p256, 3), makeTestCertificate(TestKeyKind::p256, 1),
                                    makeTestCertificate(TestKeyKind::p384, 3)}) {
        const QString key = KsServerKey::keyOfCertificate(certificate.der);
        EXPECT_EQ(key, certificate.key);
        // In hex a 256-bit hash takes 64 characters. Lower case is checked as well, since keys are
        // kept and compared as text.
        EXPECT_EQ(key.size(), 64);
        EXPECT_EQ(key, key.toLower());
    }
}

TEST(KsServerKey, CertificatesThatCannotBeWalkedAreFormatErrors) {
    const QByteArray der = makeTestCertificate().der;
    EXPECT_EQ(formatErrorOf(der.left(der.size() / 2)), "cut short");
    EXPECT_EQ(formatErrorOf(der.left(1)), "cut short");
    EXPECT_EQ(formatErrorOf({}), "cut short");

    // The outer length rewritten in a long form of 5 length bytes.
    QByteArray fiveLengthBytes = der;
    // In the long form the low seven bits of this byte count the length bytes that follow. A value
    // of 0x82 gives 2, so the replacement below covers 3 bytes: this one and those two.
    const int lengthBytes = static_cast<quint8>(der[1]) & 0x7f;
    fiveLengthBytes.replace(1, 1 + lengthBytes, QByteArray::fromHex("850000000000"));
    EXPECT_EQ(formatErrorOf(fiveLengthBytes), "a length it can't read");
    // A long form with no length bytes at all.
    EXPECT_EQ(formatErrorOf(QByteArray::fromHex("3080")), "a length it can't read");
    // Length bytes that run past the end.
    EXPECT_EQ(formatErrorOf(QByteArray::fromHex("3084aabb")), "a length it can't read");
}

TEST(KsServerKey, DerElementsInShortAndLongForm) {
    // Two elements in a row. The first is 5 bytes long: tag, length 3 and three bytes of content.
    // The second has tag 0x30, then 0x81 for one length byte, then 0x80 for 128 bytes of content.
    const QByteArray bytes = QByteArray::fromHex("0403aabbcc") + QByteArray::fromHex("3081") + char(0x80) +
                             QByteArray(0x80, 'x');
    const auto shortForm = app::ksder::read(bytes, 0);
    EXPECT_EQ(shortForm.tag, 0x04);
    EXPECT_EQ(shortForm.contentStart, 2);
    EXPECT_EQ(shortForm.contentEnd, 5);
    // Starts at offset 5, right after the first element. Its header takes 3 bytes, so the content
    // runs from 8 to 8 + 128 = 136, the end of the data.
    const auto longForm = app::ksder::read(bytes, 5);
    EXPECT_EQ(longForm.tag, 0x30);
    EXPECT_EQ(longForm.contentStart, 8);
    EXPECT_EQ(longForm.contentEnd, bytes.size());
}

TEST(KsServerKey, TrustOnFirstUseThenOnlyThatKey) {
    const auto first = makeTestCertificate();
    const auto second = makeTestCertificate();
    // Made without a key, so the first readable certificate it sees sets the key for all later
    // ones.
    KsServerKey key;
    EXPECT_TRUE(key.accepts(first.der));
    EXPECT_EQ(key.pinned(), first.key);
    EXPECT_TRUE(key.pinnedOnFirstUse());
    EXPECT_TRUE(key.accepts(first.der));
    EXPECT_FALSE(key.accepts(second.der));
    EXPECT_EQ(key.refused(), second.key);
    // A refused certificate is noted on its own and must not replace the pinned key.
    EXPECT_EQ(key.pinned(), first.key);

    // The key is given in upper case and must still match the lower-case key taken from the
    // certificate.
    KsServerKey given(second.key.toUpper());
    EXPECT_FALSE(given.pinnedOnFirstUse());
    EXPECT_FALSE(given.accepts(first.der));
    EXPECT_EQ(given.refused(), first.key);
    EXPECT_TRUE(given.accepts(second.der));
}

TEST(KsServerKey, AnUnreadableCertificateIsRefusedWithoutBeingRemembered) {
    const QByteArray der = makeTestCertificate().der;
    KsServerKey key;
    // Forty bytes are too few to read a key from. This try must not use up the first-use chance,
    // so the whole certificate is still accepted afterwards.
    EXPECT_FALSE(key.accepts(der.left(40)));
    EXPECT_FALSE(key.pinned());
    EXPECT_FALSE(key.refused());
    EXPECT_TRUE(key.accepts(der));
}

} // namespace
