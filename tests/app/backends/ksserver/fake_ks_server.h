#pragma once

// A KS Server for the tests: HTTPS on 127.0.0.1 with a certificate made at run time, and role B
// of the code exchange, written here with OpenSSL's curve arithmetic.

#include "app/backends/ksserver/ks_server_door.h"
#include "app/backends/ksserver/spake2.h"
#include "tests/support/test_certificates.h"
#include "tests/support/test_tls_server.h"

#include <QHash>
#include <QMap>
#include <QStringList>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>
#include <openssl/rand.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>

namespace kstest {

namespace spake2b {

struct Curve {
    EC_GROUP* group = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
    BN_CTX* context = BN_CTX_new();
    ~Curve() {
        EC_GROUP_free(group);
        BN_CTX_free(context);
    }
};

inline BIGNUM* number(const QByteArray& bytes) {
    return BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<int>(bytes.size()), nullptr);
}

inline EC_POINT* point(const Curve& curve, const QByteArray& bytes) {
    EC_POINT* made = EC_POINT_new(curve.group);
    if (EC_POINT_oct2point(curve.group, made, reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size(),
                           curve.context) != 1)
        throw std::runtime_error("role B: not a point");
    return made;
}

inline QByteArray encoded(const Curve& curve, const EC_POINT* value) {
    QByteArray bytes(65, '\0');
    EC_POINT_point2oct(curve.group, value, POINT_CONVERSION_UNCOMPRESSED, reinterpret_cast<unsigned char*>(bytes.data()),
                       65, curve.context);
    return bytes;
}

inline QByteArray item(const QByteArray& bytes) {
    QByteArray length(8, '\0');
    quint64 size = static_cast<quint64>(bytes.size());
    for (int i = 0; i < 8; ++i, size >>= 8) length[i] = static_cast<char>(size & 0xff);
    return length + bytes;
}

// Role B's answer to pA: pB = y·G + w·N and the keys of K = y·(pA − w·M).
struct Answer {
    QByteArray pB;
    QByteArray confirmA;
    QByteArray confirmB;
};

inline Answer answer(const QByteArray& w, const QByteArray& pA, const QByteArray& idA, const QByteArray& idB) {
    const Curve curve;
    const QByteArray m = QByteArray::fromHex("02886e2f97ace46e55ba9dd7242579f2993b64e16ef3dcab95afd497333d8fa12f");
    const QByteArray n = QByteArray::fromHex("03d8bbd6c639c62937b04d997f38c3770719c629d7014d49a24b4f98baa1292b49");
    QByteArray yBytes(32, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(yBytes.data()), 32);
    BIGNUM* y = number(yBytes);
    BIGNUM* wn = number(w);
    EC_POINT* mPoint = point(curve, m);
    EC_POINT* nPoint = point(curve, n);
    EC_POINT* shareA = point(curve, pA);
    EC_POINT* shareB = EC_POINT_new(curve.group);
    EC_POINT_mul(curve.group, shareB, y, nPoint, wn, curve.context); // y·G + w·N
    EC_POINT* wM = EC_POINT_new(curve.group);
    EC_POINT_mul(curve.group, wM, nullptr, mPoint, wn, curve.context);
    EC_POINT_invert(curve.group, wM, curve.context);
    EC_POINT* difference = EC_POINT_new(curve.group);
    EC_POINT_add(curve.group, difference, shareA, wM, curve.context);
    EC_POINT* k = EC_POINT_new(curve.group);
    EC_POINT_mul(curve.group, k, nullptr, difference, y, curve.context);
    Answer made;
    made.pB = encoded(curve, shareB);
    const QByteArray transcript = item(idA) + item(idB) + item(pA) + item(made.pB) + item(encoded(curve, k)) + item(w);
    const app::Spake2Keys keys(transcript, app::Spake2::codeExchangeContext());
    made.confirmA = keys.confirmA();
    made.confirmB = keys.confirmB();
    for (EC_POINT* each : {mPoint, nPoint, shareA, shareB, wM, difference, k}) EC_POINT_free(each);
    BN_free(y);
    BN_free(wn);
    return made;
}

} // namespace spake2b

// How the fake answers the exchange.
enum class FakeConfirm { right, flipped, short16 };

class FakeKsServer {
public:
    using Json = nlohmann::ordered_json;

    explicit FakeKsServer(const TestCertificate& certificate = makeTestCertificate())
        : certificate_(certificate), tls_(certificate) {
        capabilities = Json{{"apiVersions", {"v1"}}, {"serverId", certificate.key.toStdString()}, {"name", "Den"},
                            {"setUp", true}, {"features", {"accounts", "code-exchange", "code-check", "recovery"}}};
        tls_.route("GET", "/v1/capabilities", [this](const auto&) { return reply(capabilities); });
        tls_.route("GET", "/v1/rights-statement",
                   [](const auto&) { return reply(Json{{"version", 3}, {"text", "Be <b>kind</b>."}}); });
        tls_.route("POST", "/v1/sign-in", [this](const auto& request) { return signIn(request); });
        tls_.route("POST", "/v1/codes/exchange", [this](const auto& request) { return exchange(request); });
        tls_.route("POST", "/v1/codes/exchange/confirm", [this](const auto& request) { return confirm(request); });
        tls_.route("POST", "/v1/codes/check", [this](const auto& request) { return check(request); });
        for (const char* path : {"/v1/setup", "/v1/invites/accept", "/v1/password-reset"})
            tls_.route("POST", path, [this](const auto& request) { return withCode(request); });
        tls_.route("POST", "/v1/recovery",
                   [](const auto&) { return reply(Json{{"expiresAt", "2026-12-17T10:00:00Z"}}); });
    }

    QUrl address() const { return tls_.url(QStringLiteral("/")); }
    QString key() const { return certificate_.key; }
    TestTlsServer& tls() { return tls_; }
    QList<TestTlsServer::Request> requestsFor(const char* path) const {
        return tls_.requestsFor(QString::fromLatin1(path));
    }

    void setFeatures(const QStringList& features) {
        capabilities["features"] = Json::array();
        for (const QString& feature : features) capabilities["features"].push_back(feature.toStdString());
    }

    // The codes the server knows, as it compares them, with what a check says of each.
    QMap<QString, Json> codes;
    QString userName = QStringLiteral("ada");
    QString password = QStringLiteral("correct horse battery");
    QString token = QStringLiteral("tok-1f2e3d4c5b6a");
    Json capabilities;
    FakeConfirm confirmKind = FakeConfirm::right;
    // The next sign-in routes that carry a proof answer "code.proof-unknown".
    int forgetProofs = 0;

    Json me() const {
        return Json{{"user", {{"id", "u1"}, {"name", userName.toStdString()}, {"role", "owner"}}},
                    {"device", {{"id", "d7"}}}};
    }

private:
    static TestTlsServer::Reply reply(const Json& body, int status = 200) {
        return TestTlsServer::Reply::json(QByteArray::fromStdString(body.dump()), status);
    }
    static TestTlsServer::Reply refusal(int status, const char* code) {
        return reply(Json{{"code", code}, {"title", "Refused."}}, status);
    }
    static Json bodyOf(const TestTlsServer::Request& request) {
        return Json::parse(request.body.toStdString(), nullptr, false);
    }
    static QByteArray unb64(const Json& value) {
        return QByteArray::fromBase64(QByteArray::fromStdString(value.get<std::string>()), QByteArray::Base64UrlEncoding);
    }
    static std::string b64(const QByteArray& bytes) {
        return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
    }

    TestTlsServer::Reply signedIn() const { return reply(Json{{"token", token.toStdString()}, {"me", me()}}); }

    TestTlsServer::Reply signIn(const TestTlsServer::Request& request) {
        const Json body = bodyOf(request);
        if (body.value("userName", "") != userName.toStdString() || body.value("password", "") != password.toStdString())
            return refusal(401, "auth.wrong");
        return signedIn();
    }

    TestTlsServer::Reply exchange(const TestTlsServer::Request& request) {
        const Json body = bodyOf(request);
        const QString first = QString::fromStdString(body.value("code", ""));
        // An unknown code is answered all the same, for a code the client cannot know.
        QString code = QStringLiteral("UNKNOWNCODE");
        for (auto known = codes.constBegin(); known != codes.constEnd(); ++known)
            if (known.key().left(4) == first) code = known.key();
        const auto made = spake2b::answer(app::Spake2::wFrom(code), unb64(body["message"]), "Kestrand", key().toUtf8());
        QByteArray confirm = made.confirmB;
        if (confirmKind == FakeConfirm::flipped) confirm[5] = static_cast<char>(confirm[5] ^ 0x40);
        if (confirmKind == FakeConfirm::short16) confirm = confirm.left(16);
        const QString id = QStringLiteral("ex-%1").arg(++exchanges_);
        pendingExchanges_.insert(id, {code, made.confirmA});
        return reply(Json{{"message", b64(made.pB)}, {"confirm", b64(confirm)}, {"exchange", id.toStdString()}});
    }

    TestTlsServer::Reply confirm(const TestTlsServer::Request& request) {
        const Json body = bodyOf(request);
        const QString id = QString::fromStdString(body.value("exchange", ""));
        if (!pendingExchanges_.contains(id)) return refusal(403, "invite.wrong");
        const auto [code, confirmA] = pendingExchanges_.take(id);
        if (unb64(body["confirm"]) != confirmA || !codes.contains(code)) return refusal(403, "invite.wrong");
        const QString proof = QStringLiteral("proof-%1").arg(++proofCount_);
        proofs_.insert(proof, code);
        Json said = codes.value(code);
        said["proof"] = proof.toStdString();
        return reply(said);
    }

    TestTlsServer::Reply check(const TestTlsServer::Request& request) {
        const QString code = app::KsServerDoor::keptCode(QString::fromStdString(bodyOf(request).value("code", "")));
        if (!codes.contains(code)) return refusal(403, "invite.wrong");
        return reply(codes.value(code));
    }

    TestTlsServer::Reply withCode(const TestTlsServer::Request& request) {
        const Json body = bodyOf(request);
        if (body.contains("proof")) {
            const QString proof = QString::fromStdString(body.value("proof", ""));
            if (forgetProofs > 0) {
                --forgetProofs;
                proofs_.remove(proof);
                return refusal(409, "code.proof-unknown");
            }
            if (!proofs_.contains(proof)) return refusal(409, "code.proof-unknown");
            proofs_.remove(proof);
            return signedIn();
        }
        const QString code = app::KsServerDoor::keptCode(QString::fromStdString(body.value("code", "")));
        if (!codes.contains(code)) return refusal(403, capabilities.value("setUp", true) ? "invite.wrong" : "setup.code-wrong");
        return signedIn();
    }

    TestCertificate certificate_;
    TestTlsServer tls_;
    int exchanges_ = 0;
    int proofCount_ = 0;
    QHash<QString, std::pair<QString, QByteArray>> pendingExchanges_;
    QHash<QString, QString> proofs_;
};

} // namespace kstest
