/*
 * Tests the calls by which a server's people, invites, access rights and rule choices are managed
 * through a loaded backend. Each test gives the fake server fixed answers for the paths it needs,
 * loads a backend, makes the calls and then compares both the results and the JSON that was sent.
 * The features must be set before loading, because they decide what later requests contain. Server
 * and relay belong to the fixture and outlive the backends, which are locals of the tests.
 */
#include "app/backends/ksserver/ks_server_backend.h"
#include "app/backends/ksserver/ks_server_exception.h"
#include "tests/app/backends/ksserver/fake_ks_server.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <QUrlQuery>

#include <memory>

namespace {

using app::KsAccess;
using app::KsRuleChoice;
using app::KsRuleKind;
using app::KsServerBackend;
using kstest::FakeKsServer;
using kstest::runTask;
using kstest::TestTlsServer;
using Json = nlohmann::ordered_json;

// Wraps a JSON value as a reply, so that the routes below can be written as plain data.
TestTlsServer::Reply json(const Json& body, int status = 200) {
    return TestTlsServer::Reply::json(QByteArray::fromStdString(body.dump()), status);
}

Json requestJson(const TestTlsServer::Request& request) { return Json::parse(request.body.toStdString()); }

class KsServerPeopleTest : public ::testing::Test {
protected:
    // Loading reads from the server, so the features and a library of one track have to be in
    // place before a test calls for a backend.
    void SetUp() override {
        server.setFeatures({"accounts", "access", "pairing"});
        server.makeLibrary(1);
        server.serveLibrary();
    }

    // Loads before returning, so tests never see a backend that doesn't know the server's features
    // yet. The backend gets a plain pointer to the relay, which must stay alive as long as it
    // does.
    std::unique_ptr<KsServerBackend> loaded() {
        auto backend = std::make_unique<KsServerBackend>(server.key(), QStringLiteral("den"), server.address(), true,
                                                         server.token, &relay);
        runTask(backend->load());
        return backend;
    }

    QList<KsRuleChoice> choices(KsServerBackend& backend, KsRuleKind kind, const QString& query) {
        return runTask(backend.ruleChoices(kind, query));
    }

    FakeKsServer server;
    app::KsLoopback relay{0};
};

// The server's answer to a new invite. It is fixed, so what was sent has to be read from the
// recorded request and not from the result.
const Json invite{{"id", "i1"}, {"code", "ABCD-EFGH"}, {"madeAt", "2026-12-01T10:00:00Z"}, {"forName", "Bo"}};

TEST_F(KsServerPeopleTest, MakeInviteSendsTheTrimmedNameAndTheAccessOnlyWhereTheServerKeepsIt) {
    server.tls().route("POST", QStringLiteral("/v1/invites"), [](const auto&) { return json(invite, 201); });
    auto backend = loaded();
    // Starts from no access and adds a single right, so the object sent differs from both
    // ready-made levels.
    KsAccess access = KsAccess::noAccess();
    access.downloadFile = true;
    const app::KsInvite made = runTask(backend->makeInvite(access, QStringLiteral("  Bo "), app::KsCodeLasts::month, 3));
    EXPECT_EQ(made.code, QStringLiteral("ABCD-EFGH"));
    Json sent = requestJson(server.requestsFor("/v1/invites").last());
    EXPECT_EQ(sent, (Json{{"forName", "Bo"}, {"lasts", "1m"}, {"rightsAgreed", 3}, {"access", access.toJson()}}));

    server.setFeatures({"accounts", "pairing"});
    // A new backend is needed here, because the feature list just changed and it is read on
    // loading.
    backend = loaded();
    runTask(backend->makeInvite(access, QStringLiteral("   "), app::KsCodeLasts::never, 4));
    sent = requestJson(server.requestsFor("/v1/invites").last());
    // Without the access feature the field is left out, though the caller passed one. The name was
    // only spaces, so it is left out too instead of being sent as an empty text.
    EXPECT_EQ(sent, (Json{{"lasts", "never"}, {"rightsAgreed", 4}}));
}

TEST_F(KsServerPeopleTest, CodesAndOffersCarryTheirTimesInLocalTime) {
    server.tls().route("POST", QStringLiteral("/v1/users/u%202/reset-code"),
                       [](const auto&) { return json(Json{{"code", "RST-1"}, {"expiresAt", "2026-12-17T10:00:00Z"}}); });
    server.tls().route("POST", QStringLiteral("/v1/pairing-offers"), [](const auto&) {
        return json(Json{{"link", "kestrand:pair?id=x"}, {"expires", "2026-12-17T10:05:00+01:00"}});
    });
    auto backend = loaded();
    // The space in the id has to be encoded, or the request would miss the route set for u%202.
    const app::KsResetCode reset = runTask(backend->makeResetCode(QStringLiteral("u 2")));
    EXPECT_EQ(reset.code, QStringLiteral("RST-1"));
    EXPECT_EQ(reset.expires, QDateTime(QDate(2026, 12, 17), QTime(10, 0), QTimeZone::utc()));
    // Equality compares moments and holds in any time zone, so the local form needs this check of
    // its own.
    EXPECT_EQ(reset.expires.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(requestJson(server.requestsFor("/v1/users/u%202/reset-code").last()), Json::object());

    const app::KsPairingOffer offer = runTask(backend->offerPairing());
    EXPECT_EQ(offer.link, QStringLiteral("kestrand:pair?id=x"));
    // The server's 10:05 carries an offset of one hour, which makes it 9:05 in UTC.
    EXPECT_EQ(offer.expires, QDateTime(QDate(2026, 12, 17), QTime(9, 5), QTimeZone::utc()));
    EXPECT_TRUE(backend->pairs());

    // A date the app cannot read fails the call.
    server.tls().route("POST", QStringLiteral("/v1/pairing-offers"),
                       [](const auto&) { return json(Json{{"link", "kestrand:pair"}, {"expires", "soon"}}); });
    EXPECT_THROW(runTask(backend->offerPairing()), ks::Error);
}

TEST_F(KsServerPeopleTest, AccessAndTemplateCallsSendTheAccessAndReadWhatTheServerKept) {
    // What the server keeps is made different from what is asked for, so a call that merely
    // returned its own argument would be caught.
    KsAccess kept = KsAccess::noAccess();
    kept.write = app::KsWrite::missing;
    server.tls().route("PUT", QStringLiteral("/v1/users/u1/access"), [kept](const auto&) { return json(kept.toJson()); });
    server.tls().route("PATCH", QStringLiteral("/v1/access-templates/t1"), [kept](const auto&) {
        return json(Json{{"id", "t1"}, {"name", "Family"}, {"access", kept.toJson()}});
    });
    server.tls().route("GET", QStringLiteral("/v1/access-templates"), [kept](const auto&) {
        return json(Json{{"items", {Json{{"id", "t1"}, {"name", "Family"}, {"access", kept.toJson()}}, Json{{"id", "t2"}, {"name", "Guests"}}}}});
    });
    // Success comes with status 204 and no body, so the call must not try to read JSON from it.
    server.tls().route("DELETE", QStringLiteral("/v1/users/u1"), TestTlsServer::Reply{204, {}, "application/json", {}});
    server.tls().route("DELETE", QStringLiteral("/v1/users/owner"),
                       json(Json{{"code", "user.owner"}, {"title", "No."}}, 409));
    auto backend = loaded();
    const KsAccess asked = KsAccess::full();
    EXPECT_EQ(runTask(backend->setUserAccess(QStringLiteral("u1"), asked)), kept);
    EXPECT_EQ(requestJson(server.requestsFor("/v1/users/u1/access").last()), asked.toJson());
    const app::KsAccessTemplate updated = runTask(backend->updateAccessTemplate(QStringLiteral("t1"), asked));
    EXPECT_EQ(updated.access, kept);
    // A template takes the access under a field of its own, while the call for a user above sends
    // the access object bare.
    EXPECT_EQ(requestJson(server.requestsFor("/v1/access-templates/t1").last()), (Json{{"access", asked.toJson()}}));
    const auto templates = runTask(backend->accessTemplates());
    ASSERT_EQ(templates.size(), 2);
    EXPECT_EQ(templates[0].access, kept);
    EXPECT_EQ(templates[1].name, QStringLiteral("Guests"));
    // The second template has no access in the answer and must read as granting nothing.
    EXPECT_EQ(templates[1].access, KsAccess::noAccess());
    runTask(backend->removeUser(QStringLiteral("u1")));
    try {
        runTask(backend->removeUser(QStringLiteral("owner")));
        ADD_FAILURE() << "removing the owner went through";
    } catch (const app::KsServerException& error) {
        // The title sent by the server was "No.", but the code is known, so the app's own sentence
        // is used.
        EXPECT_EQ(error.message(), QStringLiteral("The owner's access can't be taken away."));
    }
}

TEST_F(KsServerPeopleTest, GenreAndPlaylistChoicesFilterTheServersWholeLists) {
    server.tls().route("GET", QStringLiteral("/v1/genres"), [](const auto&) {
        // The fourth name is a number and has to be skipped without failing the whole list.
        return json(Json{{"items", {Json{{"name", "Rock"}}, Json{{"name", "Pop"}}, Json{{"name", "Hard rock"}}, Json{{"name", 5}}}}});
    });
    server.tls().route("GET", QStringLiteral("/v1/playlists"), [](const auto&) {
        return json(Json{{"items",
                          {Json{{"id", "p1"}, {"title", "One"}, {"trackCount", 1}}, Json{{"id", "p0"}, {"title", "None"}, {"trackCount", 0}},
                           Json{{"id", "p2"}, {"title", "Unknown"}}, Json{{"id", "p3"}, {"title", "Odd"}, {"trackCount", 2.5}},
                           Json{{"id", "p4"}, {"title", "Many"}, {"trackCount", 12}}}}});
    });
    auto backend = loaded();
    const auto labels = [](const QList<KsRuleChoice>& list) {
        QStringList shown;
        for (const KsRuleChoice& choice : list) shown.append(choice.label + u'|' + choice.detail.value_or(QStringLiteral("-")));
        return shown;
    };
    // An empty query keeps every readable genre, in the server's order and with no detail.
    EXPECT_EQ(labels(choices(*backend, KsRuleKind::genre, QString())),
              (QStringList{QStringLiteral("Rock|-"), QStringLiteral("Pop|-"), QStringLiteral("Hard rock|-")}));
    // The fake server returns the full list whatever is asked, so the narrowing happens in the
    // backend: the query is trimmed, case is ignored, and a match inside the name is enough for
    // "Hard rock".
    const auto rock = choices(*backend, KsRuleKind::genre, QStringLiteral("  RoCk  "));
    EXPECT_EQ(labels(rock), (QStringList{QStringLiteral("Rock|-"), QStringLiteral("Hard rock|-")}));
    EXPECT_EQ(rock[0], (KsRuleChoice{KsRuleKind::genre, QStringLiteral("Rock"), QStringLiteral("Rock"), std::nullopt}));
    EXPECT_FALSE(QUrlQuery(server.requestsFor("/v1/genres").last().query).hasQueryItem(QStringLiteral("library")));
    // Only a whole number gives a detail, and only 1 takes the singular. A missing count and one
    // of 2.5 both leave it absent.
    EXPECT_EQ(labels(choices(*backend, KsRuleKind::playlist, QString())),
              (QStringList{QStringLiteral("One|1 track"), QStringLiteral("None|0 tracks"), QStringLiteral("Unknown|-"),
                           QStringLiteral("Odd|-"), QStringLiteral("Many|12 tracks")}));
    // "One" and "None" both contain "on", so the second match is p0.
    EXPECT_EQ(choices(*backend, KsRuleKind::playlist, QStringLiteral("on"))[1].id, QStringLiteral("p0"));
}

TEST_F(KsServerPeopleTest, SearchChoicesNameTheLibraryOnlyWhenSeveralOccur) {
    const Json music{{"id", "lib1"}, {"name", "Music"}};
    const Json books{{"id", "lib2"}, {"name", "Books"}};
    Json answer{{"tracks", {Json{{"id", "t1"}, {"title", "Song"}, {"artistName", "Ada"}, {"albumTitle", "First"}, {"library", music}},
                            Json{{"id", "t2"}, {"title", "Other"}, {"artistName", "Bo"}, {"albumTitle", ""}, {"library", music}}}},
                {"albums", {Json{{"id", "al1"}, {"title", "First"}, {"library", music}}}},
                {"artists", {Json{{"id", "ar1"}, {"name", "Ada"}, {"library", music}}, Json{{"id", "ar2"}, {"name", "Cy"}}}}};
    // The reply reads this variable by reference, so the change further down shows in the next
    // search without a new route.
    server.tls().route("GET", QStringLiteral("/v1/search"), [&answer](const auto&) { return json(answer); });
    auto backend = loaded();

    auto tracks = choices(*backend, KsRuleKind::track, QStringLiteral(" Song "));
    // The track named "Other" is returned as well: search results are taken as the server gives
    // them and aren't filtered again by title.
    ASSERT_EQ(tracks.size(), 2);
    EXPECT_EQ(tracks[0], (KsRuleChoice{KsRuleKind::track, QStringLiteral("t1"), QStringLiteral("Song"), QStringLiteral("Ada · First")}));
    // The album title is empty, so the separator goes with it. Both tracks are in one library, so
    // no library name is added; the artist without a library doesn't matter, as only the list
    // asked for is counted.
    EXPECT_EQ(tracks[1].detail, QStringLiteral("Bo"));
    const QUrlQuery asked(server.requestsFor("/v1/search").last().query);
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("q")), QStringLiteral("Song"));
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("limit")), QStringLiteral("20"));
    EXPECT_FALSE(asked.hasQueryItem(QStringLiteral("library")));

    // An album without an artist name, in one library, has an empty detail.
    const auto albums = choices(*backend, KsRuleKind::album, QStringLiteral("first"));
    ASSERT_EQ(albums.size(), 1);
    EXPECT_EQ(albums[0].detail, QString());
    // A missing library counts as a value of its own: two occur, so each detail names its library.
    const auto artists = choices(*backend, KsRuleKind::artist, QStringLiteral("a"));
    ASSERT_EQ(artists.size(), 2);
    EXPECT_EQ(artists[0].label, QStringLiteral("Ada"));
    EXPECT_EQ(artists[0].detail, QStringLiteral("Music"));
    // This artist has no library to name, so its detail is empty even though several occur.
    EXPECT_EQ(artists[1].detail, QString());

    // Moves the second track to another library, so that two now occur among the tracks and each
    // detail has to end with its own.
    answer["tracks"][1]["library"] = books;
    tracks = choices(*backend, KsRuleKind::track, QStringLiteral("song"));
    EXPECT_EQ(tracks[0].detail, QStringLiteral("Ada · First · Music"));
    EXPECT_EQ(tracks[1].detail, QStringLiteral("Bo · Books"));

    // Counted before the blank queries: they must return nothing without a request to the server,
    // unlike an empty genre query, which lists everything.
    const qsizetype searches = server.requestsFor("/v1/search").size();
    EXPECT_TRUE(choices(*backend, KsRuleKind::track, QStringLiteral("   ")).isEmpty());
    EXPECT_TRUE(choices(*backend, KsRuleKind::artist, QString()).isEmpty());
    EXPECT_EQ(server.requestsFor("/v1/search").size(), searches);
}

} // namespace
