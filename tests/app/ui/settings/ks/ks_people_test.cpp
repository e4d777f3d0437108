// The people panel's model and the code dialogs' models over the fake KS Server: the order of
// accounts and waiting codes, their lines and buttons by the server's features, the counts and
// the copy feedback, every action and its reload, failures, and making an invite code.
#include "app/ui/settings/ks/ks_access_value.h"
#include "app/ui/settings/ks/ks_day.h"
#include "app/ui/settings/ks/ks_make_code_model.h"
#include "app/ui/settings/ks/ks_reset_code_model.h"
#include "app/ui/settings/ks/ks_server_people_model.h"
#include "tests/app/ui/settings/ks/ks_people_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QUrlQuery>

namespace {
namespace ks_people {

using app::KsServerPeopleModel;
using kspeopletest::at;
using kspeopletest::Json;
using kstest::runTask;
using kstest::runUntil;

// Titles in the order the model lists them, so one comparison checks both which rows there are and
// how they are sorted.
QStringList titles(const KsServerPeopleModel& model) {
    QStringList list;
    for (const QVariant& row : model.rows()) list << row.toMap().value(QStringLiteral("title")).toString();
    return list;
}

// Finds the first row with this title. A missing row marks the test as failed but lets it go on
// with an empty map, whose values read as empty text and false; the failure added here keeps such
// a check from passing unnoticed.
QVariantMap rowTitled(const KsServerPeopleModel& model, const QString& title) {
    for (const QVariant& row : model.rows())
        if (row.toMap().value(QStringLiteral("title")).toString() == title) return row.toMap();
    ADD_FAILURE() << "no row " << title.toStdString();
    return {};
}

class PeoplePanel : public kspeopletest::PeopleTest {
protected:
    // A panel that has loaded the fake's lists.
    std::unique_ptr<KsServerPeopleModel> listed() {
        // A second call replaces the backend that an earlier model was given, so a test that calls
        // this again must be done with the earlier model.
        backend = signedIn();
        auto model = std::make_unique<KsServerPeopleModel>();
        // The clock goes in before the server, because setting the server starts the load.
        model->setClock(clock);
        model->setServer(backend.get());
        // A failed load ends the wait too, so this only tells that an answer came. Tests that need
        // the lists check `loaded()` themselves.
        EXPECT_TRUE(runUntil([&] { return model->loaded() || !model->error().isEmpty(); })) << "no load";
        return model;
    }

    std::unique_ptr<app::KsServerBackend> backend;
};

TEST(KsDay, WritesDayMonthAndYearInEnglishWhateverTheLocale) {
    // The default locale belongs to the whole process, so it is kept here and put back at the end.
    // The checks between use EXPECT, which does not leave the function, so the last line is always
    // reached.
    const QLocale before;
    // German shortens December to "Dez", so a day written by the default locale would not match
    // "31 Dec 2025".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        QDate day;
        const char* shown;
    };
    const Case cases[] = {
        {{2026, 3, 5}, "5 Mar 2026"},
        {{2025, 12, 31}, "31 Dec 2025"},
        {{2026, 5, 10}, "10 May 2026"}, // this year
        {{1999, 1, 1}, "1 Jan 1999"},
    };
    // One minute before midnight local time: a change to another time zone on the way to the text
    // could move the day and would show here.
    for (const Case& each : cases)
        EXPECT_EQ(app::ksDay(QDateTime(each.day, QTime(23, 59))), QString::fromLatin1(each.shown));
    QLocale::setDefault(before);
}

TEST_F(PeoplePanel, MixesAccountsAndWaitingCodesNewestFirstOrByName) {
    people.addUser(Json{{"id", "u1"}, {"name", "alto"}, {"role", "member"}, {"createdAt", at(2026, 5, 2)}});
    people.addUser(Json{{"id", "u2"}, {"name", "Bass"}, {"role", "member"}, {"createdAt", at(2026, 5, 1)}});
    people.addInvite(Json{{"id", "i1"}, {"code", "KS-1"}, {"madeAt", at(2026, 5, 3)}});
    // A used code is not listed.
    people.addInvite(Json{{"id", "i2"}, {"madeAt", at(2026, 5, 4)}, {"usedAt", at(2026, 5, 5)}, {"forName", "Cello"}});
    auto model = listed();
    ASSERT_TRUE(model->loaded()) << model->error().toStdString();
    EXPECT_EQ(model->title(), QStringLiteral("People on Den"));
    EXPECT_EQ(model->sortLabel(), QStringLiteral("Date added"));
    // Newest first puts the code of 3 May before the accounts of 2 and 1 May. The code was made
    // for nobody, so its title is the day it was made.
    EXPECT_EQ(titles(*model), (QStringList{"Code made 3 May 2026", "alto", "Bass"}));
    model->setSortByName(true);
    EXPECT_EQ(model->sortLabel(), QStringLiteral("Name"));
    // Case does not count: "alto" comes before "Bass", although a capital B has the lower code
    // unit. The code without a name goes last.
    EXPECT_EQ(titles(*model), (QStringList{"alto", "Bass", "Code made 3 May 2026"}));
    EXPECT_EQ(model->subtitle(), QStringLiteral("2 people · 1 code"));
}

// Calls the sorting directly on made-up entries, without a server. Each row carries only a tag, so
// entries with the same name can still be told apart.
TEST(PeopleOrder, NamesDecideByCodeUnitsAndTiesGoNewestFirst) {
    const auto day = [](int d) { return QDateTime(QDate(2026, 5, d), QTime(12, 0)); };
    const auto entry = [](QDateTime time, std::optional<QString> name, const char* tag) {
        return KsServerPeopleModel::Entry{time, std::move(name), {{QStringLiteral("tag"), QString::fromUtf8(tag)}}};
    };
    QList<KsServerPeopleModel::Entry> entries{
        entry(day(1), QStringLiteral("viola"), "old viola"), entry(day(4), std::nullopt, "unnamed new"),
        entry(day(3), QStringLiteral("Viola"), "new Viola"), entry(day(2), QStringLiteral("Zed"), "Zed"),
        entry(day(1), std::nullopt, "unnamed old"),          entry(day(5), QStringLiteral("Ölaf"), "Ölaf"),
    };
    KsServerPeopleModel::order(entries, true);
    QStringList order;
    for (const auto& each : entries) order << each.row.value(QStringLiteral("tag")).toString();
    // "viola" and "Viola" are equal without case, so the one of 3 May goes before the one of 1
    // May. "Ölaf" follows "Zed" because Ö lies beyond z in code units, where a language's own
    // order could put it near O. Entries without a name end the list, newest first again.
    EXPECT_EQ(order, (QStringList{"new Viola", "old viola", "Zed", "Ölaf", "unnamed new", "unnamed old"}));
}

TEST_F(PeoplePanel, LinesTellHowPeopleJoinedAndHowLongCodesWork) {
    people.addUser(Json{{"id", "o"}, {"name", "Ada"}, {"role", "owner"}, {"createdAt", at(2026, 1, 2)}});
    people.addUser(Json{{"id", "u1"}, {"name", "viola"}, {"role", "member"}, {"createdAt", at(2026, 4, 2)}});
    // This account has no creation day, so its line cannot name one. Its invite was made for
    // "Viola" while the account is called "Viola B.", so the line also tells whom the code was
    // for. For "viola" the two names differ only in case and nothing is added.
    people.addUser(Json{{"id", "u2"}, {"name", "Viola B."}, {"role", "member"}});
    people.addUser(Json{{"id", "u3"}, {"name", "Oboe"}, {"role", "member"}, {"createdAt", at(2026, 4, 3)},
                        {"resetExpiresAt", at(2026, 5, 12)}});
    people.addUser(Json{{"id", "u4"}, {"name", "Tuba"}, {"role", "member"}, {"createdAt", at(2026, 4, 4)},
                        {"resetExpiresAt", at(2026, 5, 9)}});
    people.addInvite(Json{{"id", "i1"}, {"madeAt", at(2026, 3, 1)}, {"usedAt", at(2026, 4, 2)}, {"forName", "Viola"}, {"userId", "u1"}});
    people.addInvite(Json{{"id", "i2"}, {"madeAt", at(2026, 3, 1)}, {"usedAt", at(2026, 4, 2)}, {"forName", "Viola"}, {"userId", "u2"}});
    // Ends at 11:00 on the fixture's own day, one hour before its noon. A check that compared days
    // alone would still call this code good.
    people.addInvite(Json{{"id", "i3"}, {"forName", "Harp"}, {"code", "KS-HARP"}, {"madeAt", at(2026, 4, 1)}, {"expiresAt", at(2026, 5, 10, 11)}});
    // Without an end time a code never runs out.
    people.addInvite(Json{{"id", "i4"}, {"forName", "Lute"}, {"code", "KS-LUTE"}, {"madeAt", at(2026, 4, 2)}});
    people.addInvite(Json{{"id", "i5"}, {"forName", "Fife"}, {"code", "KS-FIFE"}, {"madeAt", at(2026, 4, 3)}, {"expiresAt", at(2026, 6, 1)}});
    auto model = listed();
    ASSERT_TRUE(model->loaded()) << model->error().toStdString();
    struct Case {
        const char* title;
        const char* line;
    };
    const Case cases[] = {
        {"Ada", "Owner"},
        {"viola", "Joined 2 Apr 2026"},
        {"Viola B.", "Joined with a code · code made for Viola"},
        {"Oboe", "Joined 3 Apr 2026 · reset code until 12 May 2026"},
        {"Tuba", "Joined 4 Apr 2026"}, // the reset code has run out
        {"Harp", "Code · ran out 10 May 2026"},
        {"Lute", "Code · not used · never runs out"},
        {"Fife", "Code · not used · works until 1 Jun 2026"},
    };
    for (const Case& each : cases)
        EXPECT_EQ(rowTitled(*model, QString::fromUtf8(each.title)).value(QStringLiteral("line")).toString(),
                  QString::fromUtf8(each.line)) << each.title;
    // A code that ran out shows neither its code nor "Access"; the others do.
    EXPECT_EQ(rowTitled(*model, "Harp").value(QStringLiteral("code")).toString(), QString());
    EXPECT_FALSE(rowTitled(*model, "Harp").value(QStringLiteral("showAccess")).toBool());
    EXPECT_EQ(rowTitled(*model, "Lute").value(QStringLiteral("code")).toString(), QStringLiteral("KS-LUTE"));
    EXPECT_EQ(rowTitled(*model, "Lute").value(QStringLiteral("copyLabel")).toString(), QStringLiteral("Copy the code for Lute"));
    const QVariantMap owner = rowTitled(*model, "Ada");
    // The owner's row offers none of these buttons and, as checked next, has no line about access
    // either.
    for (const char* button : {"showAccess", "showReset", "showTakeAway"}) EXPECT_FALSE(owner.value(QLatin1String(button)).toBool());
    EXPECT_EQ(owner.value(QStringLiteral("accessLine")).toString(), QString());
    EXPECT_EQ(rowTitled(*model, "viola").value(QStringLiteral("accessLine")).toString(), QStringLiteral("Listen only · whole library"));
    // The count takes in Harp's code, which has run out, next to Lute's and Fife's. The two used
    // codes are left out.
    EXPECT_EQ(model->subtitle(), QStringLiteral("5 people · 3 codes"));
}

TEST_F(PeoplePanel, TheServersFeaturesDecideTheButtons) {
    people.addUser(Json{{"id", "u1"}, {"name", "Viola"}, {"role", "member"}, {"createdAt", at(2026, 4, 2)}});
    people.addInvite(Json{{"id", "i1"}, {"forName", "Lute"}, {"code", "KS-LUTE"}, {"madeAt", at(2026, 4, 2)}});
    struct Case {
        QStringList features;
        bool userAccess, reset, codeAccess, accessLines;
    };
    // The third case keeps "access" and "code-access" apart: the code's access button is there,
    // while the member's button and both access lines are gone. The second case is the other way
    // round, with the lines shown and no button for the code.
    const Case cases[] = {
        {{"accounts", "access", "code-access", "recovery"}, true, true, true, true},
        {{"accounts", "access"}, true, false, false, true},
        {{"accounts", "code-access", "recovery"}, false, true, true, false},
        {{"accounts"}, false, false, false, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.features.join(u',').toStdString());
        // The features must change before `listed()`, which signs in anew and so reads them again;
        // a backend already signed in would not show the difference.
        server.setFeatures(each.features);
        auto model = listed();
        ASSERT_TRUE(model->loaded());
        const QVariantMap user = rowTitled(*model, "Viola");
        const QVariantMap code = rowTitled(*model, "Lute");
        EXPECT_EQ(user.value(QStringLiteral("showAccess")).toBool(), each.userAccess);
        EXPECT_EQ(user.value(QStringLiteral("showReset")).toBool(), each.reset);
        // Taking access away depends on none of the features that vary here, so it is expected in
        // every case.
        EXPECT_TRUE(user.value(QStringLiteral("showTakeAway")).toBool());
        EXPECT_EQ(code.value(QStringLiteral("showAccess")).toBool(), each.codeAccess);
        EXPECT_EQ(!user.value(QStringLiteral("accessLine")).toString().isEmpty(), each.accessLines);
        EXPECT_EQ(!code.value(QStringLiteral("accessLine")).toString().isEmpty(), each.accessLines);
    }
}

TEST_F(PeoplePanel, CountsReadOnePersonAndCopiedShowsForItsWhile) {
    people.addUser(Json{{"id", "u1"}, {"name", "Viola"}, {"role", "owner"}});
    auto model = listed();
    EXPECT_EQ(model->subtitle(), QStringLiteral("1 person"));
    people.addInvite(Json{{"id", "i1"}, {"forName", "Lute"}, {"code", "KS-LUTE-9"}, {"madeAt", at(2026, 4, 2)}});
    // The code was added on the server after the load, so the model learns of it only by asking
    // again.
    ASSERT_TRUE(runTask(model->reloadingInvites()));
    EXPECT_EQ(model->subtitle(), QStringLiteral("1 person · 1 code"));

    model->copy(QStringLiteral("KS-LUTE-9"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("KS-LUTE-9"));
    EXPECT_EQ(model->subtitle(), QStringLiteral("Copied."));
    clock.advance(1000);
    // The first copy at 0 would end its while at 1600. The second one at 1000 moves the end to
    // 2600: at 1000 + 1599 = 2599 the label still stands, and one millisecond later the counts are
    // back.
    model->copy(QStringLiteral("KS-LUTE-9")); // a second copy starts the while again
    clock.advance(1599);
    EXPECT_EQ(model->subtitle(), QStringLiteral("Copied."));
    clock.advance(1);
    EXPECT_EQ(model->subtitle(), QStringLiteral("1 person · 1 code"));
}

// Runs deleting, resetting and taking away on one model, in that order. Each step starts from the
// lists the step before left behind, so their order matters.
TEST_F(PeoplePanel, EveryActionReachesTheServerAndReloadsWhatItChanged) {
    people.addUser(Json{{"id", "o"}, {"name", "Ada"}, {"role", "owner"}});
    people.addUser(Json{{"id", "u1"}, {"name", "Viola"}, {"role", "member"}, {"createdAt", at(2026, 4, 2)}});
    people.addInvite(Json{{"id", "i1"}, {"forName", "Lute"}, {"code", "KS-LUTE"}, {"madeAt", at(2026, 4, 2)}});
    people.addInvite(Json{{"id", "i2"}, {"forName", "Viola"}, {"madeAt", at(2026, 4, 1)}, {"usedAt", at(2026, 4, 2)}, {"userId", "u1"}});
    auto model = listed();
    ASSERT_TRUE(model->loaded());

    ASSERT_TRUE(runTask(model->deleting(QStringLiteral("i1"))));
    // Ada has no creation day and comes after Viola in the newest-first order.
    EXPECT_EQ(titles(*model), (QStringList{"Viola", "Ada"}));
    EXPECT_EQ(model->subtitle(), QStringLiteral("2 people"));

    // Empty until the signal comes, which keeps "never sent" apart from "sent with empty texts".
    std::optional<QStringList> shown;
    QObject::connect(model.get(), &KsServerPeopleModel::resetCodeMade,
                     [&](const QString& name, const QString& user, const QString& code, const QString& until) {
                         shown = QStringList{name, user, code, until};
                     });
    ASSERT_TRUE(runTask(model->resetting(QStringLiteral("u1"))));
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(*shown, (QStringList{"Den", "Viola", "RST-7KQ2-M9PX", app::ksDay(people.resetUntil.toLocalTime())}));
    // The end of the reset code appears in the member's line only because the accounts were read
    // again after the code was made.
    EXPECT_EQ(rowTitled(*model, "Viola").value(QStringLiteral("line")).toString(),
              QStringLiteral("Joined 2 Apr 2026 · reset code until ") + app::ksDay(people.resetUntil.toLocalTime()));

    EXPECT_EQ(model->takeAwayTitle(QStringLiteral("Viola")), QStringLiteral("Take Viola’s access away?"));
    EXPECT_EQ(model->takeAwayText(QStringLiteral("Viola")),
              QStringLiteral("Viola can no longer sign in to Den, and every device signed in as Viola is signed out."));
    // Counted just before the action so that the check below sees only its own requests: taking an
    // account away must ask for the codes exactly once more, besides reloading the accounts.
    const qsizetype invitesAsked = server.requestsFor("/v1/invites").size();
    ASSERT_TRUE(runTask(model->takingAway(QStringLiteral("u1"))));
    EXPECT_EQ(titles(*model), QStringList{"Ada"});
    EXPECT_EQ(server.requestsFor("/v1/invites").size(), invitesAsked + 1);
}

TEST_F(PeoplePanel, AFailureShowsTheServersSentenceAndKeepsTheLists) {
    people.refuseNext(503, "server.busy", "Busy");
    auto model = listed();
    EXPECT_FALSE(model->loaded());
    const QString first = model->error();
    EXPECT_FALSE(first.isEmpty());
    EXPECT_TRUE(model->rows().isEmpty());

    people.addUser(Json{{"id", "u1"}, {"name", "Viola"}, {"role", "member"}});
    // The same model loads again after its failure, and a good load clears the old sentence.
    ASSERT_TRUE(runTask(model->loading()));
    EXPECT_EQ(model->error(), QString());
    people.refuseNext(403, "auth.forbidden");
    // A refused action reports false and sets the error, but it must also end the busy state and
    // leave the rows alone, or the panel would stay locked or empty after one refusal.
    EXPECT_FALSE(runTask(model->takingAway(QStringLiteral("u1"))));
    EXPECT_FALSE(model->error().isEmpty());
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(titles(*model), QStringList{"Viola"});
    // A reset code whose reload failed is not shown.
    bool shown = false;
    QObject::connect(model.get(), &KsServerPeopleModel::resetCodeMade, [&] { shown = true; });
    // Only the reading of accounts fails from here on. The reset itself still succeeds, so what is
    // tested is the step after it: the task ends with false and the signal is not sent.
    server.tls().route("GET", QStringLiteral("/v1/users"), kstest::TestTlsServer::Reply::json(R"({"code":"server.busy"})", 503));
    EXPECT_FALSE(runTask(model->resetting(QStringLiteral("u1"))));
    EXPECT_FALSE(shown);
}

TEST_F(PeoplePanel, AnswersAfterClosingChangeNothing) {
    people.addUser(Json{{"id", "u1"}, {"name", "Viola"}, {"role", "member"}});
    auto model = listed();
    // Holds an answer back for 300 ms, long enough for the panel to close while its request is
    // still under way.
    people.delays = {300};
    model->reloadUsers();
    ASSERT_TRUE(model->busy());
    model->closed();
    // The first request came from `listed()` and the second from the reload, so two of them prove
    // that the reload reached the server before the wait below.
    EXPECT_TRUE(runUntil([&] { return server.requestsFor("/v1/users").size() >= 2; }));
    // The condition never holds, so this is a plain wait of 400 ms of real time. It is longer than
    // the 300 ms delay, which gives the late answer time to arrive and do harm if it could.
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(400));
    // Closing has emptied the model, and the answer that came afterwards must not fill it again.
    EXPECT_FALSE(model->loaded());
    EXPECT_TRUE(model->rows().isEmpty());
}

// Making an invite code: the statement and its tick, every duration, the access, and the code.
class MakeCode : public kspeopletest::PeopleTest {
protected:
    // Returns a model that has just begun to load the statement. The clock and the interfaces are
    // set first because setting the server starts that load, and tests wait for `rightsLoaded()`
    // before they tick anything.
    std::unique_ptr<app::KsMakeCodeModel> opened() {
        backend = signedIn();
        auto model = std::make_unique<app::KsMakeCodeModel>();
        model->setClock(clock);
        model->setInterfaces([this] { return interfaces; });
        model->setServer(backend.get());
        return model;
    }
    // The body of the newest request to the invites path. At least one must have been sent, since
    // `last()` has no answer for an empty list.
    Json lastSent() { return Json::parse(server.requestsFor("/v1/invites").last().body.toStdString()); }

    std::unique_ptr<app::KsServerBackend> backend;
    QList<app::KsInterface> interfaces{{QStringLiteral("vEthernet (WSL)"), {QStringLiteral("172.22.0.1")}},
                                       {QStringLiteral("Ethernet"), {QStringLiteral("192.168.1.20")}}};
};

TEST_F(MakeCode, MakesACodeOnlyOnceTheStatementIsLoadedAndTicked) {
    auto model = opened();
    EXPECT_TRUE(model->busy());
    EXPECT_FALSE(model->canMake());
    model->setAgreed(true); // nothing is ticked while the statement loads
    EXPECT_FALSE(model->agreed());
    ASSERT_TRUE(runUntil([&] { return model->rightsLoaded(); }));
    EXPECT_EQ(model->rightsText(), QStringLiteral("Be <b>kind</b>."));
    EXPECT_EQ(model->makeLabel(), QStringLiteral("Make code"));
    EXPECT_FALSE(model->canMake());
    // Calling the task directly goes past the disabled button, so this shows that the model itself
    // refuses: no request reaches the server.
    runTask(model->making(QStringLiteral("Bo")));
    EXPECT_TRUE(server.requestsFor("/v1/invites").isEmpty());

    model->toggleAgreed();
    ASSERT_TRUE(model->canMake());
    model->setLasts(QStringLiteral("never"));
    // The spaces around the name are dropped before sending, so "  Bo " arrives as "Bo".
    runTask(model->making(QStringLiteral("  Bo ")));
    ASSERT_TRUE(model->ready()) << model->error().toStdString();
    const Json sent = lastSent();
    EXPECT_EQ(sent["forName"], "Bo");
    EXPECT_EQ(sent["rightsAgreed"], 3);
    // When no access has been chosen, the code is sent with `noAccess()` and the field is not left
    // out.
    EXPECT_EQ(sent["access"], app::KsAccess::noAccess().toJson());
    EXPECT_EQ(model->expiresLine(), QStringLiteral("Doesn’t expire, but works once"));
    EXPECT_EQ(model->address(), QStringLiteral("192.168.1.20:%1").arg(server.address().port()));

    const QString code = model->code();
    EXPECT_TRUE(code.startsWith(QStringLiteral("KS-")));
    model->copyCode();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), code);
    EXPECT_TRUE(model->codeCopied());
    model->copyAddress();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), model->address());
    // Both copies were made at the same moment on the fake clock, so one step of `copiedMs` ends
    // both.
    clock.advance(app::KsMakeCodeModel::copiedMs);
    EXPECT_FALSE(model->codeCopied());
    EXPECT_FALSE(model->addressCopied());
    // Closing lets the code go.
    model->closed();
    EXPECT_EQ(model->code(), QString());
    EXPECT_FALSE(model->agreed());
}

TEST_F(MakeCode, SendsEveryDurationByItsWireName) {
    auto model = opened();
    ASSERT_TRUE(runUntil([&] { return model->rightsLoaded(); }));
    QStringList labels;
    for (const QVariant& option : model->lastsOptions()) labels << option.toMap().value(QStringLiteral("label")).toString();
    EXPECT_EQ(labels, (QStringList{"7 days", "1 month", "3 months", "6 months", "1 year", "Never"}));
    EXPECT_EQ(model->lasts(), QStringLiteral("7d"));
    // Each duration gets a new model, since a model that has made its code is `ready()` and no
    // longer an open form.
    for (const char* wire : {"7d", "1m", "3m", "6m", "1y", "never"}) {
        auto each = opened();
        ASSERT_TRUE(runUntil([&] { return each->rightsLoaded(); }));
        each->setAgreed(true);
        each->setLasts(QString::fromLatin1(wire));
        runTask(each->making(QString()));
        ASSERT_TRUE(each->ready()) << wire;
        EXPECT_EQ(lastSent()["lasts"], wire);
        // An empty name is left out of the request altogether and not sent as an empty text.
        EXPECT_FALSE(lastSent().contains("forName"));
    }
}

TEST_F(MakeCode, AnAccessChosenFirstIsSentWithTheCode) {
    auto model = opened();
    ASSERT_TRUE(runUntil([&] { return model->rightsLoaded(); }));
    app::KsAccess access = app::KsAccess::noAccess();
    access.downloadOffline = true;
    access.rules.append({false, app::KsRuleKind::genre, QStringLiteral("Jazz"), QStringLiteral("Jazz")});
    // The access goes in as the same kind of value that QML hands over, so the way there and back
    // is covered: the JSON sent must equal that of the access built here.
    model->setAccess(app::ksAccessValue(access));
    EXPECT_EQ(model->accessTexts().value(QStringLiteral("cardLabel")).toString(),
              QStringLiteral("Access: %1. %2. Change").arg(access.doesLine(), access.visibilityLine()));
    model->setAgreed(true);
    runTask(model->making(QStringLiteral("Kids")));
    ASSERT_TRUE(model->ready());
    EXPECT_EQ(lastSent()["access"], access.toJson());
    EXPECT_EQ(model->madeAccess(), access.summary());
}

TEST_F(MakeCode, AStatementThatCannotBeLoadedLeavesNoWayToMakeACode) {
    server.tls().route("GET", QStringLiteral("/v1/rights-statement"),
                       kstest::TestTlsServer::Reply::json(R"({"code":"server.busy"})", 503));
    auto model = opened();
    // Waits for the load to end and not for `rightsLoaded()`, which stays false when the statement
    // is refused.
    ASSERT_TRUE(runUntil([&] { return !model->busy(); }));
    EXPECT_FALSE(model->rightsLoaded());
    EXPECT_FALSE(model->error().isEmpty());
    // Without a statement there is nothing to agree to, so the tick has no effect and the button
    // stays off.
    model->setAgreed(true);
    EXPECT_FALSE(model->canMake());
    // A refusal of the code itself leaves the form as it was, ready to try again.
    server.tls().route("GET", QStringLiteral("/v1/rights-statement"),
                       kstest::TestTlsServer::Reply::json(R"({"version":4,"text":"Own it."})"));
    auto again = opened();
    ASSERT_TRUE(runUntil([&] { return again->rightsLoaded(); }));
    again->setAgreed(true);
    // Refuses the making of the code, since the statement has already been loaded. The tick
    // survives the refusal, which is why `canMake()` is still true at the end.
    people.refuseNext(409, "invite.too-many");
    runTask(again->making(QStringLiteral("Bo")));
    EXPECT_FALSE(again->ready());
    EXPECT_FALSE(again->error().isEmpty());
    EXPECT_TRUE(again->canMake());
}

TEST(ResetCode, SaysHowTheCodeIsUsedAndCopiesItExactly) {
    // Declared before the model so that it outlives it; the model goes on using this clock for its
    // copy feedback.
    kstest::FakeClock clock;
    app::KsResetCodeModel model;
    model.setClock(clock);
    // The texts are set by property name, as QML would do. A misspelled name would only add a
    // dynamic property and raise no error, and the sentences below would then lack that text.
    model.setProperty("serverName", QStringLiteral("Den"));
    model.setProperty("userName", QStringLiteral("Viola"));
    model.setProperty("code", QStringLiteral("RST-7KQ2"));
    model.setProperty("until", QStringLiteral("24 Dec 2026"));
    EXPECT_EQ(model.title(), QStringLiteral("Reset code for Viola"));
    EXPECT_EQ(model.intro(), QStringLiteral("Viola types it in Kestrand where a code goes: Forgot your password when "
                                            "signing in to Den, or Add a server → KS Server. Then they pick a new password."));
    EXPECT_EQ(model.outro(), QStringLiteral("It works once, until 24 Dec 2026. Their password stays as it is until then; a "
                                            "new code for Viola replaces this one."));
    model.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("RST-7KQ2"));
    // Stops one millisecond before the end, where the feedback must still show; the next
    // millisecond ends it, so the limit is checked from both sides.
    clock.advance(app::KsResetCodeModel::copiedMs - 1);
    EXPECT_TRUE(model.copied());
    clock.advance(1);
    EXPECT_FALSE(model.copied());
}

} // namespace ks_people
} // namespace
