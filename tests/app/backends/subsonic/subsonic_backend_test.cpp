// The Subsonic source against a server played from recordings-shaped answers on 127.0.0.1.

#include "app/backends/subsonic/subsonic_backend.h"
#include "app/backends/subsonic/subsonic_errors.h"
#include "app/backends/subsonic/subsonic_mapping.h"
#include "app/backends/subsonic/subsonic_request.h"
#include "app/core/json_answer.h"
#include "ks_core/models/json_format_error.h"
#include "ks_core/unsupported_error.h"
#include "tests/app/backends/subsonic/subsonic_fake.h"
#include "tests/support/hostile_answers.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTimer>
#include <QRegularExpression>

using namespace std::chrono_literals;
using kstest::runTask;
using kstest::song;
using kstest::SubsonicFake;
using Json = nlohmann::ordered_json;
using Reply = kstest::TestHttpServer::Reply;

namespace {

// Tests create their backends as locals, so these are destroyed before the fixture's server and
// clock, which they use. Routes set on the fake stay until they are replaced, also across several
// backends in one test.
class Subsonic : public ::testing::Test {
protected:
    // Gives a backend that has not been loaded, for tests that look at load() itself or at what
    // works before it.
    std::unique_ptr<app::SubsonicBackend> backend(std::optional<QString> serverId = QStringLiteral("srv")) {
        return std::make_unique<app::SubsonicBackend>(QString::fromLatin1(SubsonicFake::password), serverId, fake.address(),
                                                      QString::fromLatin1(SubsonicFake::user), clock, timing);
    }
    // Needs the routes of fake.basics() to be set first, since load() asks the server at once.
    std::unique_ptr<app::SubsonicBackend> loaded() {
        auto b = backend();
        runTask(b->load());
        return b;
    }

    SubsonicFake fake;
    // Time for the backend's caches moves when a test advances this clock, not while the test
    // waits.
    kstest::FakeClock clock;
    // The request limit leaves room for the answers that tests hold back for up to 500 ms.
    app::SubsonicTiming timing{.requestTimeoutMs = 5'000, .probeTimeoutMs = 300};
};

QStringList trackIdsOf(const QList<ks::Track>& tracks) {
    QStringList ids;
    for (const auto& t : tracks) ids << t.id;
    return ids;
}

// The song count of 2 matches the two songs per album that some getAlbum handlers below send.
Json albumObject(const QString& id, const char* name = "Album") {
    return {{"id", id.toStdString()}, {"name", name}, {"artist", "Ann"}, {"songCount", 2}};
}

// Pages of `total` generated items of the list under `key`, honouring the offset parameter.
Reply pageOf(const QUrlQuery& query, const char* offsetKey, const char* sizeKey, int total, const char* outer,
             const char* inner, const std::function<Json(int)>& make) {
    // A missing offset reads as 0, because toInt() gives 0 for an empty text; one test relies on
    // this to play a server that ignores the offset. An offset past the end gives an empty list,
    // not an error: of 1,200 items, offset 1,000 with size 500 gives 200 and offset 1,500 gives
    // none.
    const int offset = query.queryItemValue(QString::fromLatin1(offsetKey)).toInt();
    const int size = query.queryItemValue(QString::fromLatin1(sizeKey)).toInt();
    Json list = Json::array();
    for (int i = offset; i < std::min(total, offset + size); ++i) list.push_back(make(i));
    return SubsonicFake::ok({{outer, {{inner, list}}}});
}

} // namespace

TEST(SubsonicRequest, addressesCarryTheTokenFirstAndTheMethodsParametersAsAForm) {
    // The fixed seed gives the same salt on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    const auto auth = app::subsonic::authFor("ann", "s3cret", random);
    // The pairs come in the order u, t, s, v, c, f. The checks below depend on it: index 1 is the
    // token and index 2 the salt.
    ASSERT_EQ(auth.size(), 6);
    const QString salt = auth[2].second;
    EXPECT_EQ(salt.size(), 12);
    EXPECT_TRUE(QRegularExpression("^[0-9a-z]{12}$").match(salt).hasMatch());
    // The token is the hexadecimal MD5 of the password followed by the salt. The other way round
    // gives another digest, which a server would refuse.
    EXPECT_EQ(auth[1].second,
              QString::fromLatin1(QCryptographicHash::hash(("s3cret" + salt).toUtf8(), QCryptographicHash::Md5).toHex()));
    app::subsonic::Params params{{"query", "AC/DC & Ünïcode"}, {"size", "500"}};
    app::subsonic::addEach(params, "songId", {"a", "b"});
    // The base path has to keep its "music" segment whether or not the address ends in a slash, so
    // both forms must lead to one address.
    for (const char* base : {"https://host.example:4533/music/", "https://host.example:4533/music"}) {
        const QUrl address = app::subsonic::uriFor(app::subsonic::normalize(QUrl(base)), auth, "search3", params);
        // Compared fully encoded, since the encoding is the point: the & inside the value becomes
        // %26 so that it does not start a new parameter, a space becomes +, and Ü becomes its two
        // UTF-8 bytes %C3%9C. A list is sent by repeating its parameter, songId=a&songId=b.
        EXPECT_EQ(address.toString(QUrl::FullyEncoded),
                  "https://host.example:4533/music/rest/search3?u=ann&t=" + auth[1].second + "&s=" + salt +
                      "&v=1.16.1&c=Kestrand&f=json&query=AC%2FDC+%26+%C3%9Cn%C3%AFcode&size=500&songId=a&songId=b")
            << base;
    }
    // Two addresses for one track differ in salt and token.
    EXPECT_NE(app::subsonic::authFor("ann", "s3cret", random)[2].second, salt);
}

TEST(SubsonicRequest, sourceIdsKeepServerIdsAndSeparateHostPortAndUser) {
    EXPECT_EQ(app::SubsonicBackend::sourceIdFor("srv", "ann"), "subsonic:srv:ann");
    // The scheme's default port is written out, 80 for http and 443 for https, so the id holds a
    // port even if the address names none.
    EXPECT_EQ(app::SubsonicBackend::addressSourceId(QUrl("http://nas.local/"), "ann"), "subsonic:nas.local:80:ann");
    EXPECT_EQ(app::SubsonicBackend::addressSourceId(QUrl("https://nas.local"), "ann"), "subsonic:nas.local:443:ann");
    // Joined without a separator these two would be one id.
    EXPECT_NE(app::SubsonicBackend::addressSourceId(QUrl("http://h:4533"), "1x"),
              app::SubsonicBackend::addressSourceId(QUrl("http://h:45331"), "x"));
}

TEST_F(Subsonic, loadReadsTheServerKindAndItsFolders) {
    struct Case {
        Json ping;
        Json folders;
        QString shown;
        bool navidrome;
        QList<ks::Library> libraries;
    };
    // The first server names no kind and is shown as "Subsonic". The second sends a folder id as a
    // number, which becomes the text "2", and a folder without a name, which is called "Music".
    // The third has its kind shown with a capital letter, and its empty folder list turns into one
    // library with an empty id.
    const QList<Case> cases{
        {Json::object(), Json::array({{{"id", "1"}, {"name", "Music"}}}), "Subsonic", false, {{"1", "Music"}}},
        {{{"type", "navidrome"}, {"openSubsonic", true}}, Json::array({{{"id", 2}}, {{"id", "b"}, {"name", "Books"}}}),
         "Navidrome", true, {{"2", "Music"}, {"b", "Books"}}},
        {{{"type", "gonic"}}, Json::array(), "Gonic", false, {{"", "Music"}}},
    };
    for (const Case& c : cases) {
        fake.basics(c.ping, c.folders);
        fake.on("getOpenSubsonicExtensions", Json{{"openSubsonicExtensions", Json::array()}});
        auto b = backend(std::nullopt);
        // Before load() the kind of server is not known, so the general name stands in.
        EXPECT_EQ(b->displayName(), "Subsonic");
        runTask(b->load());
        EXPECT_EQ(b->displayName(), c.shown);
        EXPECT_EQ(b->isNavidrome(), c.navidrome);
        ASSERT_EQ(b->libraries().size(), c.libraries.size());
        for (qsizetype i = 0; i < c.libraries.size(); ++i) {
            EXPECT_EQ(b->libraries()[i].id, c.libraries[i].id);
            EXPECT_EQ(b->libraries()[i].name, c.libraries[i].name);
        }
        // A label set by the user goes before the kind that the server reported.
        b->setLabel("Home");
        EXPECT_EQ(b->displayName(), "Home");
    }
    // No folder id means no folder parameter.
    fake.on("getArtists", Json{{"artists", {{"index", Json::array()}}}});
    // The fake still plays the last case, a server without folders, so this backend has the single
    // library with the empty id.
    auto b = backend();
    runTask(b->load());
    runTask(b->artists(std::nullopt));
    EXPECT_FALSE(fake.calls("getArtists").last().query.hasQueryItem("musicFolderId"));
}

TEST_F(Subsonic, failedAnswersSayWhatFailed) {
    struct Case {
        Reply reply;
        QString message;
    };
    // Codes 70 and 50 are told in the source's own sentence and the server's text is left out;
    // code 0 says nothing by itself, so the server's text is passed on with a full stop. The last
    // answer is valid JSON but a list where an object is needed.
    const QList<Case> cases{
        {Reply::withStatus(500), "ping failed (500)"},
        {Reply::json(R"({"subsonic-response": {"status": "failed"}})"), "The server reported a problem without saying what it was."},
        {SubsonicFake::error(70, "Not found"), "The server does not have what was asked for."},
        {SubsonicFake::error(0, "Database is locked"), "The server reported a problem: Database is locked."},
        {SubsonicFake::error(50, "Not an admin"), "This account may not do that on the server."},
        {Reply::json("[1, 2]"), "Not a Subsonic answer"},
    };
    for (const Case& c : cases) {
        // The handler refers to the current case. That holds because load() ends within the same
        // turn of the loop and basics() routes ping anew afterwards.
        fake.on("ping", [&](const QUrlQuery&) { return c.reply; });
        auto b = backend();
        EXPECT_EQ(kstest::failureOf(b->load()), c.message);
    }
    // A wrong password is refused by the server; the message never holds the token.
    auto wrong = std::make_unique<app::SubsonicBackend>("nope", std::nullopt, fake.address(), "ann");
    fake.basics();
    EXPECT_EQ(kstest::failureOf(wrong->load()), "The server did not accept the user name or password.");
    // A server that cannot be reached is named by its host only.
    auto gone = std::make_unique<app::SubsonicBackend>("s3cret", std::nullopt, QUrl("http://127.0.0.1:1/"), "ann");
    const QString unreachable = kstest::failureOf(gone->load());
    EXPECT_TRUE(unreachable.startsWith("ping could not reach 127.0.0.1")) << unreachable.toStdString();
    // A "t=" in the message would mean that the query with the token had slipped into it.
    EXPECT_FALSE(unreachable.contains("t=")) << unreachable.toStdString();
}

// A server that takes no tokens refuses a token sign-in (10 where it looks for the password, 41
// where it takes no token for the user) or names an API version from before tokens: the backend
// then signs in with the password in the "enc:" form, in every request and every address it hands
// out. A server that takes tokens keeps getting them.
TEST_F(Subsonic, aServerThatTakesNoTokensIsSignedInToWithThePassword) {
    using app::subsonic::SignIn;
    // The refusal code matters just where takesTokens is false. Two pings mean that a first try
    // with a token was followed by one with the password; one ping means that the token stayed in
    // use.
    struct Case {
        const char* name;
        bool takesTokens;
        int refusal;
        const char* version;
        SignIn signIn;
        qsizetype pings;
    };
    // In the third case the token is accepted and the version alone makes the backend change over.
    // "1.13" without a patch number must not count as older than the version that brought tokens,
    // and a version that cannot be read as a number is no reason to leave them.
    const Case cases[] = {
        {"error 10 to a token", false, 10, "1.10.2", SignIn::password, 2},
        {"error 41 to a token", false, 41, "1.16.1", SignIn::password, 2},
        {"a version from before tokens", true, 10, "1.12.0", SignIn::password, 2},
        {"the version that brought tokens", true, 10, "1.13", SignIn::token, 1},
        {"a version that is no number", true, 10, "latest", SignIn::token, 1},
    };
    fake.takesPasswords = true;
    // The "enc:" form is the hexadecimal text of the password's bytes behind that prefix.
    const QString encoded = QStringLiteral("enc:") + QString::fromLatin1(QByteArray(SubsonicFake::password).toHex());
    ks::Track track;
    track.id = QStringLiteral("t1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server is shared by the cases, so old requests must go or the ping counts would add
        // up.
        fake.server.clearRequests();
        fake.takesTokens = c.takesTokens;
        fake.tokenRefusal = c.refusal;
        fake.basics({{"version", c.version}});
        auto b = backend();
        runTask(b->load());
        EXPECT_EQ(b->signIn(), c.signIn);
        EXPECT_EQ(fake.calls("ping").size(), c.pings);
        const bool withPassword = c.signIn == SignIn::password;
        // One query from a request the backend made itself and two from addresses it hands out,
        // for a stream and for an image. A player or image loader uses those later, so they have
        // to carry the same sign-in.
        for (const QUrlQuery& query : {fake.calls("getMusicFolders").last().query, QUrlQuery(b->streamUri(track).query()),
                                       QUrlQuery(b->imageUri(QStringLiteral("al1"), 300).value().query())}) {
            // An absent parameter reads as an empty text, which equals QString(), so the token
            // cases also check that no password is sent.
            EXPECT_EQ(query.queryItemValue("p", QUrl::FullyDecoded), withPassword ? encoded : QString())
                << query.toString().toStdString();
            // Signed in with the password, neither the token nor its salt may be present.
            EXPECT_EQ(query.hasQueryItem("t") || query.hasQueryItem("s"), !withPassword) << query.toString().toStdString();
        }
    }

    // Told to sign in with the password, as the saved server says, it asks no token first; a wrong
    // password is told in plain words.
    fake.takesTokens = false;
    fake.basics();
    fake.server.clearRequests();
    auto kept = backend();
    // Set before load(), so the first ping already carries the password and one request is enough.
    kept->setSignIn(SignIn::password);
    runTask(kept->load());
    EXPECT_EQ(fake.calls("ping").size(), 1);
    auto wrong = std::make_unique<app::SubsonicBackend>("nope", std::nullopt, fake.address(), "ann");
    EXPECT_EQ(kstest::failureOf(wrong->load()), "The server did not accept the user name or password.");
    // The token was refused first, then the password. The way of signing in stays at the password
    // although load() failed.
    EXPECT_EQ(wrong->signIn(), SignIn::password);
    // A token server that refuses the password is not asked again with it.
    fake.takesTokens = true;
    fake.basics();
    fake.server.clearRequests();
    auto refused = std::make_unique<app::SubsonicBackend>("nope", std::nullopt, fake.address(), "ann");
    EXPECT_EQ(kstest::failureOf(refused->load()), "The server did not accept the user name or password.");
    // A refusal of the credentials is not one of the answers that make the backend change over, so
    // no second ping follows.
    EXPECT_EQ(fake.calls("ping").size(), 1);
    EXPECT_EQ(refused->signIn(), SignIn::token);
}

TEST_F(Subsonic, theChangeMarkJoinsTheScanFiguresAndSkipsARunningScan) {
    struct Case {
        Json status;
        std::optional<QString> mark;
    };
    // The mark is lastScan, count and folderCount joined by colons, with "null" for a missing one.
    // While a scan runs the figures still move, so there is no mark; nor is there one if all three
    // are missing, since "null:null:null" would look like a state that does not change.
    const QList<Case> cases{
        {{{"scanning", true}, {"lastScan", "2026-01-01"}, {"count", 5}}, std::nullopt},
        {{{"scanning", false}, {"lastScan", "2026-01-01T10:00:00Z"}, {"count", 120}},
         "2026-01-01T10:00:00Z:120:null"},
        {{{"scanning", false}, {"count", 3}, {"folderCount", 2}}, "null:3:2"},
        {{{"scanning", false}}, std::nullopt},
    };
    // The backend is not loaded here: asking for the mark does not need it.
    auto b = backend();
    for (const Case& c : cases) {
        fake.on("getScanStatus", Json{{"scanStatus", c.status}});
        EXPECT_EQ(runTask(b->changeMark()), c.mark);
    }
    // An answer without any scan status is no failure; it gives no mark either.
    fake.on("getScanStatus", Json::object());
    EXPECT_EQ(runTask(b->changeMark()), std::nullopt);
    EXPECT_EQ(b->changeCheckInterval(), 120s);
}

TEST(SubsonicMapping, songsBecomeTracks) {
    using namespace app::subsonic;
    const ks::Library music{"1", "Music"};
    // One song with nearly every member that the mapping reads, several of them in odd forms:
    // numbers as text, padded names, blank entries and a contributor without an artist. The checks
    // below tell which of them are repaired and which are dropped.
    const Json full = {
        {"id", "s1"}, {"title", "Tune"}, {"artist", "Ann & Bo"}, {"artistId", "ar1"},
        {"artists", Json::array({{{"id", "ar1"}, {"name", "Ann"}}})},
        {"albumArtists", Json::array({{{"id", "ar1"}, {"name", "Ann"}}, {{"id", "ar2"}, {"name", "Bo"}}})},
        {"displayAlbumArtist", "Various"}, {"album", "Record"}, {"albumId", "al1"}, {"duration", 245},
        {"track", 3}, {"discNumber", 2}, {"year", 1999}, {"suffix", "M4A"}, {"bitRate", 900}, {"userRating", 3},
        {"samplingRate", 44100}, {"bitDepth", 16},
        {"replayGain", {{"trackGain", "-6.5"}, {"albumGain", -7}, {"trackPeak", 0}, {"albumPeak", "x"}}},
        {"played", "2026-03-01T10:00:00Z"}, {"playCount", 4}, {"created", "2025-01-01T00:00:00"},
        {"path", "Ann/Record/03.m4a"},
        {"contributors", Json::array({{{"role", "Composer "}, {"artist", {{"id", "c1"}, {"name", "Cy"}}}},
                                      {{"role", "drums"}, {"subRole", "snare"}, {"artist", {{"name", "Di"}}}},
                                      {{"role", "mixer"}}})},
        {"displayComposer", "Ed"}, {"works", Json::array({{{"name", " "}}, {{"name", " Opus 1 "}}})},
        {"movements", {{"name", "Allegro"}, {"number", 2.9}, {"count", "4"}}}, {"moods", Json::array({" calm ", "", 3})},
        {"comment", "  "}, {"bpm", 120}};
    // The third argument maps disc numbers to titles. The song's discNumber is 2, so it gets
    // "Second disc".
    const ks::Track t = trackFrom(full, music, {{2, "Second disc"}});
    EXPECT_EQ(t.id, "s1");
    EXPECT_EQ(t.mediaKey, "s1");
    EXPECT_EQ(t.sortTitle, "Tune");
    EXPECT_EQ(t.artists.size(), 1);
    EXPECT_EQ(t.albumArtists.size(), 2);
    // The display line "Various" names neither Ann nor Bo, so it is passed over and the names of
    // the two album artists are joined.
    EXPECT_EQ(t.albumArtist, "Ann; Bo");
    EXPECT_EQ(t.duration, 245s);
    // The suffix m4a can hold AAC or ALAC, and the bit rate decides: 900 kbit/s is taken as ALAC.
    // The suffix is matched whatever its case.
    EXPECT_EQ(t.codec, "alac");
    // Servers rate from 1 to 5 stars and the track from 0 to 10, so 3 stars become 6.
    EXPECT_EQ(t.rating, 6.0);
    // Gains are read from text and from numbers alike. A peak of 0 and one that is no number are
    // both left unset.
    EXPECT_EQ(t.gain, -6.5);
    EXPECT_EQ(t.albumGain, -7.0);
    EXPECT_EQ(t.peak, std::nullopt);
    EXPECT_EQ(t.albumPeak, std::nullopt);
    ASSERT_TRUE(t.added.has_value());
    // The text names no time zone and is read as UTC: this is midnight on 1 January 2025 there.
    // Read as local time it would differ from machine to machine.
    EXPECT_EQ(ks::epochMilliseconds(*t.added), 1735689600000);
    // The mixer entry has no artist and is left out. "Composer " is recognised in spite of its
    // capital letter and trailing space, while "drums" becomes the role other with its subRole
    // kept as the detail. The display composer Ed is not added, because Cy is already credited.
    ASSERT_EQ(t.contributors.size(), 2);
    EXPECT_EQ(t.contributors[0], (ks::Credit{ks::CreditRole::composer, "Cy", "c1", std::nullopt}));
    EXPECT_EQ(t.contributors[1], (ks::Credit{ks::CreditRole::other, "Di", std::nullopt, "snare"}));
    // The first work's name is blank, so the second is taken, trimmed.
    EXPECT_EQ(t.work, "Opus 1");
    // 2.9 is cut to 2, not rounded to 3, and the count "4" is accepted as text.
    EXPECT_EQ(t.movementNumber, 2);
    EXPECT_EQ(t.movementCount, 4);
    EXPECT_EQ(t.discSubtitle, "Second disc");
    // " calm " is trimmed; the empty text and the number are left out without failing the song.
    EXPECT_EQ(t.moods, QStringList{"calm"});
    EXPECT_EQ(t.comment, std::nullopt);
    EXPECT_EQ(t.bpm, 120);
    EXPECT_TRUE(t.genres.isEmpty());

    // The display composer comes first when no composer is credited; a single album artist is no list.
    const ks::Track sparse = trackFrom({{"id", "s2"}, {"displayComposer", "Ed"}, {"bpm", 120.5},
                                        {"albumArtists", Json::array({{{"name", "Ann"}}})},
                                        {"displayAlbumArtist", "Ann & Bo"}, {"userRating", 0}, {"starred", "2024"}},
                                       music);
    EXPECT_EQ(sparse.contributors, (QList<ks::Credit>{{ks::CreditRole::composer, "Ed", std::nullopt, std::nullopt}}));
    EXPECT_TRUE(sparse.albumArtists.isEmpty());
    EXPECT_EQ(sparse.albumArtist, std::nullopt);
    // A star without a rating counts as the full 10: the 0 in userRating means "not rated" here
    // and does not win over the star.
    EXPECT_EQ(sparse.rating, 10.0);
    // A tempo with a fraction is left unset instead of being rounded.
    EXPECT_EQ(sparse.bpm, std::nullopt);
    EXPECT_EQ(sparse.duration, 0s);

    // A display line that names one of the artists is kept as sent.
    EXPECT_EQ(albumLine("Ann & Bo", {{"Ann", std::nullopt}, {"Cy", std::nullopt}}), "Ann & Bo");
    // Without a bit rate an m4a file is taken as AAC. Other suffixes pass through as they are,
    // even with a high bit rate.
    EXPECT_EQ(codecOf("m4a", std::nullopt), "aac");
    EXPECT_EQ(codecOf("FLAC", 900), "FLAC");
    // A rating beyond 5 stars is held at the top of the scale: 7 would otherwise give 14.
    EXPECT_EQ(ratingOf({{"userRating", 7}}), 10.0);
    // Some servers send a lone object where a list belongs; it is read as a list of one, while a
    // text gives no objects.
    EXPECT_EQ(objects(Json{{"id", 1}}).size(), objects(Json::array({{{"id", 1}}})).size());
    EXPECT_TRUE(objects(Json("text")).empty());

    // A member of another type than the one read fails the mapping; a song without a text id too.
    EXPECT_THROW(trackFrom({{"id", "s3"}, {"year", "1999"}}, music), ks::JsonFormatError);
    // The id of a song must be text. This is stricter than for folders, whose numeric ids are
    // turned into text.
    EXPECT_THROW(trackFrom({{"id", 5}}, music), ks::JsonFormatError);
}

// Some servers send the bit rate in bit/s: a track's bit rate is in kbit/s either way, and decides
// the codec of an MP4 file by it.
TEST(SubsonicMapping, bitRatesSentInBitsPerSecondBecomeKilobits) {
    using namespace app::subsonic;
    struct Case {
        Json bitRate;
        std::optional<qint64> kbps;
        const char* m4aCodec;
    };
    // From 10,000 on, a number is taken as bit/s, divided by 1,000 and rounded: 97,557 gives 98.
    // 9,999 is just below and stays as it is, which makes it ALAC, while 10,000 becomes 10 and so
    // AAC. The codec has to be chosen after the conversion, or 97,557 would look like ALAC too.
    const Case cases[] = {
        {320, 320, "aac"},      {9'999, 9'999, "alac"}, {10'000, 10, "aac"}, {97'557, 98, "aac"},
        {1'411'200, 1'411, "alac"}, {Json(), std::nullopt, "aac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitRate.dump());
        Json song = {{"id", "s1"}, {"suffix", "m4a"}};
        // The null case stands for a song without the member, so nothing is written into the song
        // for it.
        if (!c.bitRate.is_null()) song["bitRate"] = c.bitRate;
        const ks::Track t = trackFrom(song, {"1", "Music"});
        EXPECT_EQ(t.bitrate, c.kbps);
        EXPECT_EQ(t.codec, c.m4aCodec);
    }
}

TEST(SubsonicMapping, albumsTakeTheirTitleGenresAndArtistsByTheRules) {
    using namespace app::subsonic;
    const ks::Library music{"1", "Music"};
    const ks::Album a = albumFrom({{"id", "al1"}, {"title", "T"}, {"album", "X"}, {"genre", "Rock"},
                                   {"genres", Json::array({{{"name", "Rock"}}, {{"name", "Pop"}}})},
                                   {"artists", Json::array({{{"id", "a1"}, {"name", "Solo"}}})}, {"artist", "Solo"},
                                   {"artistId", "a9"}, {"isCompilation", "yes"},
                                   {"releaseTypes", Json::array({"Compilation"})},
                                   {"originalReleaseDate", {{"year", 1970}}},
                                   {"recordLabels", Json::array({{{"name", " L1 "}}, {{"name", ""}}, {{"name", "L2"}}})}},
                                  music);
    // "title" goes before "album", which is used where no title is sent, as for al2 below.
    EXPECT_EQ(a.title, "T");
    // The single genre and the genre list are merged, and Rock, which is in both, appears once.
    EXPECT_EQ(a.genres, (QStringList{"Rock", "Pop"}));
    // One artist makes no list. Name and id then come from the plain artist members, which is why
    // the id is a9 and not a1.
    EXPECT_TRUE(a.artists.isEmpty());
    EXPECT_EQ(a.artistName, "Solo");
    EXPECT_EQ(a.artistId, "a9");
    // Neither the text "yes" nor the release type marks the album as a compilation. The wrong type
    // is passed over here, whereas genres sent as text fail the mapping below.
    EXPECT_FALSE(a.compilation);
    EXPECT_EQ(a.originalYear, 1970);
    // The label names are trimmed and joined, and the blank one leaves no empty place between the
    // separators.
    EXPECT_EQ(a.label, "L1; L2");
    EXPECT_EQ(albumFrom({{"id", "al2"}, {"album", "Only album"}}, music).title, "Only album");
    EXPECT_THROW(albumFrom({{"id", "al3"}, {"genres", "Rock"}}, music), ks::JsonFormatError);
}

TEST_F(Subsonic, albumListsPageByFiveHundredAndStopWhenAServerIgnoresTheOffset) {
    fake.basics();
    auto b = loaded();
    // The numbers are padded to four digits, so al0002 sorts before al0010 in the alphabetical
    // list that is asked for.
    const auto generated = [](int i) { return albumObject(QStringLiteral("al%1").arg(i, 4, 10, QChar('0'))); };
    fake.on("getAlbumList2", [&](const QUrlQuery& q) { return pageOf(q, "offset", "size", 500, "albumList2", "album", generated); });
    EXPECT_EQ(runTask(b->albums(std::nullopt)).size(), 500);
    // Exactly 500 albums fill the first page, so the backend cannot know that it was the last one.
    // It asks again at offset 500 and ends on the empty page.
    ASSERT_EQ(fake.calls("getAlbumList2").size(), 2);
    EXPECT_EQ(fake.calls("getAlbumList2")[1].query.queryItemValue("offset"), "500");
    EXPECT_EQ(fake.calls("getAlbumList2")[0].query.queryItemValue("type"), "alphabeticalByName");

    // The same full page whatever the offset: the read ends at the first page without news.
    fake.server.clearRequests();
    fake.on("getAlbumList2", [&](const QUrlQuery& q) {
        // Dropping the offset makes pageOf() start at 0 each time. A read that ended just on a
        // short page would go on for ever here.
        QUrlQuery first = q;
        first.removeQueryItem("offset");
        return pageOf(first, "offset", "size", 500, "albumList2", "album", generated);
    });
    EXPECT_EQ(runTask(b->albums(std::nullopt), 20s).size(), 500);
    EXPECT_EQ(fake.calls("getAlbumList2").size(), 2);
}

TEST_F(Subsonic, anAlbumOfAServerWithSeveralFoldersIsReadAndKeepsTheFolderItWasListedIn) {
    fake.basics(Json::object(), Json::array({{{"id", "1"}, {"name", "Music"}}, {{"id", "2"}, {"name", "Books"}}}));
    auto b = loaded();
    // Only folder 2 lists the album, and the getAlbum answer below names no folder, so the listing
    // is the one place where the backend can learn it.
    fake.on("getAlbumList2", [](const QUrlQuery& q) {
        if (q.queryItemValue("musicFolderId") != "2") return SubsonicFake::ok({{"albumList2", {{"album", Json::array()}}}});
        return SubsonicFake::ok({{"albumList2", {{"album", Json::array({albumObject("bk1", "Book")})}}}});
    });
    fake.on("getAlbum", Json{{"album", albumObject("bk1", "Book")}});
    const auto before = runTask(b->album("bk1"));
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->library.id, "1"); // not listed yet: the first folder
    ASSERT_EQ(runTask(b->albums(std::nullopt)).size(), 1);
    // The same request as before the listing; the difference comes from what the backend
    // remembered while it listed the folders.
    const auto after = runTask(b->album("bk1"));
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->title, "Book");
    EXPECT_EQ(after->library.id, "2");
}

TEST_F(Subsonic, tracksByIdAskFourAtATimeAndLeaveOutWhatIsMissing) {
    fake.basics();
    auto b = loaded();
    fake.on("getSong", [](const QUrlQuery& q) {
        const QString id = q.queryItemValue("id");
        // Two ways to say that a song is missing: Subsonic error 70 and a plain HTTP 404.
        // tracksById() leaves the song out for both and keeps the order of the ids asked for.
        if (id == "t2") return SubsonicFake::error(70, "Song not found");
        if (id == "t5") return Reply::withStatus(404);
        return SubsonicFake::ok({{"song", song(id)}});
    });
    EXPECT_EQ(trackIdsOf(runTask(b->tracksById({"t1", "t2", "t3", "t4", "t5", "t6"}))), (QStringList{"t1", "t3", "t4", "t6"}));
    // Only error 70 counts as proof that a track is gone. A 404 may come from something other than
    // the library, so t5 is not reported.
    EXPECT_EQ(runTask(b->tracksGone({"t1", "t2", "t5"})), (QSet<QString>{"t2"}));
    fake.on("getSong", [](const QUrlQuery&) { return Reply::withStatus(500); });
    EXPECT_EQ(kstest::failureOf(b->tracksById({"t1"})), "getSong failed (500)");
    // tracksGone() takes a failing server as "not known to be gone" and names nothing, while
    // tracksById() fails on the same answer.
    EXPECT_TRUE(runTask(b->tracksGone({"t1"})).isEmpty());
}

TEST_F(Subsonic, composersNeedTheExtensionsAndARefusedEmptyQueryGivesNone) {
    fake.basics();
    auto plain = loaded();
    // Without OpenSubsonic no roles are sent that could tell a composer, so the search is not even
    // asked.
    EXPECT_TRUE(runTask(plain->composers(std::nullopt)).isEmpty());
    EXPECT_TRUE(fake.calls("search3").isEmpty());

    fake.basics({{"openSubsonic", true}});
    fake.on("getOpenSubsonicExtensions", Json{{"openSubsonicExtensions", Json::array()}});
    auto extended = loaded();
    // Pat has the role artist alone and is left out.
    fake.on("search3", Json{{"searchResult3", {{"artist", Json::array({{{"id", "c1"}, {"name", "Zed"}, {"roles", {"composer"}}},
                                                                       {{"id", "c2"}, {"name", "amy"}, {"roles", {"composer"}}},
                                                                       {{"id", "p1"}, {"name", "Pat"}, {"roles", {"artist"}}}})}}}});
    const auto found = runTask(extended->composers(std::nullopt));
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].name, "amy"); // sorted by lower-cased name
    // Error 10 is how a server refuses a search with an empty query. It gives an empty list, not a
    // failed read.
    fake.on("search3", [](const QUrlQuery&) { return SubsonicFake::error(10, "Required parameter is missing"); });
    EXPECT_TRUE(runTask(extended->composers(std::nullopt)).isEmpty());
}

TEST_F(Subsonic, genresListThoseWithAlbumsOrSongs) {
    fake.basics();
    auto b = loaded();
    // A genre stays if either count is above zero, and a missing count is taken as zero: "None"
    // goes, while Ambient stays on its albumCount alone. The result is sorted by name, since rock
    // was sent first.
    fake.on("getGenres", Json{{"genres", {{"genre", Json::array({{{"value", "rock"}, {"albumCount", 0}, {"songCount", 3}},
                                                                 {{"value", "Empty"}, {"albumCount", 0}, {"songCount", 0}},
                                                                 {{"value", "None"}},
                                                                 {{"value", "Ambient"}, {"albumCount", 2}}})}}}});
    const auto list = runTask(b->genres());
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].name, "Ambient");
    EXPECT_EQ(list[1].name, "rock");
}

TEST_F(Subsonic, wholeReadsPageSongsOrWalkTheAlbums) {
    fake.basics();
    auto b = loaded();
    // Ten songs share an album: s0 to s9 belong to al0.
    const auto songs = [](int i) { return song(QStringLiteral("s%1").arg(i), QStringLiteral("al%1").arg(i / 10)); };
    QList<int> batchSizes;
    // The lambda is a coroutine, so its captures live in the callable and not in the task. Holding
    // it in a local keeps them alive for as long as a read may call it.
    const ks::TrackBatch collect = [&](QList<ks::Track> batch) -> QCoro::Task<void> {
        batchSizes << int(batch.size());
        co_return;
    };

    // 1,200 songs: three pages, three batches.
    fake.on("search3", [&](const QUrlQuery& q) { return pageOf(q, "songOffset", "songCount", 1200, "searchResult3", "song", songs); });
    runTask(b->readTracks(std::nullopt, collect));
    EXPECT_EQ(batchSizes, (QList<int>{500, 500, 200}));
    EXPECT_TRUE(fake.calls("getAlbumList2").isEmpty());

    // Expected 1,000 and 960 found: one more page, then no walk; 940 found needs the walk.
    fake.on("getAlbumList2", Json{{"albumList2", {{"album", Json::array({albumObject("w1"), albumObject("w2")})}}}});
    fake.on("getAlbum", [](const QUrlQuery& q) {
        const QString id = q.queryItemValue("id");
        return SubsonicFake::ok({{"album", {{"id", id.toStdString()}, {"song", Json::array({song(id + "-1", id), song(id + "-2", id)})}}}});
    });
    // Both totals end on a short second page, 460 and 440 songs, below the expected 1,000, so a
    // third page is asked to be sure. A shortfall of 40 in 1,000 is then accepted and one of 60 is
    // not, so the limit lies between the two.
    for (const auto& [found, walks] : QList<std::pair<int, bool>>{{960, false}, {940, true}}) {
        // The copy can be captured by value, which a structured binding does not allow before
        // C++20. The handler stays with the fake after this turn of the loop, so it must not refer
        // to the loop's variables.
        const int total = found;
        fake.server.clearRequests();
        batchSizes.clear();
        fake.on("search3", [&, total](const QUrlQuery& q) {
            return pageOf(q, "songOffset", "songCount", total, "searchResult3", "song", songs);
        });
        runTask(b->readTracks(std::nullopt, collect, 1000));
        EXPECT_EQ(fake.calls("search3").size(), 3) << total;
        EXPECT_EQ(!fake.calls("getAlbumList2").isEmpty(), walks) << total;
    }

    // A refused empty query: the album walk hands over every album's tracks.
    batchSizes.clear();
    fake.on("search3", [](const QUrlQuery&) { return SubsonicFake::error(10, "query is required"); });
    runTask(b->readTracks(std::nullopt, collect));
    // The walk gives one batch per album, here w1 and w2 with two tracks each.
    EXPECT_EQ(batchSizes, (QList<int>{2, 2}));

    // A failure on a later page fails the read.
    fake.on("search3", [&](const QUrlQuery& q) {
        // The first page succeeds and the second does not. The read must not end as if the songs
        // already handed over were the whole library.
        if (q.queryItemValue("songOffset") != "0") return Reply::withStatus(503);
        return pageOf(q, "songOffset", "songCount", 1200, "searchResult3", "song", songs);
    });
    EXPECT_EQ(kstest::failureOf(b->readTracks(std::nullopt, collect)), "search3 failed (503)");
}

TEST_F(Subsonic, allTracksAtOnceWalkTheAlbumsOnAWorkerAndFailWhole) {
    fake.basics();
    auto b = loaded();
    Json albums = Json::array();
    // Thirty albums with two-digit ids, so the expected order below can be built from the number
    // alone.
    for (int i = 0; i < 30; ++i) albums.push_back(albumObject(QStringLiteral("al%1").arg(i, 2, 10, QChar('0'))));
    fake.on("getAlbumList2", Json{{"albumList2", {{"album", albums}}}});
    fake.on("getAlbum", [](const QUrlQuery& q) {
        const QString id = q.queryItemValue("id");
        auto reply = SubsonicFake::ok({{"album", {{"id", id.toStdString()}, {"song", Json::array({song(id + "a", id), song(id + "b", id)})}}}});
        // The first albums answer after the others: the list keeps the album order all the same.
        if (id == "al00") reply.delayMs = 300;
        if (id == "al01") reply.delayMs = 150;
        return reply;
    });
    // The result has to follow the album list, not the order in which the answers arrive.
    // Collected as they came in, the tracks of al00 would stand behind those of later albums.
    const auto all = runTask(b->tracks(std::nullopt));
    QStringList expected;
    for (int i = 0; i < 30; ++i)
        for (const char* side : {"a", "b"}) expected << QStringLiteral("al%1%2").arg(i, 2, 10, QChar('0')).arg(side);
    QStringList ids;
    for (const ks::Track& t : all) ids << t.id;
    EXPECT_EQ(ids, expected);
    // Thirty albums with two songs each.
    EXPECT_EQ(runTask(b->trackTotal()), 60);

    // One failed album fails the whole call: a list without its tracks would look complete to the
    // caller. The failure is set for one request, so it also shows that the album is not asked for
    // again.
    fake.server.failNext("/music/rest/getAlbum", Reply::withStatus(500));
    EXPECT_EQ(kstest::failureOf(b->tracks(std::nullopt)), "getAlbum failed (500)");
}

TEST_F(Subsonic, streamsTranscodeOnlyWhenTheQualityAsksAndTheServerCan) {
    fake.basics();
    auto plain = loaded();
    ks::Track t{.id = "t1"};
    t.bitrate = 96;
    // wanted is the codec that the caller asks for, and plainServer is what a server without a
    // known kind is then told to send; no value means that the file is sent as it is.
    struct Case {
        std::optional<qint64> bitrate;
        ks::StreamQuality quality;
        std::optional<ks::StreamCodec> wanted;
        std::optional<ks::StreamCodec> plainServer;
    };
    // Original quality wins over a wanted codec, and a track of 96 kbit/s is already small enough
    // for low. An unknown bit rate is not trusted to be small, so it is transcoded, and Opus gives
    // way to MP3 on this server.
    const QList<Case> cases{
        {96, ks::StreamQuality::original, ks::StreamCodec::opus, std::nullopt},
        {96, ks::StreamQuality::low, std::nullopt, std::nullopt},
        {std::nullopt, ks::StreamQuality::low, ks::StreamCodec::opus, ks::StreamCodec::mp3},
        {1411, ks::StreamQuality::high, std::nullopt, ks::StreamCodec::mp3},
    };
    for (const Case& c : cases) {
        t.bitrate = c.bitrate;
        EXPECT_EQ(plain->transcodeFor(t, c.wanted, c.quality), c.plainServer);
    }
    // "raw" tells the server to send the stored file, so a bit rate limit would make no sense
    // beside it.
    const QUrlQuery raw(plain->streamUri(t, ks::StreamQuality::original));
    EXPECT_EQ(raw.queryItemValue("format"), "raw");
    EXPECT_FALSE(raw.hasQueryItem("maxBitRate"));
    // The track still has the 1,411 kbit/s of the last case, which is why this address asks for a
    // conversion.
    const QUrlQuery low(plain->streamUri(t, ks::StreamQuality::low, ks::StreamCodec::opus));
    EXPECT_EQ(low.queryItemValue("format"), "mp3");
    EXPECT_EQ(low.queryItemValue("maxBitRate"), QString::number(*ks::musicBitrate(ks::StreamQuality::low)));
    // An item without a cover has an empty image id and gets no address.
    EXPECT_EQ(plain->imageUri("", 300), std::nullopt);
    EXPECT_EQ(QUrlQuery(*plain->imageUri("cv1", 300)).queryItemValue("size"), "300");

    fake.basics({{"type", "navidrome"}});
    auto navidrome = loaded();
    t.bitrate = std::nullopt;
    // Navidrome gets Opus where the caller names no codec, and a named one is still respected.
    EXPECT_EQ(navidrome->transcodeFor(t, std::nullopt, ks::StreamQuality::low), ks::StreamCodec::opus);
    EXPECT_EQ(navidrome->transcodeFor(t, ks::StreamCodec::mp3, ks::StreamQuality::low), ks::StreamCodec::mp3);
}

// A playlist the fake holds and edits as a server would, by position.
class SubsonicPlaylist : public Subsonic {
protected:
    void SetUp() override {
        fake.basics();
        // Builds the answer from the present entries, so a read after an edit sees its effect. The
        // entries have no ids of their own: the backend has to name them by position.
        fake.on("getPlaylist", [this](const QUrlQuery&) {
            Json entries = Json::array();
            for (const QString& id : entries_) entries.push_back(song(id));
            return SubsonicFake::ok({{"playlist", {{"id", "p1"}, {"entry", entries}}}});
        });
        fake.on("updatePlaylist", [this](const QUrlQuery& q) {
            // Fails the next refuseAdds_ requests that add songs, before anything is changed.
            // Requests that just remove pass and use up no refusal.
            if (refuseAdds_ && q.hasQueryItem("songIdToAdd") && refuseAdds_-- > 0) return Reply::withStatus(500);
            QList<int> removals;
            for (const QString& index : q.allQueryItemValues("songIndexToRemove")) removals << index.toInt();
            // The highest index is removed first, because each removal shifts the entries behind
            // it. For 1 and 3 in a to e this takes d, then b; in rising order the second step
            // would take e instead of d.
            std::sort(removals.rbegin(), removals.rend());
            for (int index : removals) entries_.removeAt(index);
            // Added songs go to the end, after the removals. There is no way to insert, which is
            // why a move has to empty the list and fill it again.
            entries_ << q.allQueryItemValues("songIdToAdd");
            return SubsonicFake::ok();
        });
    }

    QStringList entries_{"a", "b", "c", "d", "e"};
    int refuseAdds_ = 0;
};

TEST_F(SubsonicPlaylist, aMoveRewritesTheWholePlaylist) {
    auto b = loaded();
    // The third argument names the entry to stand behind: d goes after a. Without one, as in the
    // second move, the entry goes to the front.
    runTask(b->movePlaylistItem("p1", "3", "0"));
    EXPECT_EQ(entries_, (QStringList{"a", "d", "b", "c", "e"}));
    const auto rewrite = fake.calls("updatePlaylist");
    // One request takes out all five entries by index and the next adds them in the new order.
    // Between the two the playlist is empty on the server.
    ASSERT_EQ(rewrite.size(), 2);
    EXPECT_EQ(rewrite[0].query.allQueryItemValues("songIndexToRemove"), (QStringList{"0", "1", "2", "3", "4"}));
    // The caller's item ids still name the entries it saw: "1" is still b.
    runTask(b->movePlaylistItem("p1", "1", std::nullopt));
    EXPECT_EQ(entries_, (QStringList{"b", "a", "d", "c", "e"}));
}

TEST_F(SubsonicPlaylist, aFailedRefillPutsTheOldOrderBackAndFails) {
    auto b = loaded();
    runTask(b->playlistItems("p1"));
    // The removal passes, the first refill is refused, and the attempt to put the old order back
    // succeeds because the one refusal is used up.
    refuseAdds_ = 1;
    const QString failure = kstest::failureOf(b->movePlaylistItem("p1", "4", std::nullopt));
    EXPECT_EQ(failure, "The playlist could not be reordered (updatePlaylist failed (500)). It keeps its old order.");
    EXPECT_EQ(entries_, (QStringList{"a", "b", "c", "d", "e"}));
}

TEST_F(SubsonicPlaylist, quickRemovalsRemoveTheEntriesTheCallerSawOneAtATime) {
    auto b = loaded();
    const auto items = runTask(b->playlistItems("p1"));
    ASSERT_EQ(items.size(), 5);
    // Two removals started together, with ids of the same read.
    auto first = b->removeFromPlaylist("p1", items[1].itemId);
    // When this one runs, b is gone and d has moved from position 3 to 2. Sent unchanged, index 3
    // would remove e. The removals must also not overlap, or both would count from the same old
    // state.
    auto second = b->removeFromPlaylist("p1", items[3].itemId);
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(entries_, (QStringList{"a", "c", "e"}));

    // Changed elsewhere: the ids may name other entries now, so nothing is removed.
    entries_ = {"x", "a", "c", "e"};
    EXPECT_EQ(kstest::failureOf(b->removeFromPlaylist("p1", "0")),
              "The playlist was changed elsewhere. Open it again, then try once more.");
    EXPECT_EQ(entries_.size(), 4);
    // Item ids are positions, not song ids. "x" is a song in the list by now, yet it names no
    // entry.
    EXPECT_EQ(kstest::failureOf(b->removeFromPlaylist("p1", "x")), "The playlist has no entry \"x\".");
}

TEST_F(Subsonic, ratingsStarTheRightKindAndComeBackAsKept) {
    fake.basics();
    auto b = loaded();
    for (const char* method : {"setRating", "star", "unstar"}) fake.on(method, Json::object());
    fake.on("getAlbumList2", Json{{"albumList2", {{"album", Json::array({albumObject("al1")})}}}});
    // Listing the album teaches the backend that al1 is one. The star request needs to know,
    // because albums go in albumId and other items in id.
    runTask(b->albums(std::nullopt));
    struct Case {
        QString id;
        double rating;
        QString stars;
        double kept;
        QString starMethod;
        QString key;
    };
    // Ratings from 0 to 10 become stars by halving and rounding up, and the kept value is twice
    // the stars: 5 gives 3 stars and comes back as 6, 1 gives 1 star and comes back as 2. Rating 0
    // takes the star away; the other ratings here set it.
    const QList<Case> cases{{"al1", 5, "3", 6, "star", "albumId"},
                            {"unknown", 1, "1", 2, "star", "id"},
                            {"unknown", 0, "0", 0, "unstar", "id"},
                            {"unknown", 10, "5", 10, "star", "id"}};
    for (const Case& c : cases) {
        fake.server.clearRequests();
        EXPECT_EQ(runTask(b->setRating(c.id, c.rating)), c.kept);
        EXPECT_EQ(fake.calls("setRating").last().query.queryItemValue("rating"), c.stars);
        ASSERT_EQ(fake.calls(c.starMethod).size(), 1);
        EXPECT_EQ(fake.calls(c.starMethod).last().query.queryItemValue(c.key), c.id);
    }
    EXPECT_THROW(runTask(b->mergeAlbums("a", {"b"})), ks::UnsupportedError);
    EXPECT_EQ(kstest::failureOf(b->updateMetadata({})), "Subsonic servers do not support metadata editing");

    // A refused star stands for a starred item only when the server shows the item starred.
    fake.on("star", [](const auto&) { return SubsonicFake::error(0, "Track t1 already starred"); });
    fake.on("getSong", Json{{"song", {{"id", "t1"}, {"title", "One"}, {"starred", "2026-12-01T10:00:00Z"}}}});
    // The backend looks the song up after the refusal. It carries a starred date, so what was
    // wanted is already so and the rating counts as set.
    EXPECT_EQ(runTask(b->setRating("t1", 6)), 6);
    fake.on("getSong", Json{{"song", {{"id", "t1"}, {"title", "One"}}}});
    // The song is not starred after all, so the server's refusal is passed on.
    EXPECT_EQ(kstest::failureOf(b->setRating("t1", 6)), "The server reported a problem: Track t1 already starred.");
}

TEST_F(Subsonic, playReportsAnnounceThenSubmitOnceUntilAStop) {
    fake.basics();
    auto b = loaded();
    fake.on("scrobble", Json::object());
    ks::Track t{.id = "t1"};
    t.duration = 200s;
    // Sends one report and tells what reached the server: "false" for the announcement that a
    // track is playing, "true" for a submitted play, "-" for no request.
    const auto report = [&](ks::PlaybackState state, ks::Duration at) {
        fake.server.clearRequests();
        runTask(b->reportPlayback(t, state, at));
        const auto calls = fake.calls("scrobble");
        return calls.isEmpty() ? QString("-") : calls.last().query.queryItemValue("submission");
    };
    EXPECT_EQ(report(ks::PlaybackState::playing, 10s), "false");
    // 180 of 200 seconds is far enough for the play to count, and 10 seconds was not. The report
    // ten seconds later is silent, since this play is already submitted.
    EXPECT_EQ(report(ks::PlaybackState::playing, 180s), "true");
    EXPECT_EQ(report(ks::PlaybackState::playing, 190s), "-");
    EXPECT_EQ(report(ks::PlaybackState::paused, 5s), "-");
    EXPECT_EQ(report(ks::PlaybackState::stopped, 190s), "-");
    // The stop ended the earlier play, so the same track counts afresh and is submitted again.
    EXPECT_EQ(report(ks::PlaybackState::playing, 195s), "true");
    t.duration = 0s;
    t.id = "t2";
    // With a length of 0 there is no telling how far the track has got, and nothing is sent.
    EXPECT_EQ(report(ks::PlaybackState::playing, 30s), "-");
}

TEST_F(Subsonic, bookPlacesAreKeptAsOneBookmark) {
    fake.basics();
    auto b = loaded();
    // The newest bookmark of them all belongs to a track outside the book and must not be picked.
    // Among the book's own, p3 was changed after p1, and p2 has no date at all.
    Json bookmarks = Json::array({{{"position", 5000}, {"changed", "2026-01-02T00:00:00Z"}, {"entry", {{"id", "p1"}}}},
                                  {{"position", 7000.4}, {"changed", "2026-01-03T00:00:00Z"}, {"entry", {{"id", "p3"}}}},
                                  {{"position", 9000}, {"changed", "2026-01-09T00:00:00Z"}, {"entry", {{"id", "other"}}}},
                                  {{"position", 1}, {"entry", {{"id", "p2"}}}}});
    fake.on("getBookmarks", [&](const QUrlQuery&) { return SubsonicFake::ok({{"bookmarks", {{"bookmark", bookmarks}}}}); });
    fake.on("createBookmark", Json::object());
    fake.on("deleteBookmark", Json::object());
    const QList<ks::Track> book{{.id = "p1"}, {.id = "p2"}, {.id = "p3"}};
    const auto place = runTask(b->bookPlace(book));
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->index, 2);
    // Positions are in milliseconds, and the fraction of 7000.4 is dropped.
    EXPECT_EQ(place->position, 7000ms);

    // 61,500,700 microseconds are sent as 61,500 whole milliseconds, for the track at index 1, p2.
    runTask(b->keepBookPlace(book, 1, 61'500'700us));
    EXPECT_EQ(fake.calls("createBookmark").last().query.queryItemValue("position"), "61500");
    EXPECT_EQ(fake.calls("createBookmark").last().query.queryItemValue("comment"), "Kestrand");
    QStringList deleted;
    for (const auto& call : fake.calls("deleteBookmark")) deleted << call.query.queryItemValue("id");
    // The new bookmark on p2 must be the book's only one, or an older one could be read back as
    // the place. The bookmark of the other track is left alone.
    EXPECT_EQ(deleted, (QStringList{"p1", "p3"}));
    fake.server.clearRequests();
    // Index 3 lies just past the last of three tracks, so no request is made, not even to read the
    // bookmarks.
    runTask(b->keepBookPlace(book, 3, 1s));
    EXPECT_TRUE(fake.server.requests().isEmpty());
}

TEST_F(Subsonic, structuredLyricsPreferSyncedEntriesInTheSystemLanguage) {
    fake.basics({{"openSubsonic", true}});
    fake.on("getOpenSubsonicExtensions", Json{{"openSubsonicExtensions", Json::array({{{"name", "songLyrics"}, {"versions", {1}}}})}});
    const QString system = QLocale::system().name().section('_', 0, 0);
    // Picks a language that differs from the system's, so neither entry matches it. The synced one
    // must then win over the plain one although it comes second.
    const std::string other = system == "de" ? "eng" : "deu";
    fake.on("getLyricsBySongId",
            Json{{"lyricsList",
                  {{"structuredLyrics",
                    Json::array({{{"lang", "xxx"}, {"synced", false}, {"line", Json::array({{{"value", "\nplain\n\nline\n"}}})}},
                                 {{"lang", other}, {"synced", true}, {"offset", 500},
                                  {"line", Json::array({{{"start", 2000}, {"value", "later"}}, {{"start", "300"}, {"value", "one\ntwo"}},
                                                        {{"start", 900}, {"value", ""}}})}}})}}}});
    auto b = loaded();
    const auto lyrics = runTask(b->lyrics({.id = "t1", .title = "T", .artistName = "A"}));
    ASSERT_TRUE(lyrics.has_value());
    EXPECT_TRUE(lyrics->synced);
    EXPECT_EQ(lyrics->source, ks::LyricsSource::server);
    // The offset of 500 ms is taken off each start: 900 becomes 400 and 2000 becomes 1500, while
    // "300", accepted as text, would be -200 and is held at 0. Lines are sorted by time, a line
    // break inside a value makes two lines with the same time, and an empty line is kept.
    EXPECT_EQ(lyrics->lines, (QList<ks::LyricLine>{{"one", 0ms}, {"two", 0ms}, {"", 400ms}, {"later", 1500ms}}));
    EXPECT_TRUE(fake.calls("getLyrics").isEmpty());
}

TEST_F(Subsonic, theExtensionsProbeIsAskedAgainAfterItFailed) {
    fake.basics({{"openSubsonic", true}});
    fake.on("getOpenSubsonicExtensions", [](const QUrlQuery&) { return Reply::withStatus(503); });
    fake.on("getLyrics", Json{{"lyrics", {{"artist", "A"}, {"title", "T"}, {"value", "words\nmore"}}}});
    auto b = loaded();
    const ks::Track t{.id = "t1", .title = "T", .artistName = "A"};
    // The failure is reported, not taken as "no extensions"; otherwise a short outage would hide
    // the server's own lyrics from then on.
    EXPECT_EQ(kstest::failureOf(b->lyrics(t)), "getOpenSubsonicExtensions failed (503)");
    // The server now answers that it has no extensions, so the lyrics come from the older request
    // by artist and title.
    fake.on("getOpenSubsonicExtensions", Json{{"openSubsonicExtensions", Json::array()}});
    const auto found = runTask(b->lyrics(t));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->lines.size(), 2);
    // One failed probe and one that was answered: the failure was not remembered as a result.
    EXPECT_EQ(fake.calls("getOpenSubsonicExtensions").size(), 2);
}

TEST_F(Subsonic, lyricsByTitleMustMatchAndARefusalIsRemembered) {
    fake.basics();
    auto b = loaded();
    const ks::Track t{.id = "t1", .title = "Song", .artistName = "Ann"};
    // The title fits but the artist does not. Such an answer is dropped, since it holds the words
    // of another song.
    fake.on("getLyrics", Json{{"lyrics", {{"artist", "Someone else"}, {"title", "Song"}, {"value", "words"}}}});
    EXPECT_EQ(runTask(b->lyrics(t)), std::nullopt);
    fake.on("getLyrics", [](const QUrlQuery&) { return Reply::withStatus(404); });
    EXPECT_EQ(runTask(b->lyrics(t)), std::nullopt);
    EXPECT_EQ(runTask(b->lyrics(t)), std::nullopt);
    // One request for the lyrics that did not match and one that got the 404. The third call asks
    // nothing, because the server is now known not to offer the request.
    EXPECT_EQ(fake.calls("getLyrics").size(), 2);
    // This server did not declare itself OpenSubsonic, so it is not asked for extensions.
    EXPECT_TRUE(fake.calls("getOpenSubsonicExtensions").isEmpty());
}

TEST_F(Subsonic, searchMergesLibrariesAndFindsPlaylistsByName) {
    fake.basics(Json::object(), Json::array({{{"id", "1"}, {"name", "Music"}}, {{"id", "2"}, {"name", "Books"}}}));
    auto b = loaded();
    // Both folders return the same artist, the album "shared" and the song; folder 2 adds an album
    // of its own. Merged by id that makes two albums, not three.
    fake.on("search3", [](const QUrlQuery& q) {
        Json artists = Json::array({{{"id", "ar1"}, {"name", "Abba"}, {"roles", {"composer", "artist"}}}});
        Json albums = Json::array({albumObject("shared")});
        if (q.queryItemValue("musicFolderId") == "2") albums.push_back(albumObject("own2"));
        return SubsonicFake::ok({{"searchResult3", {{"artist", artists}, {"album", albums}, {"song", Json::array({song("s1")})}}}});
    });
    fake.on("getPlaylists", Json{{"playlists", {{"playlist", Json::array({{{"id", "p1"}, {"name", "ABBA hits"}}, {{"id", "p2"}, {"name", "Jazz"}}})}}}});
    const auto results = runTask(b->search("  ab ", 10, QSet<QString>{"1", "2"}));
    EXPECT_EQ(results.albums.size(), 2);
    EXPECT_EQ(results.artists.size(), 1);
    // Abba has both roles, so the one answer fills the artists and the composers.
    EXPECT_EQ(results.composers.size(), 1);
    ASSERT_EQ(results.playlists.size(), 1);
    // The server has no search for playlists here: the backend reads the list and compares names
    // itself, so "ab" finds "ABBA hits" whatever the case.
    EXPECT_EQ(results.playlists[0].id, "p1");
    EXPECT_EQ(fake.calls("search3")[0].query.queryItemValue("query"), "ab");

    fake.server.clearRequests();
    // Library 9 does not exist on this server, so there is no folder to search. Playlists belong
    // to no library and are still asked for.
    const auto none = runTask(b->search("qq", 10, QSet<QString>{"9"}));
    EXPECT_TRUE(fake.calls("search3").isEmpty());
    EXPECT_EQ(fake.calls("getPlaylists").size(), 1);
    EXPECT_TRUE(none.playlists.isEmpty());
    fake.server.clearRequests();
    // Nothing is left of the query after trimming, so the search ends before any request.
    runTask(b->search("   ", 10));
    EXPECT_TRUE(fake.server.requests().isEmpty());
}

// A hostile server: an answer nested 100,000 levels deep, and answers of 1.5 GiB that the server
// makes up as it sends them. Each fails the read with the source's sentence, and a large one is
// cut off early: the server never gets to send it whole.
TEST_F(Subsonic, answersNestedTooDeepOrTooLargeFailWithTheSourcesSentence) {
    fake.basics();
    auto b = loaded();
    // Playlists are read along with the search, so they need a good answer for the failure to be
    // that of search3.
    fake.on("getPlaylists", Json{{"playlists", Json::object()}});
    struct Case {
        const char* name;
        Reply reply;
        QString failure;
    };
    const std::vector<Case> cases{
        {"100,000 levels deep",
         Reply::json(kstest::deeplyNested(100'000, R"({"subsonic-response":{"status":"ok","searchResult3":{"song":[)", "]}}}")),
         QStringLiteral("The Subsonic answer could not be read: it is nested more than 256 levels deep.")},
        {"1.5 GiB, its length declared", kstest::hugeAnswer(true),
         QStringLiteral("The Subsonic answer could not be read: it is larger than 128 MB.")},
        {"1.5 GiB, its length unknown", kstest::hugeAnswer(false),
         QStringLiteral("The Subsonic answer could not be read: it is larger than 128 MB.")},
        {"1.5 GiB in chunks", kstest::hugeChunkedAnswer(),
         QStringLiteral("The Subsonic answer could not be read: it is larger than 128 MB.")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The handler holds a copy of its own, as it stays with the fake after this turn of the
        // loop.
        const Reply reply = test.reply;
        fake.on("search3", [reply](const QUrlQuery&) { return reply; });
        EXPECT_EQ(kstest::failureOf(b->search("abba", 10), 120s), test.failure);
    }
    const auto sendings = fake.server.madeUpSendings();
    // Three, since the deeply nested answer is an ordinary text and not one that the server makes
    // up while it sends.
    ASSERT_EQ(sendings.size(), 3);
    for (const auto& sent : sendings) {
        EXPECT_FALSE(sent.whole);
        // The server may have written somewhat more than the 128 MB that are accepted, because
        // data already on its way is counted too. The bound allows for that and is still far from
        // 1.5 GiB.
        EXPECT_LE(sent.written, kstest::writtenPastACapAtMost(qint64(128) << 20));
    }
}

// One page that lists 200,000 albums (asked for 500) is parsed and mapped on a worker: the UI
// thread's event loop goes on turning while it is.
TEST_F(Subsonic, aHugeAlbumPageIsReadWhileTheEventLoopTurns) {
    fake.basics();
    auto b = loaded();
    constexpr int listed = 200'000;
    QByteArray page = R"({"subsonic-response":{"status":"ok","albumList2":{"album":[)";
    for (int i = 0; i < listed; ++i) {
        if (i > 0) page += ',';
        page += R"({"id":"al)" + QByteArray::number(i) + R"(","name":"Album )" + QByteArray::number(i) + R"(","artist":"Ann"})";
    }
    page += "]}}}";
    fake.on("getAlbumList2", [page](const QUrlQuery& q) {
        // Any other offset gets an empty list, which ends the paging after the one huge page.
        return q.queryItemValue("offset") == "0" ? Reply::json(page) : SubsonicFake::ok({{"albumList2", Json::object()}});
    });
    int turnsWhileApart = 0;
    QTimer beat;
    beat.setInterval(0);
    // A timer with interval 0 fires on each turn of the event loop. Turns are counted just while
    // the backend has a queue for its answers, so those spent waiting on the network before that
    // do not make the test pass.
    QObject::connect(&beat, &QTimer::timeout, [&] {
        if (app::JsonAnswer::hasQueue(b.get())) ++turnsWhileApart;
    });
    beat.start();
    const QList<ks::Album> albums = runTask(b->albums(std::nullopt), 240s);
    beat.stop();
    ASSERT_EQ(albums.size(), listed);
    EXPECT_EQ(albums.front().title, QStringLiteral("Album 0"));
    // Were the page read on the UI thread, the timer could not fire in the meantime and the count
    // would stay 0.
    EXPECT_GT(turnsWhileApart, 0);
}

TEST_F(Subsonic, appearancesAndCreditsShareOneSongSearchForAWhile) {
    fake.basics({{"openSubsonic", true}});
    fake.on("getOpenSubsonicExtensions", Json{{"openSubsonicExtensions", Json::array()}});
    auto b = loaded();
    fake.on("getArtist", Json{{"artist", {{"id", "ar1"}, {"name", " Ann "}, {"album", Json::array({albumObject("own")})}}}});
    Json songs = Json::array();
    // Completes a song with its album, artists and contributors, the members that decide where it
    // shows up for an artist.
    auto with = [](Json s, const char* album, Json artists, Json contributors) {
        s["albumId"] = album;
        s["artists"] = artists;
        s["contributors"] = contributors;
        return s;
    };
    const Json ann = Json::array({{{"id", "ar1"}, {"name", "Ann"}}});
    // Song 1 is on Ann's own album and no guest appearance. Songs 2 and 3 share the album "guest",
    // which must be listed once. Song 4 is by someone else and credits Ann for a role that is not
    // known, so it counts as a credit and not as an appearance.
    songs.push_back(with(song("1"), "own", ann, Json::array()));
    songs.push_back(with(song("2"), "guest", ann, Json::array({{{"role", "Composer "}, {"artist", {{"id", "ar1"}}}}})));
    songs.push_back(with(song("3"), "guest", ann, Json::array()));
    songs.push_back(with(song("4"), "other", Json::array({{{"id", "x"}}}), Json::array({{{"role", "zither"}, {"artist", {{"id", "ar1"}}}}})));
    fake.on("search3", [&](const QUrlQuery&) { return SubsonicFake::ok({{"searchResult3", {{"song", songs}}}}); });
    const auto appears = runTask(b->appearsOn("ar1"));
    ASSERT_EQ(appears.size(), 1);
    EXPECT_EQ(appears[0].id, "guest");
    // The artist's name came as " Ann " and is trimmed before it is searched for.
    EXPECT_EQ(fake.calls("search3").last().query.queryItemValue("query"), "Ann");
    const auto credited = runTask(b->creditedOn("ar1"));
    EXPECT_EQ(fake.calls("search3").size(), 1); // the first read found fewer than 500: all of them
    ASSERT_EQ(credited.size(), 2);
    // The composer role was sent with a capital letter and a trailing space and is recognised all
    // the same.
    EXPECT_EQ(credited.begin()->first, ks::CreditRole::composer);
    EXPECT_EQ(credited.at(ks::CreditRole::other).first().id, "other");

    // After 31 seconds on the fake clock the shared search is too old, and the next call searches
    // again.
    clock.advance(31'000);
    runTask(b->appearsOn("ar1"));
    EXPECT_EQ(fake.calls("search3").size(), 2);
    fake.on("getArtist", [](const QUrlQuery&) { return SubsonicFake::error(70, "Artist not found"); });
    // An artist that the server no longer has gives an empty list, not an error.
    EXPECT_TRUE(runTask(b->appearsOn("gone")).isEmpty());
}

namespace {

// A source removed while its read waits (on an answer the server holds, or on the caller's own
// handling of a batch) ends the read with an error and never touches the source again.
TEST_F(Subsonic, aReadOfARemovedSourceEndsWithAnErrorWithoutTouchingIt) {
    const QString gone = QStringLiteral("The Subsonic source was removed before the request ended.");
    fake.basics();
    const auto songs = [](int i) { return song(QStringLiteral("s%1").arg(i), QStringLiteral("al%1").arg(i / 10)); };
    fake.on("search3", [&](const QUrlQuery& q) { return pageOf(q, "songOffset", "songCount", 1200, "searchResult3", "song", songs); });
    Json albums = Json::array();
    for (int i = 0; i < 20; ++i) albums.push_back(albumObject(QStringLiteral("al%1").arg(i)));
    fake.on("getAlbumList2", Json{{"albumList2", {{"album", albums}}}});
    fake.on("getAlbum", [](const QUrlQuery& q) {
        const QString id = q.queryItemValue("id");
        auto reply = SubsonicFake::ok({{"album", {{"id", id.toStdString()}, {"song", Json::array({song(id + "a", id)})}}}});
        // The delay keeps the album walk waiting on the server at the moment when the source is
        // removed.
        reply.delayMs = 400;
        return reply;
    });
    const ks::TrackBatch ignore = [](QList<ks::Track>) -> QCoro::Task<void> { co_return; };

    // The whole library at once, while the worker's album walk waits on the server.
    {
        auto b = loaded();
        QCoro::Task<QList<ks::Track>> read = b->tracks(std::nullopt);
        // Waits until a request has reached the server. Removing the source earlier would test a
        // read that had not started.
        ASSERT_TRUE(kstest::runUntil([&] { return !fake.calls("getAlbum").isEmpty(); }));
        b.reset();
        EXPECT_EQ(kstest::failureOf(std::move(read)), gone);
        // Twenty albums are listed, so a smaller count shows that the walk did not run on without
        // its source.
        EXPECT_LT(fake.calls("getAlbum").size(), 20); // the walk stopped at the next album
    }
    // In batches, while a page is held by the server.
    {
        auto b = loaded();
        // Here failNext() carries a good answer that is merely held back. The error must come from
        // the removal and not from the answer itself.
        fake.server.failNext("/music/rest/search3", [] {
            Reply held = SubsonicFake::ok({{"searchResult3", {{"song", Json::array({song("s1")})}}}});
            held.delayMs = 400;
            return held;
        }());
        fake.server.clearRequests();
        QCoro::Task<void> read = b->readTracks(std::nullopt, ignore);
        ASSERT_TRUE(kstest::runUntil([&] { return !fake.calls("search3").isEmpty(); }));
        b.reset();
        EXPECT_EQ(kstest::failureOf(std::move(read)), gone);
    }
    // In batches, when the caller removes the source on the first batch.
    {
        auto b = loaded();
        int batches = 0;
        const ks::TrackBatch removeSource = [&](QList<ks::Track>) -> QCoro::Task<void> {
            ++batches;
            // The backend is destroyed while its own read waits for this callback. When the read
            // goes on it has to find out that the source is gone before it uses any member of it.
            b.reset();
            co_return;
        };
        fake.server.clearRequests();
        EXPECT_EQ(kstest::failureOf(b->readTracks(std::nullopt, removeSource)), gone);
        EXPECT_EQ(batches, 1);
        // 1,200 songs would need more pages, so a single request shows that the read stopped after
        // the first batch.
        EXPECT_EQ(fake.calls("search3").size(), 1);
    }
}

// An artist's song search that outlived its time while its read still ran is dropped from the
// cache, but the read goes on into its own search: the next artist gets a search of its own.
TEST_F(Subsonic, aStaleSongSearchWhoseReadRunsIsNeverSharedOrFreed) {
    fake.basics({{"openSubsonic", true}});
    fake.on("getOpenSubsonicExtensions", Json{{"openSubsonicExtensions", Json::array()}});
    auto b = loaded();
    fake.on("getArtist", [](const QUrlQuery& q) {
        const std::string id = q.queryItemValue("id").toStdString();
        return SubsonicFake::ok({{"artist", {{"id", id}, {"name", id == "ar1" ? "Ann" : "Bob"}, {"album", Json::array()}}}});
    });
    // The answer depends on the name searched for, so a result that ended up with the wrong artist
    // shows in the album id.
    fake.on("search3", [](const QUrlQuery& q) {
        const bool ann = q.queryItemValue("query") == "Ann";
        Json s = song(ann ? "1" : "2", ann ? "annGuest" : "bobGuest");
        s["artists"] = Json::array({{{"id", ann ? "ar1" : "ar2"}}});
        Reply reply = SubsonicFake::ok({{"searchResult3", {{"song", Json::array({s})}}}});
        if (ann) reply.delayMs = 500; // still being read when the next artist asks
        return reply;
    });
    QCoro::Task<QList<ks::Album>> first = b->appearsOn("ar1");
    ASSERT_TRUE(kstest::runUntil([&] { return fake.calls("search3").size() == 1; }));
    // Makes Ann's search too old while the server still holds its answer. The request for Bob then
    // clears it from the cache with the read still running.
    clock.advance(31'000);
    const QList<ks::Album> second = runTask(b->appearsOn("ar2"));
    // The older read must still deliver into a search that is alive, and with Ann's songs. Freed
    // with the cache entry it would write to lost memory; shared, it would mix the two artists.
    const QList<ks::Album> annAlbums = runTask(std::move(first));
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0].id, "bobGuest");
    ASSERT_EQ(annAlbums.size(), 1);
    EXPECT_EQ(annAlbums[0].id, "annGuest");
    EXPECT_EQ(fake.calls("search3").size(), 2);
}

} // namespace
