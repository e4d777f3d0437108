/*
 * Answers the client's requests over TLS from public fields that a test sets before or between
 * requests. A code is proved in two steps: exchange() computes role B's share and remembers the
 * confirmation it expects, then confirm() checks it and hands out a one-time proof. withCode()
 * accepts that proof, or the code itself, and signs the account in. The resulting token opens the
 * library routes, which exist only once serveLibrary() has run over a library that is already
 * filled. File downloads take the same token from the query instead of the header.
 */
#pragma once

// A KS Server for the tests: HTTPS on 127.0.0.1 with a certificate made at run time, and role B
// of the code exchange, written here with OpenSSL's curve arithmetic.

#include "app/backends/ksserver/ks_server_door.h"
#include "app/backends/ksserver/spake2.h"
#include "tests/support/test_certificates.h"
#include "tests/support/test_tls_server.h"

#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/track.h"

#include <QHash>
#include <QMap>
#include <QStringList>
#include <QUrlQuery>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>
#include <openssl/rand.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>

namespace kstest {

namespace spake2b {

// Owns both OpenSSL handles and frees them at the end of its scope. Pass it by reference, because
// a copy would free the same handles again.
struct Curve {
    EC_GROUP* group = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
    BN_CTX* context = BN_CTX_new();
    ~Curve() {
        EC_GROUP_free(group);
        BN_CTX_free(context);
    }
};

// Reads the bytes as an unsigned big-endian number. The null last argument makes OpenSSL allocate
// the result, which the caller releases with BN_free.
inline BIGNUM* number(const QByteArray& bytes) {
    return BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<int>(bytes.size()), nullptr);
}

// Takes compressed and uncompressed encodings alike. OpenSSL refuses bytes that do not give a
// point on the curve, which ends in the exception here; otherwise the caller frees the point.
inline EC_POINT* point(const Curve& curve, const QByteArray& bytes) {
    EC_POINT* made = EC_POINT_new(curve.group);
    if (EC_POINT_oct2point(curve.group, made, reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size(),
                           curve.context) != 1)
        throw std::runtime_error("role B: not a point");
    return made;
}

inline QByteArray encoded(const Curve& curve, const EC_POINT* value) {
    // An uncompressed point on this curve takes 1 prefix byte and two coordinates of 32 bytes, 65
    // in all. The buffer needs its full size beforehand, as OpenSSL writes straight into it.
    QByteArray bytes(65, '\0');
    EC_POINT_point2oct(curve.group, value, POINT_CONVERSION_UNCOMPRESSED, reinterpret_cast<unsigned char*>(bytes.data()),
                       65, curve.context);
    return bytes;
}

// Puts the length in front as eight bytes, lowest byte first: 300 bytes start with 2c 01 and six
// zero bytes. With the lengths included, "ab" + "c" and "a" + "bc" give different transcripts.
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

// Does role B's whole turn in one call and keeps no state, so the caller must store confirmA to
// check the client's reply later. The curve arithmetic is done here, while the keys come from the
// app's own Spake2Keys.
inline Answer answer(const QByteArray& w, const QByteArray& pA, const QByteArray& idA, const QByteArray& idB) {
    const Curve curve;
    const QByteArray m = QByteArray::fromHex("02886e2f97ace46e55ba9dd7242579f2993b64e16ef3dcab95afd497333d8fa12f");
    const QByteArray n = QByteArray::fromHex("03d8bbd6c639c62937b04d997f38c3770719c629d7014d49a24b4f98baa1292b49");
    QByteArray yBytes(32, '\0');
    // A fresh y for each call makes pB and both confirmations differ from run to run, even for the
    // same code, so a test cannot compare them with fixed bytes.
    RAND_bytes(reinterpret_cast<unsigned char*>(yBytes.data()), 32);
    BIGNUM* y = number(yBytes);
    BIGNUM* wn = number(w);
    EC_POINT* mPoint = point(curve, m);
    EC_POINT* nPoint = point(curve, n);
    EC_POINT* shareA = point(curve, pA);
    EC_POINT* shareB = EC_POINT_new(curve.group);
    // EC_POINT_mul adds the generator times its third argument to the given point times its fifth,
    // so one call yields the whole share.
    EC_POINT_mul(curve.group, shareB, y, nPoint, wn, curve.context); // y·G + w·N
    EC_POINT* wM = EC_POINT_new(curve.group);
    // A null third argument leaves the generator out, which gives w·M alone.
    EC_POINT_mul(curve.group, wM, nullptr, mPoint, wn, curve.context);
    // The subtraction is done by inverting w·M and adding it. If the client built pA as x·G + w·M
    // with the same w, x·G is left and k becomes x·y·G, which the client can reach from its side.
    // With another w the term does not cancel, and the confirmations do not match.
    EC_POINT_invert(curve.group, wM, curve.context);
    EC_POINT* difference = EC_POINT_new(curve.group);
    EC_POINT_add(curve.group, difference, shareA, wM, curve.context);
    EC_POINT* k = EC_POINT_new(curve.group);
    EC_POINT_mul(curve.group, k, nullptr, difference, y, curve.context);
    Answer made;
    made.pB = encoded(curve, shareB);
    // Both ends must feed the same items in the same order, or their keys differ. pA goes in as
    // the bytes that arrived, not encoded again.
    const QByteArray transcript = item(idA) + item(idB) + item(pA) + item(made.pB) + item(encoded(curve, k)) + item(w);
    const app::Spake2Keys keys(transcript, app::Spake2::codeExchangeContext());
    made.confirmA = keys.confirmA();
    made.confirmB = keys.confirmB();
    // These are plain OpenSSL pointers that nothing else releases. The group and the context go
    // later, when curve leaves its scope.
    for (EC_POINT* each : {mPoint, nPoint, shareA, shareB, wM, difference, k}) EC_POINT_free(each);
    BN_free(y);
    BN_free(wn);
    return made;
}

} // namespace spake2b

// How the fake answers the exchange.
enum class FakeConfirm { right, flipped, short16 };

// Handlers capture this object's address and read its fields when a request arrives, so a changed
// field shows in the next answer. For the same reason the object must not be moved while it
// serves.
class FakeKsServer {
public:
    using Json = nlohmann::ordered_json;

    explicit FakeKsServer(const TestCertificate& certificate = makeTestCertificate())
        : certificate_(certificate), tls_(certificate) {
        // The server's id is the certificate's key, the same string that exchange() uses as role
        // B's identity.
        capabilities = Json{{"apiVersions", {"v1"}}, {"serverId", certificate.key.toStdString()}, {"name", "Den"},
                            {"setUp", true}, {"features", {"accounts", "code-exchange", "code-check", "recovery"}}};
        tls_.route("GET", "/v1/capabilities", [this](const auto&) { return reply(capabilities); });
        tls_.route("GET", "/v1/rights-statement",
                   [](const auto&) { return reply(Json{{"version", 3}, {"text", "Be <b>kind</b>."}}); });
        tls_.route("POST", "/v1/sign-in", [this](const auto& request) { return signIn(request); });
        tls_.route("POST", "/v1/codes/exchange", [this](const auto& request) { return exchange(request); });
        tls_.route("POST", "/v1/codes/exchange/confirm", [this](const auto& request) { return confirm(request); });
        tls_.route("POST", "/v1/codes/check", [this](const auto& request) { return check(request); });
        // The three routes differ only in their path: each takes a proof or a code and answers
        // with a sign-in.
        for (const char* path : {"/v1/setup", "/v1/invites/accept", "/v1/password-reset"})
            tls_.route("POST", path, [this](const auto& request) { return withCode(request); });
        tls_.route("POST", "/v1/recovery",
                   [](const auto&) { return reply(Json{{"expiresAt", "2026-12-17T10:00:00Z"}}); });
    }

    QUrl address() const { return tls_.url(QStringLiteral("/")); }
    QString key() const { return certificate_.key; }
    // Handed out writable so that other helpers can add their own routes to the same server.
    TestTlsServer& tls() { return tls_; }
    QList<TestTlsServer::Request> requestsFor(const char* path) const {
        return tls_.requestsFor(QString::fromLatin1(path));
    }

    // Serves `bytes` as the file of the track, for GET and HEAD with the token in the query, with
    // byte ranges as a real server answers them.
    void serveFile(const QString& trackId, QByteArray bytes) {
        const QString path = QStringLiteral("/v1/tracks/%1/file").arg(trackId);
        // The handler holds its own QByteArray, so the caller's copy may go away. Both methods
        // share one handler and therefore give the same status and headers.
        const auto handler = [this, bytes](const TestTlsServer::Request& request) { return fileReply(request, bytes); };
        tls_.route("GET", path, handler);
        tls_.route("HEAD", path, handler);
    }

    // The signed-in part of the API over the library below: the account, libraries, paged tracks,
    // albums and artists, search, tag edits, file deletion, lyrics files and scans. Every route
    // asks for the current token; add the library before calling this.
    void serveLibrary() {
        // The inner function runs only after the token has matched, so a request with a wrong
        // token neither reads nor changes the library's state.
        tls_.route("GET", "/v1/me", [this](const auto& request) { return signedInOnly(request, [this] { return reply(me()); }); });
        tls_.route("DELETE", "/v1/devices/d7", [this](const auto& request) {
            return signedInOnly(request, [] { return TestTlsServer::Reply{204, {}, "application/json", {}}; });
        });
        tls_.route("GET", "/v1/libraries", [this](const auto& request) {
            return signedInOnly(request, [this] {
                TestTlsServer::Reply answer = reply(Json{{"items", libraries}});
                // The request that triggers the renewal is still checked against the old token.
                // With token A and renewTo B, this request passes with A and its answer carries B
                // in the header; from the next one on, A gets a 401. The reset keeps the renewal
                // to a single answer.
                if (renewTo) {
                    answer.headers.append({"ks-token", renewTo->toUtf8()});
                    token = *renewTo;
                    renewTo.reset();
                }
                return answer;
            });
        });
        tls_.route("GET", "/v1/tracks", [this](const auto& request) {
            return signedInOnly(request, [this, request] { return tracksPage(request); });
        });
        tls_.route("GET", "/v1/albums", [this](const auto& request) {
            return signedInOnly(request, [this, request] { return page(request, albumJson, "albums"); });
        });
        tls_.route("GET", "/v1/artists", [this](const auto& request) {
            return signedInOnly(request, [this, request] { return page(request, artistJson, "artists"); });
        });
        tls_.route("GET", "/v1/search", [this](const auto& request) {
            return signedInOnly(request, [this] { return reply(searchAnswer); });
        });
        tls_.route("POST", "/v1/tags", [this](const auto& request) {
            return signedInOnly(request, [this, request] {
                const Json edits = bodyOf(request)["edits"];
                Json failed = Json::array();
                // The edits are not applied to trackJson. An edit counts as done unless its track
                // is in tagFailures, so an empty "failed" list means that all went through.
                for (const Json& edit : edits) {
                    const QString id = QString::fromStdString(edit["track"].get<std::string>());
                    if (tagFailures.contains(id)) failed.push_back(Json{{"track", id.toStdString()}, {"code", tagFailures[id].toStdString()}});
                }
                return reply(Json{{"failed", failed}});
            });
        });
        // Each track gets routes for its own id, made from the list as it stands now. Tracks added
        // later have none until this runs again. The handlers copy the id and do not depend on
        // trackJson afterwards.
        for (const Json& track : trackJson) {
            const QString id = QString::fromStdString(track["id"].get<std::string>());
            const QString file = QStringLiteral("/v1/tracks/%1/file").arg(id);
            tls_.route("DELETE", file, [this, id](const auto& request) {
                return signedInOnly(request, [this, id] {
                    // A refused file is not recorded as deleted. A deleted one goes into
                    // deletedFiles only: its track stays in trackJson and is still listed.
                    if (refusedFiles.contains(id)) return refusal(409, "file.in-use");
                    deletedFiles.insert(id);
                    return TestTlsServer::Reply{204, {}, "application/json", {}};
                });
            });
            tls_.route("POST", file + QStringLiteral("/restore"), [this, id](const auto& request) {
                return signedInOnly(request, [this, id] {
                    // remove() returns false when the id was not there, so a restore works once
                    // per deletion and a second one gets the 409.
                    if (!deletedFiles.remove(id)) return refusal(409, "deleted.missing");
                    return TestTlsServer::Reply{204, {}, "application/json", {}};
                });
            });
            tls_.route("PUT", QStringLiteral("/v1/tracks/%1/srt").arg(id), [this, id](const auto& request) {
                return signedInOnly(request, [this, id, request] {
                    // The first upload for t1 is stored as t1.srt and answered with 201. The next
                    // gets a 409 that names the existing file, and a test can get that at once by
                    // filling srtFiles beforehand.
                    if (srtFiles.contains(id)) return reply(Json{{"code", "srt.exists"}, {"detail", srtFiles[id].toStdString()}}, 409);
                    srtFiles.insert(id, id + QStringLiteral(".srt"));
                    return reply(Json{{"name", (id + QStringLiteral(".srt")).toStdString()}}, 201);
                });
            });
        }
        for (const Json& library : libraries) {
            tls_.route("POST", QStringLiteral("/v1/libraries/%1/scan").arg(QString::fromStdString(library["id"].get<std::string>())),
                       [this](const auto& request) {
                           // A scan is only acknowledged with 202 and an empty body; the library
                           // does not change.
                           return signedInOnly(request, [] { return TestTlsServer::Reply{202, {}, "application/json", {}}; });
                       });
        }
    }

    // `count` tracks in library "lib1", ids "t1"... with an album per ten tracks and an artist per album.
    void makeLibrary(int count) {
        libraries = Json::array({Json{{"id", "lib1"}, {"name", "Music"}, {"trackCount", count}}});
        const ks::Library library{QStringLiteral("lib1"), QStringLiteral("Music")};
        // Cleared first, so a second call replaces the library instead of adding to it. A count of
        // 0 leaves the lists empty but still lists the library.
        trackJson.clear();
        albumJson.clear();
        artistJson.clear();
        trackJson.reserve(count);
        for (int i = 1; i <= count; ++i) {
            // Integer division groups the tracks by ten: tracks 1 to 10 give album 1, and track 11
            // gives album 2. With a count of 25 there are three albums, the last with five tracks.
            const int albumNumber = (i - 1) / 10 + 1;
            ks::Track track;
            track.id = QStringLiteral("t%1").arg(i);
            track.title = QStringLiteral("Song %1").arg(i);
            track.sortTitle = track.title;
            track.artistName = QStringLiteral("Artist %1").arg(albumNumber);
            track.albumTitle = QStringLiteral("Album %1").arg(albumNumber);
            track.albumId = QStringLiteral("al%1").arg(albumNumber);
            track.albumArtist = track.artistName;
            track.mediaKey = track.id;
            track.file = QStringLiteral("Album %1/%2.flac").arg(albumNumber).arg(i);
            track.library = library;
            // The position starts again at 1 on each album: track 20 has index 10, track 21 has
            // index 1.
            track.index = (i - 1) % 10 + 1;
            trackJson.push_back(track.toJson());
            // True only for the first track of each ten, so each album and its artist are added
            // once, even when the last album is not full.
            if ((i - 1) % 10 == 0) {
                ks::Album album;
                album.id = *track.albumId;
                album.title = track.albumTitle;
                album.library = library;
                albumJson.push_back(album.toJson());
                ks::Artist artist;
                // The artist carries the same number as the album, al3 and ar3. tracksPage()
                // relies on this to find an artist's tracks.
                artist.id = QStringLiteral("ar%1").arg(albumNumber);
                artist.name = track.artistName;
                artist.sortName = artist.name;
                artist.library = library;
                artistJson.push_back(artist.toJson());
            }
        }
    }

    void setFeatures(const QStringList& features) {
        // Replaces the whole list, so features left out of the argument are no longer announced.
        capabilities["features"] = Json::array();
        for (const QString& feature : features) capabilities["features"].push_back(feature.toStdString());
    }

    Json libraries = Json::array();
    std::vector<Json> trackJson;
    std::vector<Json> albumJson;
    std::vector<Json> artistJson;
    Json searchAnswer = Json{{"artists", Json::array()}, {"albums", Json::array()}, {"tracks", Json::array()}};
    // The next libraries answer hands out this token, which replaces the old one at once.
    std::optional<QString> renewTo;
    QHash<QString, QString> tagFailures; // track id → the code its edit fails with
    QSet<QString> refusedFiles;          // files the server will not delete
    // Filled by the DELETE route and emptied by restore; a test can read it to see what was
    // removed.
    QSet<QString> deletedFiles;
    QHash<QString, QString> srtFiles;
    QString role = QStringLiteral("owner");
    std::optional<Json> access; // the account's access, when the account carries one

    // The codes the server knows, as it compares them, with what a check says of each.
    QMap<QString, Json> codes;
    QString userName = QStringLiteral("ada");
    QString password = QStringLiteral("correct horse battery");
    // The only token accepted at any moment. Setting another one makes requests that still carry
    // the old one fail with 401.
    QString token = QStringLiteral("tok-1f2e3d4c5b6a");
    Json capabilities;
    FakeConfirm confirmKind = FakeConfirm::right;
    // The next sign-in routes that carry a proof answer "code.proof-unknown".
    int forgetProofs = 0;

    Json me() const {
        Json made{{"user", {{"id", "u1"}, {"name", userName.toStdString()}, {"role", role.toStdString()}}},
                  {"device", {{"id", "d7"}}}};
        // The key is left out when no access is set, so a client sees a missing field and not a
        // null.
        if (access) made["access"] = *access;
        return made;
    }

private:
    static TestTlsServer::Reply reply(const Json& body, int status = 200) {
        return TestTlsServer::Reply::json(QByteArray::fromStdString(body.dump()), status);
    }
    static TestTlsServer::Reply refusal(int status, const char* code) {
        return reply(Json{{"code", code}, {"title", "Refused."}}, status);
    }
    // With exceptions off, an empty or malformed body gives a discarded value here instead of
    // throwing.
    static Json bodyOf(const TestTlsServer::Request& request) {
        return Json::parse(request.body.toStdString(), nullptr, false);
    }
    static QByteArray unb64(const Json& value) {
        return QByteArray::fromBase64(QByteArray::fromStdString(value.get<std::string>()), QByteArray::Base64UrlEncoding);
    }
    // Uses the URL alphabet without padding: the 65 bytes of pB become 87 characters.
    static std::string b64(const QByteArray& bytes) {
        return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
    }

    // The header has to equal "Bearer " plus the current token exactly. The answer is passed as a
    // function so that its side effects happen only after this check.
    template <typename Answer>
    TestTlsServer::Reply signedInOnly(const TestTlsServer::Request& request, Answer answer) {
        if (request.header("authorization") != "Bearer " + token.toUtf8()) return refusal(401, "auth.token");
        return answer();
    }

    // A missing parameter and an empty one both come back as an empty string, so callers treat
    // them alike.
    static QString queryValue(const TestTlsServer::Request& request, const char* name) {
        return QUrlQuery(request.query).queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
    }

    // One page of `items` from the "cursor" (an offset) on, "limit" long.
    static TestTlsServer::Reply page(const TestTlsServer::Request& request, const std::vector<Json>& items, const char*) {
        // Without a cursor the empty text converts to 0, the first item. With 25 items and a limit
        // of 10, cursor 10 gives items 10 to 19 and next "20"; cursor 20 gives the last five and a
        // null next. A list that ends exactly at the limit also gets null, so no empty page
        // follows.
        const qsizetype from = queryValue(request, "cursor").toLongLong();
        const qsizetype limit = queryValue(request, "limit").isEmpty() ? 1000 : queryValue(request, "limit").toLongLong();
        Json list = Json::array();
        for (qsizetype i = from; i < qMin<qsizetype>(from + limit, static_cast<qsizetype>(items.size())); ++i)
            list.push_back(items[i]);
        Json answer{{"items", std::move(list)}};
        if (from + limit < static_cast<qsizetype>(items.size())) answer["next"] = std::to_string(from + limit);
        else answer["next"] = nullptr;
        return reply(answer);
    }

    TestTlsServer::Reply tracksPage(const TestTlsServer::Request& request) const {
        // A request by ids is answered in one piece, without "next". The tracks come in library
        // order, not in the order asked, and unknown ids are left out.
        const QString ids = queryValue(request, "ids");
        if (!ids.isEmpty()) {
            Json list = Json::array();
            const QStringList asked = ids.split(u',');
            for (const Json& track : trackJson)
                if (asked.contains(QString::fromStdString(track["id"].get<std::string>()))) list.push_back(track);
            return reply(Json{{"items", list}});
        }
        const QString artist = queryValue(request, "artist");
        if (!artist.isEmpty()) {
            // Tracks hold no artist id, so it is worked out from the album's: al3 without its
            // first two characters is 3, which gives ar3. Filtering before paging makes the cursor
            // count within this artist's tracks.
            std::vector<Json> own;
            for (const Json& track : trackJson)
                if (QStringLiteral("ar") + QString::fromStdString(track["albumId"].get<std::string>()).mid(2) == artist)
                    own.push_back(track);
            return page(request, own, "tracks");
        }
        return page(request, trackJson, "tracks");
    }

    TestTlsServer::Reply fileReply(const TestTlsServer::Request& request, const QByteArray& bytes) const {
        // Compares whole query pairs as they were sent, without decoding, so a token with
        // characters that need escaping would not match its escaped form.
        if (!request.query.split(QLatin1Char('&')).contains(QStringLiteral("token=") + token))
            return refusal(401, "auth.token");
        TestTlsServer::Reply reply;
        reply.contentType = "audio/flac";
        reply.headers = {{"Accept-Ranges", "bytes"}, {"ETag", "\"f1\""}};
        const QByteArray range = request.header("range");
        // Without a byte range the whole file is sent and the status is left at its default.
        if (!range.startsWith("bytes=")) {
            reply.body = bytes;
            return reply;
        }
        const QList<QByteArray> ends = range.mid(6).split('-');
        const qint64 first = ends.value(0).toLongLong();
        // An open or too large end is cut to the last byte. For 1000 bytes, "bytes=900-" and
        // "bytes=900-5000" both end at 999 and give 100 bytes.
        const qint64 last = ends.value(1).isEmpty() ? bytes.size() - 1 : qMin<qint64>(ends[1].toLongLong(), bytes.size() - 1);
        if (first >= bytes.size() || last < first) {
            reply.status = 416;
            reply.headers.append({"Content-Range", "bytes */" + QByteArray::number(bytes.size())});
            return reply;
        }
        reply.status = 206;
        // Both ends are inclusive, hence the + 1: 100 to 199 is 100 bytes.
        reply.body = bytes.mid(first, last - first + 1);
        reply.headers.append({"Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' +
                                                   QByteArray::number(bytes.size())});
        return reply;
    }

    TestTlsServer::Reply signedIn() const { return reply(Json{{"token", token.toStdString()}, {"me", me()}}); }

    TestTlsServer::Reply signIn(const TestTlsServer::Request& request) {
        const Json body = bodyOf(request);
        // A missing field counts as empty text, and a wrong name gets the same answer as a wrong
        // password.
        if (body.value("userName", "") != userName.toStdString() || body.value("password", "") != password.toStdString())
            return refusal(401, "auth.wrong");
        return signedIn();
    }

    TestTlsServer::Reply exchange(const TestTlsServer::Request& request) {
        const Json body = bodyOf(request);
        // The client names only the first four characters of its code. The rest must come out
        // through the confirmations.
        const QString first = QString::fromStdString(body.value("code", ""));
        // An unknown code is answered all the same, for a code the client cannot know.
        QString code = QStringLiteral("UNKNOWNCODE");
        // The loop does not stop at a match, so of two codes that begin alike the later one in key
        // order is used.
        for (auto known = codes.constBegin(); known != codes.constEnd(); ++known)
            if (known.key().left(4) == first) code = known.key();
        const auto made = spake2b::answer(app::Spake2::wFrom(code), unb64(body["message"]), "Kestrand", key().toUtf8());
        QByteArray confirm = made.confirmB;
        // One changed bit keeps the length right but the value wrong, whereas short16 cuts the
        // length. Only the copy being sent is altered; the confirmation expected from the client
        // stays right.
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
        // take() removes the entry, so each exchange allows one attempt, right or wrong. The check
        // before it matters because take() returns an empty pair for an unknown id.
        const auto [code, confirmA] = pendingExchanges_.take(id);
        // The second condition catches the code that stands in for an unknown one: even a matching
        // confirmation earns no proof for it.
        if (unb64(body["confirm"]) != confirmA || !codes.contains(code)) return refusal(403, "invite.wrong");
        const QString proof = QStringLiteral("proof-%1").arg(++proofCount_);
        proofs_.insert(proof, code);
        // A copy is extended, so the proof does not end up in the stored entry.
        Json said = codes.value(code);
        said["proof"] = proof.toStdString();
        return reply(said);
    }

    TestTlsServer::Reply check(const TestTlsServer::Request& request) {
        // keptCode() brings the typed text into the form the keys of codes have. Checking does not
        // use the code up.
        const QString code = app::KsServerDoor::keptCode(QString::fromStdString(bodyOf(request).value("code", "")));
        if (!codes.contains(code)) return refusal(403, "invite.wrong");
        return reply(codes.value(code));
    }

    TestTlsServer::Reply withCode(const TestTlsServer::Request& request) {
        const Json body = bodyOf(request);
        if (body.contains("proof")) {
            const QString proof = QString::fromStdString(body.value("proof", ""));
            // Forgetting also removes the proof, so sending the same one again fails even when the
            // counter is back at 0. The client has to run the exchange again for a new proof.
            if (forgetProofs > 0) {
                --forgetProofs;
                proofs_.remove(proof);
                return refusal(409, "code.proof-unknown");
            }
            if (!proofs_.contains(proof)) return refusal(409, "code.proof-unknown");
            // A proof signs in once. A plain code, handled below, stays valid because nothing
            // removes it from codes.
            proofs_.remove(proof);
            return signedIn();
        }
        const QString code = app::KsServerDoor::keptCode(QString::fromStdString(body.value("code", "")));
        // The refusal depends on the state of the server: once set up, or when "setUp" is missing,
        // it speaks of an invite, before that of the setup code.
        if (!codes.contains(code)) return refusal(403, capabilities.value("setUp", true) ? "invite.wrong" : "setup.code-wrong");
        return signedIn();
    }

    TestCertificate certificate_;
    TestTlsServer tls_;
    int exchanges_ = 0;
    int proofCount_ = 0;
    // Exchange id to the code it was run for and the confirmation the client must send.
    QHash<QString, std::pair<QString, QByteArray>> pendingExchanges_;
    QHash<QString, QString> proofs_;
};

} // namespace kstest
