#pragma once

#include "app/backends/ksserver/ks_account_records.h"
#include "app/backends/ksserver/ks_http_client.h"
#include "app/backends/ksserver/ks_server_facts.h"
#include "app/backends/ksserver/ks_server_key.h"
#include "app/backends/ksserver/spake2.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace app {

// A token and the account it signs in.
struct KsSignedIn {
    QString token;
    KsMe me;
};

// The part of the KS Server API used before the app holds a token: capabilities, sign-in, setup,
// invites, password resets, code checks, recovery and the rights statement. Codes are proved by
// the SPAKE2 exchange where the server offers it, so that they are never sent whole.
//
// A door made without a key trusts the first server it reaches. Before it sends a password, or a
// code in the clear, to such a server it asks the caller to confirm that server's key: the caller
// shows the key to the user and answers yes or no.
class KsServerDoor {
public:
    // Answers whether the user trusts the server whose key this is.
    using KeyConfirmation = std::function<QCoro::Task<bool>(QString key)>;

    // `client`: a client to use instead of a pinned client of the door's own (the backend's
    // signed-in client; it stays its owner's). `key`: the key to pin, or none.
    explicit KsServerDoor(QUrl address, KsHttpClient* client = nullptr, std::optional<QString> key = std::nullopt);
    ~KsServerDoor();
    KsServerDoor(const KsServerDoor&) = delete;
    KsServerDoor& operator=(const KsServerDoor&) = delete;

    void setKeyConfirmation(KeyConfirmation confirmation) { confirmation_ = std::move(confirmation); }
    void setRandom(Spake2Random random) { random_ = std::move(random); }
    // The longest a request may go without any bytes moving.
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }

    QCoro::Task<KsServerFacts> facts();
    QCoro::Task<KsRights> rights();
    QCoro::Task<KsSignedIn> signIn(QString userName, QString password);
    // Signs in with a pairing link's secret.
    QCoro::Task<KsSignedIn> pair(QString secret);
    QCoro::Task<KsSignedIn> setUp(QString code, QString userName, QString password);
    QCoro::Task<KsSignedIn> accept(QString code, QString userName, QString password, bool historyHidden,
                                   qint64 rightsAgreed);
    QCoro::Task<KsSignedIn> resetPassword(QString code, QString password, bool signOutOthers);
    QCoro::Task<KsCodeFor> checkCode(QString code);
    QCoro::Task<std::optional<QDateTime>> askRecovery();
    // Closes the door's own client; a client given from outside is left to its owner.
    void close();

    QUrl address() const { return address_; }
    // The key this door trusts: the one it was given, or the first server's.
    std::optional<QString> key() const { return key_->pinned(); }
    std::optional<KsServerFacts> knownFacts() const { return facts_; }

    // A code as the server compares it: upper-cased, without blanks and dashes.
    static QString keptCode(const QString& code);

private:
    struct Proof {
        QString proof;
        nlohmann::ordered_json said;
    };

    QUrl uri(const QString& path) const;
    QCoro::Task<std::optional<nlohmann::ordered_json>> send(QByteArray method, QString path,
                                                            std::optional<nlohmann::ordered_json> body);
    QCoro::Task<KsSignedIn> signedIn(QString path, nlohmann::ordered_json body);
    QCoro::Task<KsSignedIn> signedWith(QString code, QString path, nlohmann::ordered_json extra);
    QCoro::Task<std::optional<Proof>> prove(QString code);
    QCoro::Task<void> ensureKeyTrusted();

    QUrl address_;
    std::shared_ptr<KsServerKey> key_;
    std::unique_ptr<KsHttpClient> ownClient_;
    KsHttpClient* http_;
    std::optional<KsServerFacts> facts_;
    QHash<QString, Proof> proofs_;
    nlohmann::ordered_json device_;
    KeyConfirmation confirmation_;
    Spake2Random random_ = systemRandom();
    bool keyConfirmed_ = false;
    int timeoutMs_ = 30'000;
};

} // namespace app
