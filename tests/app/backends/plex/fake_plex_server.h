#pragma once

// A Plex media server played by the test HTTP server on 127.0.0.1: its identity, its sections and
// whole-section reads paged by the X-Plex-Container-Start and -Size headers, made from generated
// items so that large libraries need no recorded files.

#include "app/backends/plex/plex_backend.h"
#include "app/backends/plex/plex_identity.h"
#include "tests/support/test_http_server.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

namespace plextest {

using Json = nlohmann::ordered_json;
using kstest::TestHttpServer;

inline app::PlexIdentity testIdentity() {
    return app::PlexIdentity(QStringLiteral("0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0"),
                             app::PlexDevice{QStringLiteral("Linux"), QStringLiteral("6.1.0"), QStringLiteral("Linux"),
                                             QStringLiteral("testhost")});
}

inline const QString testToken = QStringLiteral("server-token-1");

// One generated track of a section.
inline Json generatedTrack(const QString& sectionKey, qint64 index) {
    const std::string id = (sectionKey + QStringLiteral("%1").arg(100000 + index)).toStdString();
    const std::string album = (sectionKey + QStringLiteral("9%1").arg(index / 10)).toStdString();
    return Json{{"ratingKey", id},
                {"type", "track"},
                {"title", "Track " + std::to_string(index)},
                {"grandparentTitle", "Artist " + std::to_string(index / 100)},
                {"grandparentRatingKey", "a" + std::to_string(index / 100)},
                {"parentTitle", "Album " + std::to_string(index / 10)},
                {"parentRatingKey", album},
                {"index", index % 10 + 1},
                {"parentIndex", 1},
                {"duration", 200000 + index},
                {"addedAt", 1700000000 + index},
                {"Genre", Json::array({Json{{"tag", "Rock"}}})},
                {"Media",
                 Json::array({Json{{"audioCodec", "flac"},
                                   {"container", "flac"},
                                   {"bitrate", 900},
                                   {"Part", Json::array({Json{{"key", "/library/parts/" + id + "/file.flac"},
                                                              {"file", "/music/" + id + ".flac"},
                                                              {"Stream", Json::array({Json{{"streamType", 2},
                                                                                           {"samplingRate", 44100},
                                                                                           {"bitDepth", 16},
                                                                                           {"gain", "-7.5"}}})}}})}}})}};
}

struct FakeSection {
    QString key;
    QString title;
    qint64 tracks = 0;
    QString type = QStringLiteral("artist");
    qint64 contentChangedAt = 100;
    bool refreshing = false;
};

// An album of a section, found by whole-section album reads and by their tag-key filters.
struct FakeAlbum {
    QString id;
    QString title;
    QStringList genreKeys;
    QStringList styleKeys;
    QStringList trackGenreKeys;
};

// A tag-list entry: its title and key.
using FakeTag = std::pair<QString, QString>;

// The fake server. Requests for sections it does not know are answered 404.
class FakePlexServer {
public:
    explicit FakePlexServer(QList<FakeSection> sections, bool allowDeletion = false)
        : sections_(std::move(sections)), allowDeletion_(allowDeletion) {
        http.route("GET", QStringLiteral("/identity"),
                   TestHttpServer::Reply::json(R"({"MediaContainer":{"size":0,"machineIdentifier":"machine-1"}})"));
        http.route("GET", QStringLiteral("/library/sections"), [this](const TestHttpServer::Request&) {
            QMutexLocker locker(&lock_);
            Json directories = Json::array();
            for (const FakeSection& section : sections_) {
                Json entry{{"key", section.key.toStdString()},
                           {"title", section.title.toStdString()},
                           {"type", section.type.toStdString()},
                           {"contentChangedAt", section.contentChangedAt}};
                if (section.refreshing) entry["refreshing"] = 1;
                directories.push_back(entry);
            }
            return TestHttpServer::Reply::json(QByteArray::fromStdString(
                Json{{"MediaContainer", {{"size", directories.size()}, {"Directory", directories}}}}.dump()));
        });
        http.route("GET", QStringLiteral("/"), [this](const TestHttpServer::Request&) {
            QMutexLocker locker(&lock_);
            return TestHttpServer::Reply::json(allowDeletion_ ? R"({"MediaContainer":{"allowMediaDeletion":"1"}})"
                                                              : R"({"MediaContainer":{}})");
        });
        for (const FakeSection& section : sections_) routeSection(section.key);
    }

    QUrl address() const { return http.url(QStringLiteral("/")); }

    // An answer of items as the server wraps them.
    static QByteArray container(const Json& items, const Json& extra = Json::object()) {
        Json container = extra;
        container["size"] = items.size();
        container["Metadata"] = items;
        return QByteArray::fromStdString(Json{{"MediaContainer", container}}.dump());
    }

    // The query of a request as the backend wrote it, form-decoded, in order.
    static QList<std::pair<QString, QString>> sentQuery(const TestHttpServer::Request& request) {
        QList<std::pair<QString, QString>> entries;
        const QString encoded = request.query.toString(QUrl::FullyEncoded);
        if (encoded.isEmpty()) return entries;
        const auto decode = [](QString text) {
            text.replace(QLatin1Char('+'), QLatin1Char(' '));
            return QUrl::fromPercentEncoding(text.toLatin1());
        };
        for (const QString& entry : encoded.split(QLatin1Char('&')))
            entries.append({decode(entry.section(QLatin1Char('='), 0, 0)), decode(entry.section(QLatin1Char('='), 1))});
        return entries;
    }

    // The requests other than GETs, as "METHOD path", in the order they came.
    QStringList writes() const {
        QStringList sent;
        for (const auto& request : http.requests())
            if (request.method != "GET") sent.append(QString::fromLatin1(request.method) + u' ' + request.path);
        return sent;
    }

    // Requests of this method to the path are answered 200 with an empty body.
    void accept(const QByteArray& method, const QString& path) {
        http.route(method, path, TestHttpServer::Reply::text("", "text/plain"));
    }

    // GET `path` answers these items.
    void answerItems(const QString& path, const Json& items) {
        http.route("GET", path, TestHttpServer::Reply::json(container(items)));
    }

    std::unique_ptr<app::PlexBackend> backend(bool owned = false, app::PlexBackend::Settings settings = {}) {
        return std::make_unique<app::PlexBackend>(address(), testIdentity(), true, owned, QStringLiteral("Den"),
                                                  testToken, settings);
    }

    void setSection(const QString& key, const std::function<void(FakeSection&)>& change) {
        QMutexLocker locker(&lock_);
        for (FakeSection& section : sections_)
            if (section.key == key) change(section);
    }

    // The server's "allowMediaDeletion" setting.
    void setAllowDeletion(bool allowed) {
        QMutexLocker locker(&lock_);
        allowDeletion_ = allowed;
    }

    // The albums that album reads ("type" 9) of the section list, filtered by "genre", "style" or
    // "track.genre" keys when asked. Without albums such reads list none.
    void setAlbums(const QString& section, QList<FakeAlbum> albums) {
        QMutexLocker locker(&lock_);
        albums_[section] = std::move(albums);
    }

    // The entries of the section's tag list for a type ("9" albums, "10" tracks); any other status
    // than 200 answers that status instead.
    void setTags(const QString& section, const QString& tag, const QString& type, QList<FakeTag> entries,
                 int status = 200) {
        {
            QMutexLocker locker(&lock_);
            tags_[{section, tag, type}] = {std::move(entries), status};
        }
        http.route("GET", QStringLiteral("/library/sections/%1/%2").arg(section, tag),
                   [this, section, tag](const TestHttpServer::Request& request) {
                       QMutexLocker locker(&lock_);
                       const auto found = tags_.find({section, tag, request.query.queryItemValue(QStringLiteral("type"))});
                       if (found == tags_.end()) return TestHttpServer::Reply::withStatus(404);
                       if (found->second.second != 200) return TestHttpServer::Reply::withStatus(found->second.second);
                       Json directories = Json::array();
                       for (const auto& [title, key] : found->second.first)
                           directories.push_back(Json{{"key", key.toStdString()}, {"title", title.toStdString()}});
                       return TestHttpServer::Reply::json(QByteArray::fromStdString(
                           Json{{"MediaContainer", {{"size", directories.size()}, {"Directory", directories}}}}.dump()));
                   });
    }

    // Pages after the first answer short: at most this many items each.
    void capPages(qint64 cap) { pageCap_ = cap; }
    // Each page answer waits this long, so that requests in flight overlap.
    void delayPages(int ms) { pageDelayMs_ = ms; }
    // The answer of a whole-section read of tracks gives no total.
    void withoutTotal() { withTotal_ = false; }
    // The answers of whole-section reads give this total, whatever the section holds.
    void claimTotal(qint64 total) { claimedTotal_ = total; }

    // The most page requests of a section that the server held at once. A request is held from
    // its arrival until its answer is built and the page delay has passed (its answer leaves no
    // sooner), so this never counts more than were in flight, however slow the machine.
    int mostPagesInFlight(const QString& key) const {
        QList<std::pair<qint64, int>> edges;
        {
            QMutexLocker locker(&lock_);
            for (const auto& [from, until] : heldPages_.value(key)) {
                edges.append({from, 1});
                edges.append({until, -1});
            }
        }
        std::sort(edges.begin(), edges.end()); // an end sorts before a start at the same time
        int held = 0;
        int most = 0;
        for (const auto& [at, change] : edges) most = std::max(most, held += change);
        return most;
    }

    TestHttpServer http;

private:
    void routeSection(const QString& key) {
        http.route("GET", QStringLiteral("/library/sections/%1/all").arg(key), [this, key](const TestHttpServer::Request& request) {
            qint64 tracks = 0;
            {
                QMutexLocker locker(&lock_);
                for (const FakeSection& section : sections_)
                    if (section.key == key) tracks = section.tracks;
            }
            const qint64 arrival = clock_.elapsed();
            const qint64 start = request.header("X-Plex-Container-Start").toLongLong();
            const QByteArray sizeHeader = request.header("X-Plex-Container-Size");
            const qint64 asked = sizeHeader.isEmpty() ? tracks : sizeHeader.toLongLong();
            const qint64 size = std::min({asked, start > 0 ? pageCap_ : asked, std::max<qint64>(0, tracks - start)});
            const bool wantsTracks = request.query.queryItemValue(QStringLiteral("type")) == QLatin1String("10");
            if (request.query.queryItemValue(QStringLiteral("type")) == QLatin1String("9") && albums_.contains(key))
                return albumsAnswer(key, request);
            QByteArray body = "{\"MediaContainer\":{\"size\":" + QByteArray::number(wantsTracks ? size : 0);
            if (withTotal_) body += ",\"totalSize\":" + QByteArray::number(claimedTotal_ >= 0 ? claimedTotal_ : tracks);
            body += ",\"librarySectionID\":\"" + key.toUtf8() + "\",\"Metadata\":[";
            if (wantsTracks) {
                const QList<QByteArray>& texts = trackTexts(key, tracks);
                for (qint64 i = start; i < start + size; ++i) {
                    if (i > start) body += ',';
                    body += texts[i];
                }
            }
            body += "]}}";
            TestHttpServer::Reply reply = TestHttpServer::Reply::json(body);
            reply.delayMs = pageDelayMs_;
            QMutexLocker locker(&lock_);
            heldPages_[key].append({arrival, clock_.elapsed() + pageDelayMs_});
            return reply;
        });
    }

    TestHttpServer::Reply albumsAnswer(const QString& key, const TestHttpServer::Request& request) {
        QMutexLocker locker(&lock_);
        const std::pair<const char*, QStringList FakeAlbum::*> filters[] = {
            {"genre", &FakeAlbum::genreKeys}, {"style", &FakeAlbum::styleKeys}, {"track.genre", &FakeAlbum::trackGenreKeys}};
        Json items = Json::array();
        for (const FakeAlbum& album : albums_.value(key)) {
            bool wanted = true;
            for (const auto& [name, keys] : filters) {
                const QString asked = request.query.queryItemValue(QLatin1String(name));
                if (!asked.isEmpty() && !(album.*keys).contains(asked)) wanted = false;
            }
            if (wanted)
                items.push_back(Json{{"ratingKey", album.id.toStdString()},
                                     {"type", "album"},
                                     {"title", album.title.toStdString()},
                                     {"parentTitle", "Someone"}});
        }
        return TestHttpServer::Reply::json(container(items, Json{{"totalSize", items.size()}, {"librarySectionID", key.toStdString()}}));
    }

    // The JSON text of every track of a section, made once: answering a page then costs little.
    const QList<QByteArray>& trackTexts(const QString& key, qint64 count) {
        QList<QByteArray>& texts = texts_[key];
        while (texts.size() < count) texts.append(QByteArray::fromStdString(generatedTrack(key, texts.size()).dump()));
        return texts;
    }

    QHash<QString, QList<QByteArray>> texts_;
    QHash<QString, QList<FakeAlbum>> albums_;
    std::map<std::tuple<QString, QString, QString>, std::pair<QList<FakeTag>, int>> tags_;
    mutable QMutex lock_;
    QList<FakeSection> sections_;
    bool allowDeletion_;
    qint64 pageCap_ = 1'000'000;
    int pageDelayMs_ = 0;
    bool withTotal_ = true;
    qint64 claimedTotal_ = -1;
    QHash<QString, QList<std::pair<qint64, qint64>>> heldPages_;
    QElapsedTimer clock_ = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
};

} // namespace plextest
