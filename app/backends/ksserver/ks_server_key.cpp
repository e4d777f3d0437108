/*
 * Reduces a server's certificate to a hash of its public key and compares that with the pinned
 * one. The DER reader steps from element to element just far enough to find the key, without
 * checking signatures, names or dates. The first readable certificate may set the pin, and later
 * calls compare against it, so the order of calls matters.
 */
#include "app/backends/ksserver/ks_server_key.h"

#include <QCryptographicHash>

#include <utility>

namespace app {

namespace ksder {

Element read(const QByteArray& bytes, qsizetype at) {
    const auto byteAt = [&bytes](qsizetype index) { return static_cast<quint8>(bytes[index]); };
    if (at < 0 || bytes.size() - at < 2) throw KsDerFormatError(QStringLiteral("cut short"));
    Element element;
    element.tag = byteAt(at);
    const quint8 first = byteAt(at + 1);
    qsizetype length = 0;
    if (first < 0x80) {
        length = first;
        element.contentStart = at + 2;
    } else {
        // In the long form the low seven bits count the length bytes that follow, highest first:
        // 0x82 0x01 0x0A means two bytes, 1 * 256 + 10 = 266, with the content at `at` + 4. A
        // count of 0 would be the indefinite length, which DER forbids.
        const int count = first & 0x7f;
        if (count == 0 || count > 4 || at + 2 + count > bytes.size())
            throw KsDerFormatError(QStringLiteral("a length it can't read"));
        quint64 value = 0;
        for (int i = 0; i < count; ++i) value = (value << 8) | byteAt(at + 2 + i);
        length = static_cast<qsizetype>(value);
        element.contentStart = at + 2 + count;
    }
    if (length > bytes.size() - element.contentStart) throw KsDerFormatError(QStringLiteral("cut short"));
    element.contentEnd = element.contentStart + length;
    return element;
}

} // namespace ksder

KsServerKey::KsServerKey(std::optional<QString> pinned) : pinned_(std::move(pinned)) {
    // toHex() in keyOfCertificate gives lowercase digits and accepts() compares exactly, so a key
    // given in capitals would otherwise never match.
    if (pinned_) *pinned_ = pinned_->toLower();
}

QString KsServerKey::keyOfCertificate(const QByteArray& der) {
    const ksder::Element certificate = ksder::read(der, 0);
    const ksder::Element tbs = ksder::read(der, certificate.contentStart);
    ksder::Element element = ksder::read(der, tbs.contentStart);
    // A version 1 certificate has no explicit [0] version: its first element is the serial number.
    if (element.tag == 0xA0) element = ksder::read(der, element.contentEnd);
    // Signature algorithm, issuer, validity, subject, then the SubjectPublicKeyInfo.
    qsizetype start = element.contentEnd;
    for (int i = 0; i < 5; ++i) {
        start = element.contentEnd;
        element = ksder::read(der, start);
    }
    // Starts at the tag, not at contentStart, because the hash covers the element's own tag and
    // length bytes too.
    const QByteArray info = der.mid(start, element.contentEnd - start);
    return QString::fromLatin1(QCryptographicHash::hash(info, QCryptographicHash::Sha256).toHex());
}

bool KsServerKey::accepts(const QByteArray& der) {
    QString key;
    try {
        key = keyOfCertificate(der);
    } catch (const KsDerFormatError&) {
        return false;
    }
    if (!pinned_) {
        pinned_ = key;
        pinnedOnFirstUse_ = true;
        return true;
    }
    if (key == *pinned_) return true;
    refused_ = key;
    return false;
}

} // namespace app
