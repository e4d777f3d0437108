/*
 * Plays the server side for backend tests, with its state open to the test. The constructor ties
 * each path to a handler, and the handlers read and change the public maps of items, pictures and
 * playlists, so a test can prepare them beforehand and inspect them afterwards. Public counters
 * and flags make a handler refuse, misplace or leave out something; the counters run down as they
 * are used. Generated libraries are not stored but worked out from an index for each page.
 * runAdvancing drives a backend task against this server while skipping its waits on a fake clock.
 */
#pragma once

// A Jellyfin or Emby server played by the test HTTP server on 127.0.0.1, in the shapes the real
// servers answer: public system information, password and Quick Connect sign-in, the user and
// the user's views, and "Items" as a paging handler over generated audio items (StartIndex,
// Limit, Ids, ParentId, TotalRecordCount, an optional page cap). It also keeps state that the
// backend changes: stored items with their pictures (read, written back, uploaded, moved,
// deleted; a chosen item's next writes refused) and playlists whose entries can be added, removed, moved and cleared, with switches
// that make the playlist store misplace moves, let another client add entries, or answer with
// entry ids that several entries share.

#include "app/backends/jellyfin/jellyfin_backend.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"
#include "tests/support/test_http_server.h"

#include <QMutex>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace jellyfintest {

using Json = nlohmann::ordered_json;
using kstest::TestHttpServer;

// The sign-in answer and the user's routes spell out the same token and user id as literals, so a
// change here has to be made there too.
inline const QString token = QStringLiteral("tok-secret-42");
inline const QString userId = QStringLiteral("u1");
inline const QString deviceId = QStringLiteral("dev-1");
inline const QString version = QStringLiteral("1.2.3");

// One generated audio item of a library; a slim one has only its ids and names.
inline Json generatedTrack(const QString& libraryId, qint64 index, bool slim = false) {
    // Everything follows from the index, so a test can work out what to expect. Ten tracks share
    // an album and a hundred share an artist: track 123 is on album 12 by artist 1, with year
    // 2003, track number 4 and a play count of 0. Each track is 10 ticks longer than the one
    // before, which gives every track a different duration.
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

// A playlist entry on the fake server.
struct FakeEntry {
    // Names one place in a playlist, while trackId names what is there. The same track can be in a
    // list twice, under two entry ids.
    QString entryId;
    QString trackId;
};

struct FakePlaylist {
    QString name;
    QList<FakeEntry> entries;
    QString mediaType = QStringLiteral("Audio");
};

// A picture of a stored item, as uploaded.
struct FakeImage {
    QString type; // "Primary", "Backdrop"
    QString tag;
    QByteArray contentType;
    QByteArray bytes; // decoded from the uploaded Base64 text
};

// The loop runs until the task is done, and whenever the backend waits on the fake clock, the
// clock jumps to the end of the wait.
template <typename T>
T runAdvancing(QCoro::Task<T> task, kstest::FakeClock& clock) {
    // Empty while the task runs, then monostate for success or the exception for failure. This
    // also tells the end of a task without a result, for which there is no value to look at.
    auto outcome = std::make_shared<std::optional<std::variant<std::monostate, std::exception_ptr>>>();
    // A void task gets an unused int here, since an optional of void does not exist.
    std::conditional_t<std::is_void_v<T>, int, std::optional<T>> value{};
    // The driver captures nothing and takes all it needs as parameters. The lambda object is gone
    // after this statement, and captures would go with it, whereas parameters are kept in the
    // coroutine's frame.
    auto driver = [](QCoro::Task<T> task, decltype(outcome) outcome, decltype(value)* value) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) co_await task;
            else value->emplace(co_await task);
            outcome->emplace(std::monostate{});
        } catch (...) {
            outcome->emplace(std::current_exception());
        }
    }(std::move(task), outcome, &value);
    const bool done = kstest::runUntil([&] {
        // Asked before the clock is touched, so a finished task no longer moves it. Otherwise the
        // clock jumps by just the remaining wait: due at 5000 with the clock at 2000 advances it
        // by 3000.
        if (outcome->has_value()) return true;
        if (const std::optional<qint64> due = clock.nextDueMs()) clock.advance(*due - clock.nowMs());
        return false;
    });
    // Must come before the outcome is opened below, because after a timeout it is still empty.
    if (!done) throw kstest::TaskTimedOut("the task did not complete in time");
    if (auto* failure = std::get_if<std::exception_ptr>(&**outcome)) std::rethrow_exception(*failure);
    if constexpr (!std::is_void_v<T>) return std::move(*value);
}

struct FakeLibrary {
    QString id;
    QString name;
    qint64 tracks = 0;
};

class FakeJellyfinServer {
public:
    // The handlers capture this object's address, so it has to stay where it was built while the
    // server answers. Handlers read flags such as administrator at each request, so a test may
    // switch them between two calls. The routes with "*" take every method, and their handlers
    // sort them out.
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
        http.route("GET", QStringLiteral("/Users/u1"), [this](const TestHttpServer::Request&) {
            const Json user{{"Name", "ann"}, {"ServerId", "srv1"}, {"Id", "u1"}, {"Policy", {{"IsAdministrator", administrator}}}};
            return TestHttpServer::Reply::json(QByteArray::fromStdString(user.dump()));
        });
        const auto views = [this](const TestHttpServer::Request&) {
            Json items = Json::array();
            for (const FakeLibrary& library : libraries_)
                items.push_back(Json{{"Name", library.name.toStdString()}, {"Id", library.id.toStdString()}, {"CollectionType", "music"}});
            // A view that is not music is always added, so a backend that takes every view as a
            // music library is caught. It counts in the total as well: two libraries give three
            // views.
            items.push_back(Json{{"Name", "Films"}, {"Id", "films"}, {"CollectionType", "movies"}});
            return TestHttpServer::Reply::json(QByteArray::fromStdString(Json{{"Items", items}, {"TotalRecordCount", items.size()}}.dump()));
        };
        http.route("GET", QStringLiteral("/UserViews"), views);
        http.route("GET", QStringLiteral("/Users/u1/Views"), views);
        http.route("POST", QStringLiteral("/Sessions/Logout"), TestHttpServer::Reply::withStatus(204));
        http.route("GET", QStringLiteral("/Items"), [this](const TestHttpServer::Request& request) { return items(request); });
        http.routeUnder("*", QStringLiteral("/Items/"), [this](const TestHttpServer::Request& request) { return itemRoute(request); });
        // The path begins with a slash, so field 0 is empty and "/Users/u1/Items/x" has the item's
        // id in field 4.
        http.routeUnder("GET", QStringLiteral("/Users/u1/Items/"), [this](const TestHttpServer::Request& request) {
            return storedItem(request.path.section(u'/', 4, 4));
        });
        http.route("POST", QStringLiteral("/Playlists"), [this](const TestHttpServer::Request& request) { return createPlaylist(request); });
        http.routeUnder("*", QStringLiteral("/Playlists/"), [this](const TestHttpServer::Request& request) { return playlistRoute(request); });
    }

    static QByteArray signInAnswer() {
        return R"({"User":{"Name":"ann","Id":"u1"},"AccessToken":"tok-secret-42","ServerId":"srv1"})";
    }

    QUrl base() const { return http.url(QStringLiteral("/")); }

    // The token and the user id are handed over directly, so a test can begin without signing in.
    std::unique_ptr<app::JellyfinBackend> backend(ks::Clock* clock = nullptr,
                                                  std::optional<QString> language = std::nullopt) const {
        app::JellyfinBackend::Options options;
        options.clock = clock;
        options.language = std::move(language);
        return std::make_unique<app::JellyfinBackend>(version, deviceId, emby_ ? app::JellyfinFlavor::emby : app::JellyfinFlavor::jellyfin,
                                                      base(), token, userId, std::move(options));
    }

    // The StartIndex of each "Items" request of a library, in the order they came.
    QList<qint64> startsFor(const QString& libraryId) const {
        // A request without a StartIndex is listed as 0, because an empty text converts to 0.
        QList<qint64> starts;
        for (const auto& request : http.requestsFor(QStringLiteral("/Items")))
            if (request.query.queryItemValue(QStringLiteral("ParentId")) == libraryId)
                starts.append(request.query.queryItemValue(QStringLiteral("StartIndex")).toLongLong());
        return starts;
    }

    // A playlist of the given tracks, each entry with an id of its own.
    void addPlaylist(const QString& id, const QString& name, const QStringList& trackIds) {
        // An id that is already there is not replaced: it gets the new name, and the tracks go
        // after its present entries.
        FakePlaylist& playlist = playlists[id];
        playlist.name = name;
        for (const QString& trackId : trackIds) playlist.entries.append({newEntryId(), trackId});
    }

    QStringList tracksOf(const QString& playlistId) const {
        // An unknown playlist gives an empty list, just like one without entries. A test that
        // checks for deletion should look in the map itself.
        QStringList ids;
        const auto found = playlists.find(playlistId);
        if (found != playlists.end())
            for (const FakeEntry& entry : found->second.entries) ids.append(entry.trackId);
        return ids;
    }

    // The requests with this method whose path begins with the prefix, in order.
    QList<TestHttpServer::Request> requestsUnder(const QByteArray& method, const QString& prefix) const {
        QList<TestHttpServer::Request> found;
        for (const auto& request : http.requests())
            if (request.method == method && request.path.startsWith(prefix)) found.append(request);
        return found;
    }

    TestHttpServer http;
    bool administrator = true;
    std::map<QString, Json> storedItems;           // answered at "Items/<id>", written by POST
    std::map<QString, QList<FakeImage>> images;    // of stored items; backdrops in index order
    std::map<QString, int> editsRefused;           // so many next writes of a stored item are answered 500
    std::map<QString, FakePlaylist> playlists;
    bool entryIds = true;        // playlist entries carry "PlaylistItemId"; without, their "Id" stands for it
    int movesMisplaced = 0;      // so many next moves put the entry last
    int foreignAdds = 0;         // at so many next removals or moves, another client adds a track at the end
    int addsRefused = 0;         // so many next adds to a playlist are answered 500 and add nothing
    // Counts down only while addsRefused is above 0. With 2 here and 1 there, the first two adds
    // succeed, the third is answered 500 and the fourth succeeds again.
    int addsBeforeRefusal = 0;   // so many adds go through before the refused ones
    int backdropMovesRefused = 0; // so many next background moves are answered 500
    bool refusedMovesStillMove = false; // a refused background move was done all the same
    int pageCap = 0;        // above 0: no page holds more items than this
    bool omitTotal = false; // answers without "TotalRecordCount"
    // Has no effect together with omitTotal, which leaves the number out altogether.
    qint64 claimedTotal = -1; // 0 or more: the "TotalRecordCount" answered, whatever the library holds
    bool slim = false;      // generated items carry ids and names only
    // Answers "Items" requests that the generated libraries do not serve.
    std::function<std::optional<Json>(const TestHttpServer::Request&)> otherItems;

private:
    using Reply = TestHttpServer::Reply;

    static Reply jsonReply(const Json& value) { return Reply::json(QByteArray::fromStdString(value.dump())); }

    // One sequence serves all playlists, so an entry id made here does not come up again in
    // another list.
    QString newEntryId() { return QStringLiteral("e%1").arg(++entrySequence_); }

    Reply storedItem(const QString& id) const {
        const auto found = storedItems.find(id);
        if (found == storedItems.end()) return Reply::withStatus(404);
        return jsonReply(found->second);
    }

    // "Items/<id>", "Items/<id>/Images", "Items/<id>/Images/<kind>[/<index>[/Index]]".
    Reply itemRoute(const TestHttpServer::Request& request) {
        // Empty parts are dropped, so "/Items/x/Images" gives "Items", "x" and "Images". The
        // value() calls below return an empty text for a part that is not there, where indexing
        // would go out of range.
        const QStringList parts = request.path.split(u'/', Qt::SkipEmptyParts);
        const QString id = parts.value(1);
        if (parts.size() == 2) {
            if (request.method == "GET") return storedItem(id);
            if (request.method == "POST") {
                // Looked up before the refusal, so writes to an unknown item do not use up the
                // refusals set for it. A refused write leaves the stored item as it was.
                if (!storedItems.count(id)) return Reply::withStatus(404);
                if (auto refused = editsRefused.find(id); refused != editsRefused.end() && refused->second > 0) {
                    --refused->second;
                    return Reply::withStatus(500);
                }
                // The body replaces the whole item and is not merged into it. A field that the
                // backend fails to send back is lost, and a test can see that in storedItems.
                storedItems[id] = Json::parse(request.body.toStdString());
                return Reply::withStatus(204);
            }
            if (request.method == "DELETE") {
                // Added rather than joined with ||, which would skip the second erase when the
                // first had removed something.
                const bool known = storedItems.erase(id) + playlists.erase(id) > 0;
                return Reply::withStatus(known ? 204 : 404);
            }
        }
        // Requests for the item itself with a method not handled above end here too, since their
        // third part is empty.
        if (parts.value(2) != u"Images" || (!storedItems.count(id) && !playlists.count(id))) return Reply::withStatus(404);
        // Makes an empty list for an item that has no pictures yet. The check above comes first,
        // so unknown ids leave no trace in the map.
        QList<FakeImage>& pictures = images[id];
        if (parts.size() == 3 && request.method == "GET") {
            Json list = Json::array();
            // Counts backdrops alone: a primary picture followed by two backdrops gives the
            // backdrops the indexes 0 and 1, and the primary picture gets none.
            int backdrop = 0;
            for (const FakeImage& image : pictures) {
                Json entry{{"ImageType", image.type.toStdString()}, {"ImageTag", image.tag.toStdString()}};
                if (image.type == u"Backdrop") entry["ImageIndex"] = backdrop++;
                list.push_back(entry);
            }
            return jsonReply(list);
        }
        const QString kind = parts.value(3);
        if (parts.size() == 4 && request.method == "POST") {
            // An item has at most one primary picture after an upload, so the new one takes the
            // place of the old. Other kinds are added at the end.
            if (kind == u"Primary") pictures.removeIf([](const FakeImage& i) { return i.type == u"Primary"; });
            pictures.append({kind, QStringLiteral("tag%1").arg(++imageSequence_), request.header("content-type"),
                             QByteArray::fromBase64(request.body)});
            return Reply::withStatus(204);
        }
        // Turns a backdrop's index into its place in the mixed list, or -1 when there are not so
        // many. With a primary picture in front of two backdrops, index 1 is place 2. The type is
        // tested first, so seen grows for backdrops only.
        const auto backdropAt = [&pictures](int index) -> qsizetype {
            int seen = 0;
            for (qsizetype i = 0; i < pictures.size(); ++i)
                if (pictures[i].type == u"Backdrop" && seen++ == index) return i;
            return -1;
        };
        if (request.method == "DELETE" && kind == u"Primary" && parts.size() == 4) {
            pictures.removeIf([](const FakeImage& i) { return i.type == u"Primary"; });
            return Reply::withStatus(204);
        }
        if (request.method == "DELETE" && kind == u"Backdrop" && parts.size() == 5) {
            // Later backdrops move up by one after a removal, so deleting index 0 twice removes
            // the first two. A caller that goes through the indexes upwards would miss some.
            const qsizetype at = backdropAt(parts[4].toInt());
            if (at < 0) return Reply::withStatus(404);
            pictures.removeAt(at);
            return Reply::withStatus(204);
        }
        if (request.method == "POST" && kind == u"Backdrop" && parts.size() == 6 && parts[5] == u"Index") {
            const qsizetype at = backdropAt(parts[4].toInt());
            // Both indexes are turned into list places before anything moves, as a move would
            // shift what they refer to. A missing newIndex reads as 0.
            const qsizetype to = backdropAt(request.query.queryItemValue(QStringLiteral("newIndex")).toInt());
            if (at < 0 || to < 0) return Reply::withStatus(404);
            const bool refused = backdropMovesRefused > 0;
            if (refused) --backdropMovesRefused;
            // A refusal can still carry out the move and then answer 500. The caller then cannot
            // tell from the answer what happened and has to read the pictures again.
            if (!refused || refusedMovesStillMove) pictures.move(at, to);
            return Reply::withStatus(refused ? 500 : 204);
        }
        return Reply::withStatus(404);
    }

    Json playlistEntryItem(const FakeEntry& entry) const {
        const auto stored = storedItems.find(entry.trackId);
        // A track without a stored item still gets a minimal one, so playlists can be filled with
        // bare ids. The item is a copy, so the entry id added below does not get into storedItems.
        Json item = stored != storedItems.end()
                        ? stored->second
                        : Json{{"Id", entry.trackId.toStdString()}, {"Name", "Track " + entry.trackId.toStdString()}, {"Type", "Audio"}};
        if (entryIds) item["PlaylistItemId"] = entry.entryId.toStdString();
        return item;
    }

    // With entryIds off, two entries of the same track share one key. A removal by that key takes
    // out both, and a move takes the first.
    QString entryKey(const FakeEntry& entry) const { return entryIds ? entry.entryId : entry.trackId; }

    Reply createPlaylist(const TestHttpServer::Request& request) {
        const QString id = QStringLiteral("pl%1").arg(++playlistSequence_);
        FakePlaylist& playlist = playlists[id];
        // The Emby form reads the name from the query and starts the list empty; the other form
        // takes the name and the first tracks from a JSON body.
        if (emby_) {
            playlist.name = request.query.queryItemValue(QStringLiteral("Name"), QUrl::FullyDecoded);
        } else {
            const Json body = Json::parse(request.body.toStdString());
            playlist.name = QString::fromStdString(body.value("Name", ""));
            for (const Json& trackId : body.value("Ids", Json::array()))
                playlist.entries.append({newEntryId(), QString::fromStdString(trackId.get<std::string>())});
        }
        return jsonReply(Json{{"Id", id.toStdString()}});
    }

    // Another client's track at the end, when one is due.
    void maybeForeignAdd(FakePlaylist& playlist) {
        if (foreignAdds <= 0) return;
        --foreignAdds;
        // The braces are evaluated from left to right, so the new entry id comes first and the
        // track gets the same number: entry "e5" holds "foreign5".
        playlist.entries.append({newEntryId(), QStringLiteral("foreign%1").arg(entrySequence_)});
    }

    // "Playlists/<id>", "Playlists/<id>/Items", "Playlists/<id>/Items/<entry>/Move/<position>".
    Reply playlistRoute(const TestHttpServer::Request& request) {
        const QStringList parts = request.path.split(u'/', Qt::SkipEmptyParts);
        const auto found = playlists.find(parts.value(1));
        if (found == playlists.end()) return Reply::withStatus(404);
        FakePlaylist& playlist = found->second;
        if (parts.size() == 2 && request.method == "POST") {
            playlist.name = QString::fromStdString(Json::parse(request.body.toStdString()).value("Name", ""));
            return Reply::withStatus(204);
        }
        if (parts.value(2) != u"Items") return Reply::withStatus(404);
        if (parts.size() == 3 && request.method == "GET") {
            const qint64 total = playlist.entries.size();
            const qint64 start = request.query.queryItemValue(QStringLiteral("StartIndex")).toLongLong();
            const qint64 limit = request.query.hasQueryItem(QStringLiteral("Limit"))
                                     ? request.query.queryItemValue(QStringLiteral("Limit")).toLongLong()
                                     : total;
            Json list = Json::array();
            // The page is cut at the end of the list: with 5 entries, a start of 3 and a limit of
            // 10 give entries 3 and 4. A start past the end gives an empty page. The total stays
            // that of the whole list, and pageCap does not apply here.
            for (qint64 i = start; i < std::min(total, start + limit); ++i) list.push_back(playlistEntryItem(playlist.entries[i]));
            return jsonReply(Json{{"Items", list}, {"TotalRecordCount", total}, {"StartIndex", start}});
        }
        if (parts.size() == 3 && request.method == "POST") {
            if (addsRefused > 0 && addsBeforeRefusal > 0) {
                --addsBeforeRefusal;
            } else if (addsRefused > 0) {
                --addsRefused;
                return Reply::withStatus(500);
            }
            // The ids are decoded before the split, so an encoded comma separates them as well.
            // Tracks already in the list are added again, as new entries.
            for (const QString& trackId : request.query.queryItemValue(QStringLiteral("Ids"), QUrl::FullyDecoded).split(u',', Qt::SkipEmptyParts))
                playlist.entries.append({newEntryId(), trackId});
            return Reply::withStatus(204);
        }
        if (parts.size() == 3 && request.method == "DELETE") {
            const QStringList gone = request.query.queryItemValue(QStringLiteral("EntryIds"), QUrl::FullyDecoded).split(u',');
            // Ids that match no entry are passed over, and the answer is 204 all the same.
            playlist.entries.removeIf([&](const FakeEntry& e) { return gone.contains(entryKey(e)); });
            // Comes after the removal, so the other client's track remains even when the request
            // was meant to empty the list.
            maybeForeignAdd(playlist);
            return Reply::withStatus(204);
        }
        if (parts.size() == 6 && request.method == "POST" && parts[4] == u"Move") {
            const auto at = std::find_if(playlist.entries.begin(), playlist.entries.end(),
                                         [&](const FakeEntry& e) { return entryKey(e) == parts[3]; });
            if (at == playlist.entries.end()) return Reply::withStatus(404);
            // Copied before the erase, which makes the iterator invalid.
            const FakeEntry moved = *at;
            playlist.entries.erase(at);
            // The position counts in the list without the moved entry. Moving a to 2 in a, b, c
            // leaves b, c and gives b, c, a. The limit is taken after the erase, so a position
            // that is too large means the end.
            qsizetype to = std::clamp<qsizetype>(parts[5].toInt(), 0, playlist.entries.size());
            if (movesMisplaced > 0) {
                --movesMisplaced;
                // The answer is still 204, so the wrong place shows only when the list is read
                // again.
                to = playlist.entries.size();
            }
            playlist.entries.insert(to, moved);
            maybeForeignAdd(playlist);
            return Reply::withStatus(204);
        }
        return Reply::withStatus(404);
    }

    Reply playlistList() const {
        Json list = Json::array();
        // The map goes by id and not by age, and compares ids as text: "pl10" comes before "pl2".
        for (const auto& [id, playlist] : playlists)
            list.push_back(Json{{"Id", id.toStdString()}, {"Name", playlist.name.toStdString()},
                                {"MediaType", playlist.mediaType.toStdString()},
                                {"ChildCount", playlist.entries.size()}});
        return jsonReply(Json{{"Items", list}, {"TotalRecordCount", list.size()}});
    }

    TestHttpServer::Reply items(const TestHttpServer::Request& request) {
        // Playlists are answered first, then whatever otherItems chooses to serve, and the
        // generated libraries last. An otherItems that returns nothing lets the request go on to
        // them.
        if (request.query.queryItemValue(QStringLiteral("IncludeItemTypes")) == u"Playlist") return playlistList();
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
        // An unknown or missing parent is an empty result, not an error.
        if (!known) return TestHttpServer::Reply::json(R"({"Items":[],"TotalRecordCount":0})");
        const qint64 start = request.query.queryItemValue(QStringLiteral("StartIndex")).toLongLong();
        qint64 limit = request.query.hasQueryItem(QStringLiteral("Limit"))
                           ? request.query.queryItemValue(QStringLiteral("Limit")).toLongLong()
                           : total;
        // The smaller of the cap and the asked limit counts: a limit of 500 under a cap of 100
        // sends at most 100 items. The backend has to go on from what it received and not from
        // what it asked for.
        if (pageCap > 0) limit = std::min<qint64>(limit, pageCap);
        std::string body = "{\"Items\":[";
        for (qint64 i = start; i < std::min(total, start + limit); ++i) {
            if (i > start) body += ',';
            body += generatedTrack(parent, i, slim).dump();
        }
        body += "]";
        // A claimed total can be larger or smaller than what the library holds, while the items
        // themselves still follow the real number.
        if (!omitTotal) body += ",\"TotalRecordCount\":" + std::to_string(claimedTotal >= 0 ? claimedTotal : total);
        body += ",\"StartIndex\":" + std::to_string(start) + "}";
        return TestHttpServer::Reply::json(QByteArray::fromStdString(body));
    }

    QList<FakeLibrary> libraries_;
    bool emby_;
    int entrySequence_ = 0;
    int imageSequence_ = 0;
    int playlistSequence_ = 0;
};

} // namespace jellyfintest
