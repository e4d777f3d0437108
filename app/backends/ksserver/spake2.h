#pragma once

#include "ks_core/base/error.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace app {

// Secure random bytes: `count` uniform bytes on each call. Tests give their own.
using Spake2Random = std::function<QByteArray(int count)>;
Spake2Random systemRandom();

// Bytes that are not what the exchange expects: "not an uncompressed P-256 point", "not a point on
// P-256", "the exchange came to nothing".
class Spake2FormatError : public ks::Error {
public:
    using ks::Error::Error;
};

// The keys of a finished exchange (RFC 9382, P-256, SHA-256, HKDF-SHA-256, HMAC-SHA-256).
class Spake2Keys {
public:
    Spake2Keys(QByteArray transcript, const QByteArray& context);
    ~Spake2Keys();
    Spake2Keys(const Spake2Keys&) = default;
    Spake2Keys& operator=(const Spake2Keys&) = default;

    const QByteArray& transcript() const { return transcript_; }
    const QByteArray& ke() const { return ke_; }
    const QByteArray& kcA() const { return kcA_; }
    const QByteArray& kcB() const { return kcB_; }

    // What A sends to prove the key, and what B must have sent: 32 bytes each.
    QByteArray confirmA() const;
    QByteArray confirmB() const;

private:
    QByteArray transcript_;
    QByteArray ke_;
    QByteArray kcA_;
    QByteArray kcB_;
};

// Role A of one SPAKE2 exchange over P-256. Scalars are 32 bytes, big-endian.
class Spake2 {
public:
    // The password scalar of a code: SHA-512 of the context text, a zero byte and the code, mod n.
    static QByteArray wFrom(const QString& code);
    // Starts an exchange with a fresh secret scalar drawn from `random`.
    static Spake2 a(QByteArray w, QByteArray context, QByteArray idA, QByteArray idB,
                    Spake2Random random = systemRandom());

    ~Spake2();
    Spake2(Spake2&&) = default;
    Spake2& operator=(Spake2&&) = default;

    // pA: the uncompressed encoding of w·M + x·G, 65 bytes.
    const QByteArray& message() const { return message_; }

    // The keys, from the server's share pB. Throws Spake2FormatError.
    Spake2Keys finish(const QByteArray& pB) const;

    // The exchange's text of the associated data, "KS Server code exchange v1".
    static QByteArray codeExchangeContext();

private:
    Spake2(QByteArray w, QByteArray x, QByteArray context, QByteArray idA, QByteArray idB, Spake2Random random);

    QByteArray w_;
    QByteArray x_;
    QByteArray context_;
    QByteArray idA_;
    QByteArray idB_;
    Spake2Random random_;
    QByteArray message_;
};

} // namespace app
