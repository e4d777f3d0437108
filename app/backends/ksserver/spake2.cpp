/*
 * Runs role A of a SPAKE2 exchange over P-256 on top of OpenSSL. A code becomes the scalar w, a
 * fresh secret x is drawn, and the constructor turns both into the share that message() hands out;
 * finish() then combines x and w with the other side's share and lays out the transcript from
 * which Spake2Keys derives its keys. The steps pass scalars on as 32-byte arrays, and each step
 * builds its own Curve. A failing library call ends in ks::Error, while a share that cannot be
 * used ends in Spake2FormatError.
 */
#include "app/backends/ksserver/spake2.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <memory>
#include <utility>

namespace app {

namespace {

// The clearing variant zeroes the number before its memory goes back, because a Bn here may hold
// w, x or a blinded scalar.
struct BnFree {
    void operator()(BIGNUM* value) const { BN_clear_free(value); }
};
struct BnCtxFree {
    void operator()(BN_CTX* value) const { BN_CTX_free(value); }
};
// Points are cleared as well: w·M, w·N and the shared point are all derived from secrets.
struct PointFree {
    void operator()(EC_POINT* value) const { EC_POINT_clear_free(value); }
};
struct GroupFree {
    void operator()(EC_GROUP* value) const { EC_GROUP_free(value); }
};
struct MacFree {
    void operator()(EVP_MAC* value) const { EVP_MAC_free(value); }
};
struct MacCtxFree {
    void operator()(EVP_MAC_CTX* value) const { EVP_MAC_CTX_free(value); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using Point = std::unique_ptr<EC_POINT, PointFree>;

// The width of a scalar and also of a coordinate, since the order and the prime of P-256 both have
// 256 bits.
constexpr int scalarBytes = 32;
// One form byte, then x and y of 32 bytes each: 1 + 32 + 32.
constexpr int pointBytes = 65;

// The compressed SEC1 forms of RFC 9382's P-256 constants M and N.
constexpr char mHex[] = "02886e2f97ace46e55ba9dd7242579f2993b64e16ef3dcab95afd497333d8fa12f";
constexpr char nHex[] = "03d8bbd6c639c62937b04d997f38c3770719c629d7014d49a24b4f98baa1292b49";

// Being noreturn, it lets checked() and the length tests go straight on with the good case.
[[noreturn]] void failCrypto() { throw ks::Error(QStringLiteral("The code exchange failed inside the crypto library.")); }

// Hands the pointer through, so that an allocation can be tested inside an initializer before a
// unique_ptr takes it over.
template <typename T>
T* checked(T* value) {
    if (!value) failCrypto();
    return value;
}

// Only 1 counts as success; 0 and negative results both throw. A call that reports in another way
// has to be translated first, as fixed() does.
void check(int result) {
    if (result != 1) failCrypto();
}

// The curve and a scratch context for one operation.
struct Curve {
    // Members are made in this order, and if a later allocation throws, the earlier ones are
    // released by their own deleters.
    std::unique_ptr<EC_GROUP, GroupFree> group{checked(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1))};
    std::unique_ptr<BN_CTX, BnCtxFree> context{checked(BN_CTX_new())};
    Bn order{checked(BN_new())};
    Bn prime{checked(BN_new())};
    Bn a{checked(BN_new())};
    Bn b{checked(BN_new())};

    // Multiplication and scalar drawing need the order n; prime, a and b are there for the curve
    // equation that decode() works out itself.
    Curve() {
        check(EC_GROUP_get_order(group.get(), order.get(), context.get()));
        check(EC_GROUP_get_curve(group.get(), prime.get(), a.get(), b.get(), context.get()));
    }

    Point newPoint() const { return Point(checked(EC_POINT_new(group.get()))); }

    // The compressed form holds only x and the parity of y, so the library recovers y here and
    // fails when no such point exists.
    Point constant(const char* hex) const {
        const QByteArray bytes = QByteArray::fromHex(hex);
        Point point = newPoint();
        check(EC_POINT_oct2point(group.get(), point.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                                 bytes.size(), context.get()));
        return point;
    }
};

// Reads big-endian bytes; an empty array gives zero. Leading zero bytes leave no trace in the
// number, which is why fixed() is needed on the way back.
Bn toBigInt(const QByteArray& bytes) {
    return Bn(checked(
        BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<int>(bytes.size()), nullptr)));
}

// Pads on the left to 32 bytes: the value 1 becomes 31 zero bytes and 01. A value too large for 32
// bytes fails instead of being cut, and the fixed width keeps the transcript the same on both
// sides.
QByteArray fixed(const BIGNUM* value) {
    QByteArray bytes(scalarBytes, '\0');
    check(BN_bn2binpad(value, reinterpret_cast<unsigned char*>(bytes.data()), scalarBytes) == scalarBytes ? 1 : 0);
    return bytes;
}

QByteArray encode(const Curve& curve, const EC_POINT* point) {
    QByteArray bytes(pointBytes, '\0');
    const size_t written =
        EC_POINT_point2oct(curve.group.get(), point, POINT_CONVERSION_UNCOMPRESSED,
                           reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), curve.context.get());
    // The point at infinity encodes as a single byte, so this test also refuses it.
    if (written != static_cast<size_t>(pointBytes)) failCrypto();
    return bytes;
}

// An uncompressed point on P-256, checked before any arithmetic touches it.
Point decode(const Curve& curve, const QByteArray& bytes) {
    // The length is tested first, so an empty array never has its first byte read.
    if (bytes.size() != pointBytes || static_cast<quint8>(bytes[0]) != 0x04)
        throw Spake2FormatError(QStringLiteral("not an uncompressed P-256 point"));
    const Bn x = toBigInt(bytes.mid(1, scalarBytes));
    const Bn y = toBigInt(bytes.mid(1 + scalarBytes, scalarBytes));
    const auto notOnCurve = [] { return Spake2FormatError(QStringLiteral("not a point on P-256")); };
    // Coordinates must already be reduced. Otherwise x and x + p would name one point with
    // different bytes, and it is the bytes as received that go into the transcript.
    if (BN_cmp(x.get(), curve.prime.get()) >= 0 || BN_cmp(y.get(), curve.prime.get()) >= 0) throw notOnCurve();
    BN_CTX* context = curve.context.get();
    const Bn left(checked(BN_new()));
    const Bn right(checked(BN_new()));
    const Bn term(checked(BN_new()));
    // Compares y² with x³ + ax + b, the right side worked out as (x² + a)·x + b, all modulo the
    // prime. P-256 has cofactor 1, so a point that passes is also in the group of order n and
    // needs no further subgroup test.
    check(BN_mod_sqr(left.get(), y.get(), curve.prime.get(), context));
    check(BN_mod_sqr(right.get(), x.get(), curve.prime.get(), context));
    check(BN_mod_add(right.get(), right.get(), curve.a.get(), curve.prime.get(), context));
    check(BN_mod_mul(right.get(), right.get(), x.get(), curve.prime.get(), context));
    check(BN_mod_add(right.get(), right.get(), curve.b.get(), curve.prime.get(), context));
    if (BN_cmp(left.get(), right.get()) != 0) throw notOnCurve();
    Point point = curve.newPoint();
    if (EC_POINT_set_affine_coordinates(curve.group.get(), point.get(), x.get(), y.get(), context) != 1)
        throw notOnCurve();
    return point;
}

// A random scalar of `bits` bits; the full width is drawn again until it lies in [1, n−1].
Bn scalar(const Curve& curve, const Spake2Random& random, int bits = 256) {
    // A narrower number is taken as drawn, zero included; mul() gives the right product for any r.
    if (bits != 256) return toBigInt(random(bits / 8));
    // Drawing again keeps the result uniform, where reducing modulo n would favour small values.
    // As n lies just under 2^256, about one draw in 2^32 is refused; the limit ends the loop for a
    // source that keeps giving the same unusable bytes.
    for (int draw = 0; draw < 128; ++draw) {
        Bn value = toBigInt(random(scalarBytes));
        if (!BN_is_zero(value.get()) && BN_cmp(value.get(), curve.order.get()) < 0) return value;
    }
    throw ks::Error(QStringLiteral("The random source gave no usable number."));
}

// k·P, computed as (k + r·n)·P with a fresh 64-bit r, so that the timing of the curve arithmetic
// does not follow the secret scalar.
Point mul(const Curve& curve, const EC_POINT* point, const BIGNUM* k, const Spake2Random& random) {
    const Bn r = scalar(curve, random, 64);
    const Bn blinded(checked(BN_new()));
    // n·P is the point at infinity, so adding r·n leaves the product as it was: with n = 7, k = 3
    // and r = 2 the factor is 17, and 17·P = 3·P. The sum must not be reduced modulo n, or the
    // blinding would be gone.
    check(BN_mul(blinded.get(), r.get(), curve.order.get(), curve.context.get()));
    check(BN_add(blinded.get(), blinded.get(), k));
    Point product = curve.newPoint();
    // The null argument leaves out the generator term, so only blinded·point is computed.
    check(EC_POINT_mul(curve.group.get(), product.get(), nullptr, point, blinded.get(), curve.context.get()));
    return product;
}

QByteArray sha256(const QByteArray& bytes) {
    QByteArray digest(32, '\0');
    unsigned int size = 0;
    check(EVP_Digest(bytes.constData(), bytes.size(), reinterpret_cast<unsigned char*>(digest.data()), &size,
                     EVP_sha256(), nullptr));
    return digest;
}

QByteArray sha512(const QByteArray& bytes) {
    QByteArray digest(64, '\0');
    unsigned int size = 0;
    check(EVP_Digest(bytes.constData(), bytes.size(), reinterpret_cast<unsigned char*>(digest.data()), &size,
                     EVP_sha512(), nullptr));
    return digest;
}

// The MAC is fetched by name and told its digest through a parameter list that must end with the
// end marker. The digest name sits in a local array because the parameter takes a non-const
// pointer and does not copy the text.
QByteArray hmacSha256(const QByteArray& key, const QByteArray& data) {
    const std::unique_ptr<EVP_MAC, MacFree> mac(checked(EVP_MAC_fetch(nullptr, "HMAC", nullptr)));
    const std::unique_ptr<EVP_MAC_CTX, MacCtxFree> context(checked(EVP_MAC_CTX_new(mac.get())));
    char digestName[] = "SHA256";
    const OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
                                     OSSL_PARAM_construct_end()};
    check(EVP_MAC_init(context.get(), reinterpret_cast<const unsigned char*>(key.constData()), key.size(), parameters));
    check(EVP_MAC_update(context.get(), reinterpret_cast<const unsigned char*>(data.constData()), data.size()));
    QByteArray out(32, '\0');
    size_t size = 0;
    check(EVP_MAC_final(context.get(), reinterpret_cast<unsigned char*>(out.data()), &size, out.size()));
    out.resize(static_cast<qsizetype>(size));
    return out;
}

// One transcript item: its length as 64-bit little-endian, then its bytes.
void appendItem(QByteArray& transcript, const QByteArray& item) {
    // The length marks where each item ends, so "ab" then "c" differs from "a" then "bc". A
    // 65-byte point starts with 41 and seven zero bytes; an empty item still adds eight zero
    // bytes.
    quint64 length = static_cast<quint64>(item.size());
    for (int i = 0; i < 8; ++i) {
        transcript.append(static_cast<char>(length & 0xff));
        length >>= 8;
    }
    transcript.append(item);
}

// Overwrites this copy of a secret; data() first gives it bytes of its own.
void wipe(QByteArray& secret) {
    // OPENSSL_cleanse is used because a plain memset on memory about to be freed may be optimized
    // away.
    if (!secret.isEmpty()) OPENSSL_cleanse(secret.data(), static_cast<size_t>(secret.size()));
}

} // namespace

// Throws when the generator fails, so the zero-filled buffer is never handed out as random.
Spake2Random systemRandom() {
    return [](int count) {
        QByteArray bytes(count, '\0');
        if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1)
            throw ks::Error(QStringLiteral("The system gave no random bytes."));
        return bytes;
    };
}

Spake2Keys::Spake2Keys(QByteArray transcript, const QByteArray& context) : transcript_(std::move(transcript)) {
    // The 32-byte hash is split: the first half is the key for the caller, the second half only
    // feeds the confirmation keys.
    const QByteArray hash = sha256(transcript_);
    ke_ = hash.left(16);
    const QByteArray ka = hash.mid(16, 16);
    const QByteArray prk = hmacSha256(QByteArray(32, '\0'), ka);
    // This is the expand step of HKDF. The two 16-byte keys fill exactly one 32-byte HMAC block,
    // so the counter byte 1 is the only one needed. Both sides must use the same context, or their
    // confirmation keys differ.
    const QByteArray t1 = hmacSha256(prk, QByteArrayLiteral("ConfirmationKeys") + context + '\x01');
    kcA_ = t1.left(16);
    kcB_ = t1.mid(16, 16);
}

Spake2Keys::~Spake2Keys() {
    wipe(ke_);
    wipe(kcA_);
    wipe(kcB_);
}

// Each direction has its own key over the whole transcript, so one side's confirmation cannot be
// sent back as the other's, and the values only match when both sides saw the same identities,
// shares and w.
QByteArray Spake2Keys::confirmA() const { return hmacSha256(kcA_, transcript_); }
QByteArray Spake2Keys::confirmB() const { return hmacSha256(kcB_, transcript_); }

// This text is hashed into w by wFrom(), so changing it changes the scalar of every code, and both
// sides have to change together.
QByteArray Spake2::codeExchangeContext() { return QByteArrayLiteral("KS Server code exchange v1"); }

QByteArray Spake2::wFrom(const QString& code) {
    const Curve curve;
    QByteArray bytes = codeExchangeContext();
    // The zero byte marks where the context ends and the code begins.
    bytes.append('\0');
    bytes.append(code.toUtf8());
    const Bn digest = toBigInt(sha512(bytes));
    const Bn w(checked(BN_new()));
    // Reducing 512 bits modulo a 256-bit order leaves no bias that matters, which a 256-bit digest
    // would not give as clearly.
    check(BN_nnmod(w.get(), digest.get(), curve.order.get(), curve.context.get()));
    wipe(bytes);
    return fixed(w.get());
}

// The scalar is drawn before `random` is moved into the new object. Each call draws a new x, so
// two exchanges with the same code send different shares.
Spake2 Spake2::a(QByteArray w, QByteArray context, QByteArray idA, QByteArray idB, Spake2Random random) {
    const Curve curve;
    const Bn x = scalar(curve, random);
    return Spake2(std::move(w), fixed(x.get()), std::move(context), std::move(idA), std::move(idB), std::move(random));
}

Spake2::Spake2(QByteArray w, QByteArray x, QByteArray context, QByteArray idA, QByteArray idB, Spake2Random random)
    : w_(std::move(w)), x_(std::move(x)), context_(std::move(context)), idA_(std::move(idA)), idB_(std::move(idB)),
      random_(std::move(random)) {
    // random_ has to be set by now, because mul() draws its blinding numbers from it.
    const Curve curve;
    const Bn wNumber = toBigInt(w_);
    const Bn xNumber = toBigInt(x_);
    const Point m = curve.constant(mHex);
    const Point wM = mul(curve, m.get(), wNumber.get(), random_);
    const Point xG = mul(curve, EC_GROUP_get0_generator(curve.group.get()), xNumber.get(), random_);
    const Point t = curve.newPoint();
    // The share is w·M + x·G: the random x·G hides the part that depends on the code.
    check(EC_POINT_add(curve.group.get(), t.get(), wM.get(), xG.get(), curve.context.get()));
    message_ = encode(curve, t.get());
}

Spake2::~Spake2() {
    wipe(w_);
    wipe(x_);
}

Spake2Keys Spake2::finish(const QByteArray& pB) const {
    const Curve curve;
    // The share is decoded first, so a malformed one throws before the secrets are used.
    const Point shareB = decode(curve, pB);
    const Bn w = toBigInt(w_);
    const Bn x = toBigInt(x_);
    const Point n = curve.constant(nHex);
    // The other side's share is w·N + y·G. Taking w·N away leaves y·G, and multiplying by x gives
    // xy·G, which both sides reach. A side with another w ends at a different point without any
    // error here; that shows only when the confirmations are compared.
    Point wN = mul(curve, n.get(), w.get(), random_);
    check(EC_POINT_invert(curve.group.get(), wN.get(), curve.context.get()));
    const Point difference = curve.newPoint();
    check(EC_POINT_add(curve.group.get(), difference.get(), shareB.get(), wN.get(), curve.context.get()));
    const Point k = mul(curve, difference.get(), x.get(), random_);
    // With x in [1, n−1] this happens when pB equals w·N. It is tested here so that it is told as
    // a bad share and not as a library failure from encode().
    if (EC_POINT_is_at_infinity(curve.group.get(), k.get()) == 1)
        throw Spake2FormatError(QStringLiteral("the exchange came to nothing"));
    QByteArray transcript;
    // Order and form are part of the protocol: both identities, A's share, B's share, the shared
    // point, then w. With empty identities that makes 6·8 + 3·65 + 32 = 275 bytes.
    appendItem(transcript, idA_);
    appendItem(transcript, idB_);
    appendItem(transcript, message_);
    appendItem(transcript, pB);
    appendItem(transcript, encode(curve, k.get()));
    appendItem(transcript, fixed(w.get()));
    return Spake2Keys(std::move(transcript), context_);
}

} // namespace app
