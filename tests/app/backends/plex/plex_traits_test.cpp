/*
 * Checks how the Plex backend fills in the release types and styles that a plain album listing
 * lacks, and how many requests it spends on them. TraitsServer plays one music section: its
 * constructor routes the section list, the value lists and the album listing, and answerDetails()
 * adds the metadata batches for a test that expects them. A test builds the server first, then a
 * backend pointed at it, runs load() before it asks for albums, and compares both the albums and
 * the counted requests. The shared change mark lets a test pretend that the section was edited
 * between two reads.
 */
#include "app/backends/plex/plex_backend.h"
#include "tests/app/backends/plex/fake_plex_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>


#include <atomic>

namespace {

using kstest::runTask;
using kstest::TestHttpServer;
using plextest::Json;

// One music section whose albums carry formats, subformats and styles that only the filtered
// listings and the album details tell.
class TraitsServer {
public:
    // The names are kept as shown to the user. The filtered listings match their lower-case form,
    // so a value pair given to the constructor must use that form as its key: "EP" goes with "ep".
    struct FakeAlbum {
        std::string id;
        QStringList formats, subformats, styles;
    };

    // An empty value list does not mean "no values": routeValues() answers it with status 500, so
    // {} plays a list that cannot be read. Two of the handlers capture this, so the object must
    // stay where it was built.
    TraitsServer(QList<FakeAlbum> albums, QList<std::pair<QString, QString>> formats,
                 QList<std::pair<QString, QString>> subformats, QList<std::pair<QString, QString>> styles)
        : albums_(std::move(albums)) {
        http.route("GET", QStringLiteral("/identity"), TestHttpServer::Reply::json(R"({"MediaContainer":{"machineIdentifier":"m"}})"));
        // A handler instead of a fixed reply, because mark is read on each request: a test changes
        // it and the next section list shows the new value without another route.
        http.route("GET", QStringLiteral("/library/sections"), [this](const TestHttpServer::Request&) {
            return TestHttpServer::Reply::json(QByteArray::fromStdString(
                Json{{"MediaContainer",
                      {{"Directory", Json::array({Json{{"key", "1"}, {"title", "Music"}, {"type", "artist"},
                                                       {"contentChangedAt", mark.load()}, {"updatedAt", 5}}})}}}}
                    .dump()));
        });
        routeValues(QStringLiteral("format"), formats);
        routeValues(QStringLiteral("subformat"), subformats);
        routeValues(QStringLiteral("style"), styles);
        http.route("GET", QStringLiteral("/library/sections/1/all"), [this](const TestHttpServer::Request& request) {
            Json items = Json::array();
            // The first filter found in the query decides the answer, and the function returns
            // from inside the loop. With format=ep, the albums whose formats contain "ep" are
            // listed by id and type alone, so the backend has to join them to the listed albums by
            // id.
            for (const char* kind : {"format", "subformat", "style"}) {
                const QString key = request.query.queryItemValue(QLatin1String(kind));
                if (key.isEmpty()) continue;
                for (const FakeAlbum& album : albums_)
                    if (listOf(album, kind).contains(key)) items.push_back(Json{{"ratingKey", album.id}, {"type", "album"}});
                return page(items, request);
            }
            // Without a filter the albums come with the genre Rock but no format, subformat or
            // style. A release type seen on an album in a test therefore came from a filtered
            // listing or from the details.
            for (const FakeAlbum& album : albums_)
                items.push_back(Json{{"ratingKey", album.id}, {"type", "album"}, {"title", "T" + album.id},
                                     {"Genre", Json::array({Json{{"tag", "Rock"}}})}});
            return page(items, request);
        });
    }

    // Album details: routes for every batch the backend may ask, made when asked.
    void answerDetails() {
        // The batches follow the order of the listing, 40 ids at a time, the last one shorter: 100
        // albums give the ranges 0 to 39, 40 to 79 and 80 to 99.
        for (qsizetype from = 0; from < albums_.size(); from += 40) {
            QStringList ids;
            Json items = Json::array();
            for (qsizetype i = from; i < std::min(albums_.size(), from + 40); ++i) {
                const FakeAlbum& album = albums_[i];
                ids.append(QString::fromStdString(album.id));
                Json item{{"ratingKey", album.id}, {"type", "album"}};
                for (const char* kind : {"Format", "Subformat", "Style"}) {
                    Json tags = Json::array();
                    // Details carry the names as written, "Live" and not "live", since tags are
                    // titles while the filters work with keys. QByteArray makes == compare the
                    // text; two const char* would be compared as pointers.
                    const QStringList& names = QByteArray(kind) == "Format" ? album.formats
                                               : QByteArray(kind) == "Subformat" ? album.subformats : album.styles;
                    for (const QString& name : names) tags.push_back(Json{{"tag", name.toStdString()}});
                    item[kind] = tags;
                }
                items.push_back(item);
            }
            // The joined ids are part of the path, so the route fits just a request with the same
            // ids in the same order.
            http.route("GET", QStringLiteral("/library/metadata/") + ids.join(u','),
                       TestHttpServer::Reply::json(QByteArray::fromStdString(Json{{"MediaContainer", {{"Metadata", items}}}}.dump())));
        }
    }

    std::unique_ptr<app::PlexBackend> backend() {
        return std::make_unique<app::PlexBackend>(http.url(QStringLiteral("/")), plextest::testIdentity(), true, false,
                                                  QStringLiteral("Den"), plextest::testToken);
    }

    // A read of the section's traits asks for the value list of a kind once, so this count tells
    // how often the traits were read.
    int valueListReads(const QString& kind) const {
        return int(http.requestsFor(QStringLiteral("/library/sections/1/") + kind).size());
    }
    int detailReads() const {
        int count = 0;
        for (const auto& request : http.requests())
            if (request.path.startsWith(QStringLiteral("/library/metadata/"))) ++count;
        return count;
    }
    // Plain and filtered listings share one path, so the filter parameter tells them apart.
    // Requests are counted, not values: a filtered listing fetched in two pages would count twice.
    int filteredReads() const {
        int count = 0;
        for (const auto& request : http.requestsFor(QStringLiteral("/library/sections/1/all")))
            if (request.query.hasQueryItem(QStringLiteral("format")) || request.query.hasQueryItem(QStringLiteral("subformat")) ||
                request.query.hasQueryItem(QStringLiteral("style")))
                ++count;
        return count;
    }

    TestHttpServer http;
    std::atomic<int> mark{100};

private:
    // Turns the names of one kind into filter keys. A kind other than "format" or "subformat"
    // falls through to the styles.
    static QStringList listOf(const FakeAlbum& album, const char* kind) {
        // The filters name values by key: the fixtures use the lower-case name as key.
        QStringList keys;
        const QStringList& names = QByteArray(kind) == "format" ? album.formats
                                   : QByteArray(kind) == "subformat" ? album.subformats : album.styles;
        for (const QString& name : names) keys.append(name.toLower());
        return keys;
    }

    // Cuts the slice that the container headers ask for, while totalSize keeps the full count.
    // Without a size the rest of the list is sent; size 0 gives an empty slice, which is how a
    // client asks for the count alone. Start 80 and size 40 over 100 items give 20.
    TestHttpServer::Reply page(const Json& items, const TestHttpServer::Request& request) const {
        const qint64 start = request.header("X-Plex-Container-Start").toLongLong();
        const QByteArray sizeText = request.header("X-Plex-Container-Size");
        const qint64 size = sizeText.isEmpty() ? qint64(items.size()) : sizeText.toLongLong();
        Json slice = Json::array();
        for (qint64 i = start; i < std::min<qint64>(qint64(items.size()), start + size); ++i) slice.push_back(items[size_t(i)]);
        return TestHttpServer::Reply::json(QByteArray::fromStdString(
            Json{{"MediaContainer", {{"totalSize", items.size()}, {"Metadata", slice}}}}.dump()));
    }

    void routeValues(const QString& kind, const QList<std::pair<QString, QString>>& values) {
        if (values.isEmpty()) {
            // The failing status is what lets a test play a section whose values cannot be read.
            http.route("GET", QStringLiteral("/library/sections/1/") + kind, TestHttpServer::Reply::withStatus(500));
            return;
        }
        Json directories = Json::array();
        for (const auto& [title, key] : values) directories.push_back(Json{{"title", title.toStdString()}, {"key", key.toStdString()}});
        http.route("GET", QStringLiteral("/library/sections/1/") + kind,
                   TestHttpServer::Reply::json(QByteArray::fromStdString(Json{{"MediaContainer", {{"Directory", directories}}}}.dump())));
    }

    QList<FakeAlbum> albums_;
};

// The pointer leads into the caller's list and holds as long as that list lives unchanged. It is
// null for an unknown id, so a test must be sure of the id or check before it dereferences.
const ks::Album* albumWithId(const QList<ks::Album>& albums, const QString& id) {
    for (const ks::Album& album : albums)
        if (album.id == id) return &album;
    return nullptr;
}

TEST(PlexTraits, FewValuesAreReadPerValue) {
    // Two values (the "Album" format never counts) and a style list that cannot be read.
    TraitsServer server({{"a1", {QStringLiteral("EP")}, {QStringLiteral("Live")}, {}},
                         {"a2", {}, {QStringLiteral("Live")}, {}},
                         {"a3", {QStringLiteral("Album")}, {}, {}}},
                        {{QStringLiteral("Album"), QStringLiteral("album")}, {QStringLiteral("EP"), QStringLiteral("ep")}},
                        {{QStringLiteral("Live"), QStringLiteral("live")}}, {});
    auto backend = server.backend();
    runTask(backend->load());
    const QList<ks::Album> albums = runTask(backend->albums(std::nullopt));
    ASSERT_EQ(albums.size(), 3);
    // Album a1 has both the format EP and the subformat Live: the format wins.
    EXPECT_EQ(albumWithId(albums, QStringLiteral("a1"))->releaseType, QStringLiteral("EP"));
    EXPECT_EQ(albumWithId(albums, QStringLiteral("a2"))->releaseType, QStringLiteral("Live"));
    EXPECT_EQ(albumWithId(albums, QStringLiteral("a3"))->releaseType, std::nullopt);
    // One request for format=ep and one for subformat=live. The value "album" costs none, and the
    // unreadable style list does not spoil the other two kinds.
    EXPECT_EQ(server.filteredReads(), 2);
    EXPECT_EQ(server.detailReads(), 0);
    // Size 0 would be a count request. With so few values there is no choice to make between the
    // two ways of reading, so the count would be a wasted request.
    for (const auto& request : server.http.requestsFor(QStringLiteral("/library/sections/1/all")))
        EXPECT_NE(request.header("X-Plex-Container-Size"), "0") << "a count was asked for two values";
}

TEST(PlexTraits, ManyValuesOverFewAlbumsAreReadFromTheDetails) {
    QList<TraitsServer::FakeAlbum> albums;
    // Odd albums get the subformat Live, even ones just the format Album. None of these names is
    // in the value lists below: those lists decide how many filtered reads would be needed, here
    // 30, and the tags themselves come from the details.
    for (int i = 0; i < 100; ++i)
        albums.append({"b" + std::to_string(i), {QStringLiteral("Album")},
                       i % 2 ? QStringList{QStringLiteral("Live")} : QStringList{},
                       {QStringLiteral("Shoegaze"), QStringLiteral("rock")}});
    QList<std::pair<QString, QString>> formats, subformats, styles;
    for (int i = 0; i < 10; ++i) {
        formats.append({QStringLiteral("F%1").arg(i), QStringLiteral("f%1").arg(i)});
        subformats.append({QStringLiteral("S%1").arg(i), QStringLiteral("s%1").arg(i)});
        styles.append({QStringLiteral("Y%1").arg(i), QStringLiteral("y%1").arg(i)});
    }
    TraitsServer server(albums, formats, subformats, styles);
    server.answerDetails();
    auto backend = server.backend();
    runTask(backend->load());
    const QList<ks::Album> listed = runTask(backend->albums(std::nullopt));
    EXPECT_EQ(server.detailReads(), 3); // 40, 40 and 20 albums
    EXPECT_EQ(server.filteredReads(), 0);
    const ks::Album* odd = albumWithId(listed, QStringLiteral("b1"));
    const ks::Album* even = albumWithId(listed, QStringLiteral("b2"));
    ASSERT_TRUE(odd && even);
    EXPECT_EQ(odd->releaseType, QStringLiteral("Live"));
    EXPECT_EQ(even->releaseType, std::nullopt); // only styles: the listed release type stays
    // The style is added behind the listed genre, and "rock" is dropped because it differs from
    // "Rock" in case alone.
    EXPECT_EQ(even->genres, (QStringList{QStringLiteral("Rock"), QStringLiteral("Shoegaze")}));
}

TEST(PlexTraits, ManyValuesOverManyAlbumsAreReadPerValue) {
    QList<std::pair<QString, QString>> formats, subformats, styles;
    for (int i = 0; i < 10; ++i) {
        formats.append({QStringLiteral("F%1").arg(i), QStringLiteral("f%1").arg(i)});
        subformats.append({QStringLiteral("S%1").arg(i), QStringLiteral("s%1").arg(i)});
        styles.append({QStringLiteral("Y%1").arg(i), QStringLiteral("y%1").arg(i)});
    }
    TraitsServer server({}, formats, subformats, styles);
    // Only the count says 50,000 albums: reading them by detail would take 21 + 1250 requests.
    server.http.route("GET", QStringLiteral("/library/sections/1/all"), [](const TestHttpServer::Request& request) {
        // The count request is answered with the large total, the filtered listings with an empty
        // page, so no album has to exist for the backend to weigh the two ways.
        if (request.header("X-Plex-Container-Size") == "0")
            return TestHttpServer::Reply::json(R"({"MediaContainer":{"totalSize":50000}})");
        return TestHttpServer::Reply::json(R"({"MediaContainer":{"totalSize":0,"Metadata":[]}})");
    });
    auto backend = server.backend();
    runTask(backend->load());
    EXPECT_TRUE(runTask(backend->traitsOf(backend->libraries()[0])).isEmpty());
    // Three kinds of ten values with one page each make 30 requests, far below the cost by
    // details.
    EXPECT_EQ(server.filteredReads(), 30);
    EXPECT_EQ(server.detailReads(), 0);
}

TEST(PlexTraits, AreReadOnceAndDroppedWhenTheSectionChanges) {
    // The subformat and style lists answer 500 here, yet the traits are kept below: one readable
    // list is enough for a read to count as done.
    TraitsServer server({{"a1", {QStringLiteral("EP")}, {}, {}}},
                        {{QStringLiteral("EP"), QStringLiteral("ep")}}, {}, {});
    auto backend = server.backend();
    runTask(backend->load());

    // Two album lists at once share one read.
    auto first = backend->albums(std::nullopt);
    // Both tasks are under way before either is awaited, as a QCoro task starts when it is called.
    // The second has to join the running read for the count below to stay at 1.
    auto second = backend->albums(std::nullopt);
    EXPECT_EQ(runTask(std::move(first)).first().releaseType, QStringLiteral("EP"));
    EXPECT_EQ(runTask(std::move(second)).first().releaseType, QStringLiteral("EP"));
    EXPECT_EQ(server.valueListReads(QStringLiteral("format")), 1);
    EXPECT_TRUE(backend->hasTraitsOf(QStringLiteral("1")));

    // The mark is the section key and its contentChangedAt; updatedAt, which is 5 here, does not
    // show in it. An unchanged mark leaves the traits in place.
    EXPECT_EQ(runTask(backend->changeMark()), QStringLiteral("1:100"));
    EXPECT_TRUE(backend->hasTraitsOf(QStringLiteral("1")));
    runTask(backend->albums(std::nullopt));
    EXPECT_EQ(server.valueListReads(QStringLiteral("format")), 1);

    server.mark = 101;
    // Asking for the mark is what drops the traits. The next album list then reads the values
    // again, which brings the count to 2.
    EXPECT_EQ(runTask(backend->changeMark()), QStringLiteral("1:101"));
    EXPECT_FALSE(backend->hasTraitsOf(QStringLiteral("1")));
    runTask(backend->albums(std::nullopt));
    EXPECT_EQ(server.valueListReads(QStringLiteral("format")), 2);
}

TEST(PlexTraits, AFailedReadLeavesTheAlbumsAsListedAndIsTriedAgain) {
    // With all three value lists answering 500 nothing can be read, so the whole trait read fails,
    // unlike a read where one list still answers.
    TraitsServer server({{"a1", {QStringLiteral("EP")}, {}, {}}}, {}, {}, {});
    kstest::LogCapture log;
    auto backend = server.backend();
    runTask(backend->load());
    const QList<ks::Album> albums = runTask(backend->albums(std::nullopt));
    ASSERT_EQ(albums.size(), 1);
    EXPECT_EQ(albums[0].releaseType, std::nullopt);
    EXPECT_TRUE(log.contains(QStringLiteral("plex: the release types and styles of section 1 were not read: ")));
    // A failure is not kept as an empty result. If it were, the next album list would not ask
    // again and the count below would stay at 1.
    EXPECT_FALSE(backend->hasTraitsOf(QStringLiteral("1")));
    runTask(backend->albums(std::nullopt));
    EXPECT_EQ(server.valueListReads(QStringLiteral("format")), 2);
}

} // namespace
