#pragma once

// A Jellyfin or Emby server played by the test HTTP server on 127.0.0.1, in the shapes the real
// servers answer: public system information, password and Quick Connect sign-in, the user and
// the user's views, and "Items" as a paging handler over generated audio items (StartIndex,
// Limit, Ids, ParentId, TotalRecordCount, an optional page cap).

#include "app/backends/jellyfin/jellyfin_backend.h"
#include "tests/support/test_http_server.h"

#include <QMutex>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

namespace jellyfintest {

using Json = nlohmann::ordered_json;
using kstest::TestHttpServer;

inline const QString token = QStringLiteral("tok-secret-42");
inline const QString userId = QStringLiteral("u1");
inline const QString deviceId = QStringLiteral("dev-1");
inline const QString version = QStringLiteral("1.2.3");

// One generated audio item of a library; a slim one has only its ids and names.
inline Json generatedTrack(const QString& libraryId, qint64 index, bool slim = false) {
    const std::string lib = libraryId.toStdString();
    const std::string n = std::to_string(index);
    if (slim)
        return Json{{"Name", "Track " + n}, {"Id", lib + "-t" + n}, {"AlbumId", lib + "-al" + std::to_string(index / 10)}};
    const Json artist{{"Name", "Artist " + std::to_string(index / 100)}, {"Id", lib + "-ar" + std::to_string(index / 100)}};
    return Json{{"Name", "Track " + n},
                {"Id", lib + "-t" + n},
                {"Type", "Audio"},
                {"RunTimeTicks", 2'000'000'000 + index * 10},
                {"ProductionYear", 2000 + index % 20},
                {"IndexNumber", index % 10 + 1},
                {"ParentIndexNumber", 1},
                {"Genres", Json::array({"Rock"})},
                {"DateCreated", "2024-01-02T03:04:05.1234567Z"},
                {"Path", "/music/" + lib + "/" + n + ".flac"},
                {"Container", "flac"},
                {"MediaStreams", Json::array({Json{{"Type", "Audio"}, {"Codec", "flac"}, {"SampleRate", 44100},
                                                   {"BitDepth", 16}, {"BitRate", 900000}}})},
                {"Artists", Json::array({artist["Name"]})},
                {"ArtistItems", Json::array({artist})},
                {"Album", "Album " + std::to_string(index / 10)},
                {"AlbumId", lib + "-al" + std::to_string(index / 10)},
                {"AlbumPrimaryImageTag", "at" + std::to_string(index / 10)},
                {"AlbumArtist", artist["Name"]},
                {"AlbumArtists", Json::array({artist})},
                {"ImageTags", Json{{"Primary", "pt" + n}}},
                {"UserData", Json{{"PlayCount", index % 3}, {"IsFavorite", false}, {"Played", true}}}};
}

struct FakeLibrary {
    QString id;
    QString name;
    qint64 tracks = 0;
};

class FakeJellyfinServer {
public:
    explicit FakeJellyfinServer(QList<FakeLibrary> libraries, bool emby = false)
        : libraries_(std::move(libraries)), emby_(emby) {
        http.route("GET", QStringLiteral("/System/Info/Public"), [this](const TestHttpServer::Request&) {
            Json info{{"LocalAddress", "http://127.0.0.1"}, {"ServerName", "Den"}, {"Version", "10.9.0"},
                      {"ProductName", emby_ ? "Emby Server" : "Jellyfin Server"}, {"Id", "srv1"}};
            return TestHttpServer::Reply::json(QByteArray::fromStdString(info.dump()));
        });
        http.route("POST", QStringLiteral("/Users/AuthenticateByName"), [](const TestHttpServer::Request& request) {
            const Json body = Json::parse(request.body.toStdString(), nullptr, false);
            if (body.value("Username", "") != "ann" || body.value("Pw", "") != "pw")
                return TestHttpServer::Reply::withStatus(401);
            return TestHttpServer::Reply::json(signInAnswer());
        });
        http.route("GET", QStringLiteral("/Users/u1"), TestHttpServer::Reply::json(
            R"({"Name":"ann","ServerId":"srv1","Id":"u1","Policy":{"IsAdministrator":true}})"));
        const auto views = [this](const TestHttpServer::Request&) {
            Json items = Json::array();
            for (const FakeLibrary& library : libraries_)
                items.push_back(Json{{"Name", library.name.toStdString()}, {"Id", library.id.toStdString()}, {"CollectionType", "music"}});
            items.push_back(Json{{"Name", "Films"}, {"Id", "films"}, {"CollectionType", "movies"}});
            return TestHttpServer::Reply::json(QByteArray::fromStdString(Json{{"Items", items}, {"TotalRecordCount", items.size()}}.dump()));
        };
        http.route("GET", QStringLiteral("/UserViews"), views);
        http.route("GET", QStringLiteral("/Users/u1/Views"), views);
        http.route("POST", QStringLiteral("/Sessions/Logout"), TestHttpServer::Reply::withStatus(204));
        http.route("GET", QStringLiteral("/Items"), [this](const TestHttpServer::Request& request) { return items(request); });
    }

    static QByteArray signInAnswer() {
        return R"({"User":{"Name":"ann","Id":"u1"},"AccessToken":"tok-secret-42","ServerId":"srv1"})";
    }

    QUrl base() const { return http.url(QStringLiteral("/")); }

    std::unique_ptr<app::JellyfinBackend> backend(ks::Clock* clock = nullptr) const {
        app::JellyfinBackend::Options options;
        options.clock = clock;
        return std::make_unique<app::JellyfinBackend>(version, deviceId, emby_ ? app::JellyfinFlavor::emby : app::JellyfinFlavor::jellyfin,
                                                      base(), token, userId, std::move(options));
    }

    // The StartIndex of each "Items" request of a library, in the order they came.
    QList<qint64> startsFor(const QString& libraryId) const {
        QList<qint64> starts;
        for (const auto& request : http.requestsFor(QStringLiteral("/Items")))
            if (request.query.queryItemValue(QStringLiteral("ParentId")) == libraryId)
                starts.append(request.query.queryItemValue(QStringLiteral("StartIndex")).toLongLong());
        return starts;
    }

    TestHttpServer http;
    int pageCap = 0;        // above 0: no page holds more items than this
    bool omitTotal = false; // answers without "TotalRecordCount"
    bool slim = false;      // generated items carry ids and names only
    // Answers "Items" requests that the generated libraries do not serve.
    std::function<std::optional<Json>(const TestHttpServer::Request&)> otherItems;

private:
    TestHttpServer::Reply items(const TestHttpServer::Request& request) {
        if (otherItems)
            if (std::optional<Json> answer = otherItems(request)) return TestHttpServer::Reply::json(QByteArray::fromStdString(answer->dump()));
        const QString parent = request.query.queryItemValue(QStringLiteral("ParentId"));
        qint64 total = 0;
        bool known = false;
        for (const FakeLibrary& library : libraries_)
            if (library.id == parent) {
                total = library.tracks;
                known = true;
            }
        if (!known) return TestHttpServer::Reply::json(R"({"Items":[],"TotalRecordCount":0})");
        const qint64 start = request.query.queryItemValue(QStringLiteral("StartIndex")).toLongLong();
        qint64 limit = request.query.hasQueryItem(QStringLiteral("Limit"))
                           ? request.query.queryItemValue(QStringLiteral("Limit")).toLongLong()
                           : total;
        if (pageCap > 0) limit = std::min<qint64>(limit, pageCap);
        std::string body = "{\"Items\":[";
        for (qint64 i = start; i < std::min(total, start + limit); ++i) {
            if (i > start) body += ',';
            body += generatedTrack(parent, i, slim).dump();
        }
        body += "]";
        if (!omitTotal) body += ",\"TotalRecordCount\":" + std::to_string(total);
        body += ",\"StartIndex\":" + std::to_string(start) + "}";
        return TestHttpServer::Reply::json(QByteArray::fromStdString(body));
    }

    QList<FakeLibrary> libraries_;
    bool emby_;
};

} // namespace jellyfintest
