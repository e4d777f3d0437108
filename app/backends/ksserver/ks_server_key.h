#pragma once

#include "ks_core/base/error.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace app {

// Bytes that are not a certificate this app can walk: "cut short", "a length it can't read".
class KsDerFormatError : public ks::Error {
public:
    using ks::Error::Error;
};

// The key one connection to a KS Server trusts: the SHA-256 of the SubjectPublicKeyInfo of the
// server's certificate, as 64 lowercase hex digits. Made with a key, it accepts only that key;
// made without one, it pins the first certificate it sees and holds on to it.
class KsServerKey {
public:
    explicit KsServerKey(std::optional<QString> pinned = std::nullopt);

    // The key of an X.509 certificate given as DER. Throws KsDerFormatError.
    static QString keyOfCertificate(const QByteArray& der);

    // The check of every handshake. A certificate that cannot be read is refused without being
    // remembered as refused.
    bool accepts(const QByteArray& der);

    std::optional<QString> pinned() const { return pinned_; }
    // Whether the pinned key was taken from the first server reached rather than given.
    bool pinnedOnFirstUse() const { return pinnedOnFirstUse_; }
    // The key of the last certificate refused for not being the pinned one.
    std::optional<QString> refused() const { return refused_; }

private:
    std::optional<QString> pinned_;
    std::optional<QString> refused_;
    bool pinnedOnFirstUse_ = false;
};

namespace ksder {

// One DER element: its tag byte, where its content starts and where it ends.
struct Element {
    quint8 tag = 0;
    qsizetype contentStart = 0;
    qsizetype contentEnd = 0;
};

// Reads the element whose tag byte is at `at`. Throws KsDerFormatError.
Element read(const QByteArray& bytes, qsizetype at);

} // namespace ksder

} // namespace app
