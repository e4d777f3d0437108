/*
 * Drives a server door against a fake TLS server and checks both what the caller gets back and
 * which requests reached the server. The fixture holds the fake server and a scripted answer to
 * the key question, and each test builds a door that either knows the server's key or has to ask
 * about it. Most tests first set the server's capabilities, codes or failure switches, then call
 * the door, then read the recorded requests. These recordings add up over a whole test, so the
 * expected counts include earlier calls.
 */
#include "app/backends/ksserver/ks_pinned_client.h"
#include "app/backends/ksserver/ks_server_door.h"
#include "app/backends/ksserver/ks_server_exception.h"
#include "tests/app/backends/ksserver/fake_ks_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

namespace {

using app::KsServerDoor;
using app::KsServerException;
using kstest::FakeKsServer;
using kstest::runTask;
using Json = nlohmann::ordered_json;

// Twelve characters: the tests below expect the first four, ABCD, to be sent in an exchange and
// the other eight to stay on this side.
const QString setupCode = QStringLiteral("ABCD2345EFGH");

Json bodyOf(const kstest::TestTlsServer::Request& request) { return Json::parse(request.body.toStdString()); }

// The JSON type keeps the order of insertion, so comparing this list checks the order of the
// fields on the wire as well as their names.
QStringList keysOf(const Json& object) {
    QStringList keys;
    for (auto item = object.begin(); item != object.end(); ++item) keys << QString::fromStdString(item.key());
    return keys;
}

// Runs the task to its end and hands back the exception it throws, so that a test can check
// several of its properties. Exceptions of other types pass through and fail the test by
// themselves.
template <typename T>
KsServerException doorRefusalOf(QCoro::Task<T> task) {
    try {
        runTask(std::move(task));
    } catch (const KsServerException& error) {
        return error;
    }
    // This failure is recorded without stopping the test. The placeholder returned after it only
    // lets the caller's comparisons go on.
    ADD_FAILURE() << "no KsServerException";
    return KsServerException(std::nullopt, std::nullopt, QStringLiteral("none"));
}

// Answers every key confirmation with `answer` and keeps the keys it was shown.
struct KeyQuestion {
    bool answer = true;
    QStringList shown;

    KsServerDoor::KeyConfirmation asker() {
        // The closure holds a pointer to this object, so the object must outlive every door that
        // uses it. The answer is read when the question is asked, which lets a test change it
        // after the door has been made.
        return [this](QString key) -> QCoro::Task<bool> {
            shown << key;
            co_return answer;
        };
    }
};

// Gives each test its own server and question. Doors are locals of the test bodies, so they are
// gone before these members are destroyed.
class KsServerDoorTest : public ::testing::Test {
protected:
    FakeKsServer server;
    KeyQuestion question;

    // A door that knows the server's key, as after discovery or a pairing link.
    std::unique_ptr<KsServerDoor> knownDoor() {
        // The null second argument means that no outside client is lent to the door, which matters
        // for codes: the tests see an exchange only from doors made without one.
        return std::make_unique<KsServerDoor>(server.address(), nullptr, server.key());
    }
    // A door for a typed address: it trusts the first server and asks before sending secrets.
    std::unique_ptr<KsServerDoor> newDoor() {
        auto door = std::make_unique<KsServerDoor>(server.address());
        door->setKeyConfirmation(question.asker());
        return door;
    }
};

TEST_F(KsServerDoorTest, ReadsTheServersFacts) {
    // With the field absent the server must count as set up; only an explicit false, as further
    // down, says otherwise.
    server.capabilities.erase("setUp");
    // A name of nothing but spaces counts as no name and is replaced by the general one.
    server.capabilities["name"] = "   ";
    server.setFeatures({QStringLiteral("accounts"), QStringLiteral("recovery")});
    // The id is sent in upper case and still has to match the known key, so letter case must not
    // be read as a changed server.
    server.capabilities["serverId"] = server.key().toUpper().toStdString();
    auto door = knownDoor();
    const app::KsServerFacts facts = runTask(door->facts());
    EXPECT_TRUE(facts.setUp);
    EXPECT_EQ(facts.name, "KS Server");
    EXPECT_EQ(facts.serverId, server.key());
    EXPECT_TRUE(facts.hasAccounts());
    EXPECT_TRUE(facts.recovers());
    EXPECT_FALSE(facts.exchangesCodes());
    EXPECT_FALSE(facts.checksCodes());

    // The same door is asked again and must report the new values, so the facts can't be kept from
    // the first call.
    server.capabilities["setUp"] = false;
    server.capabilities["name"] = "Den";
    EXPECT_FALSE(runTask(door->facts()).setUp);
    EXPECT_EQ(runTask(door->facts()).name, "Den");
}

TEST_F(KsServerDoorTest, RefusesWhatIsNoKsServerOrAnotherServer) {
    const QString notKs = QStringLiteral("That address answers, but not as a KS Server this app can talk to.");
    // Three ways to fail: an object that lists only another version, an array where an object is
    // needed, and an object with no versions at all. Each gets a new door, so no row depends on
    // the one before.
    for (const Json& capabilities : {Json{{"apiVersions", {"v2"}}}, Json::array({"v1"}), Json{{"name", "x"}}}) {
        server.capabilities = capabilities;
        const auto error = doorRefusalOf(knownDoor()->facts());
        EXPECT_EQ(error.code(), "not-ks-server");
        EXPECT_EQ(error.message(), notKs);
    }
    // This body isn't JSON, and must give the same refusal instead of letting a parse error out.
    server.tls().route("GET", "/v1/capabilities", kstest::TestTlsServer::Reply::json("<html>router</html>"));
    EXPECT_EQ(doorRefusalOf(knownDoor()->facts()).code(), "not-ks-server");

    server.tls().route("GET", "/v1/capabilities",
                       kstest::TestTlsServer::Reply::json(R"({"apiVersions":["v1"],"serverId":"00ff"})"));
    // The connection itself shows the expected key. What differs is the id in the answer, 00ff,
    // and that alone is enough to refuse.
    EXPECT_EQ(doorRefusalOf(knownDoor()->facts()).code(), "server.key-changed");
}

TEST_F(KsServerDoorTest, AskesBeforeSendingAPasswordToAServerItHasNotSeen) {
    question.answer = false;
    auto door = newDoor();
    const auto declined = doorRefusalOf(door->signIn(QStringLiteral(" ada "), server.password));
    EXPECT_EQ(declined.code(), "server.key-unconfirmed");
    EXPECT_EQ(question.shown, QStringList{server.key()});
    // Refusing the key must stop the call before the password leaves, so no sign-in request may
    // have been recorded.
    EXPECT_TRUE(server.requestsFor("/v1/sign-in").isEmpty());

    // The refusal isn't remembered: the same door asks about the same key again, and now goes on.
    question.answer = true;
    const app::KsSignedIn signedIn = runTask(door->signIn(QStringLiteral(" ada "), server.password));
    EXPECT_EQ(signedIn.token, server.token);
    EXPECT_EQ(signedIn.me.name, "ada");
    EXPECT_TRUE(signedIn.me.owner);
    EXPECT_EQ(signedIn.me.deviceId, "d7");
    EXPECT_EQ(signedIn.me.access, app::KsAccess::full());
    EXPECT_EQ(door->key(), server.key());

    const auto requests = server.requestsFor("/v1/sign-in");
    // Two sign-ins were tried so far, but the declined one never reached the server, so one
    // request is recorded.
    ASSERT_EQ(requests.size(), 1);
    const Json body = bodyOf(requests[0]);
    EXPECT_EQ(keysOf(body), (QStringList{"userName", "password", "device"}));
    // The name was given with a space on each side and is sent trimmed.
    EXPECT_EQ(body["userName"], "ada");
    EXPECT_EQ(body["device"]["platform"], "linux");
    EXPECT_EQ(requests[0].header("accept"), "application/json");
    EXPECT_EQ(requests[0].header("content-type"), "application/json");

    // Confirmed once, the door asks no more; a door that was given the key never asks.
    runTask(door->signIn(QStringLiteral("ada"), server.password));
    // One question came from the declined try and one from the accepted try; the third sign-in
    // added none.
    EXPECT_EQ(question.shown.size(), 2);
    auto known = knownDoor();
    EXPECT_EQ(runTask(known->signIn(QStringLiteral("ada"), server.password)).token, server.token);
}

TEST_F(KsServerDoorTest, AWrongPasswordIsTheServersSentence) {
    const auto error = doorRefusalOf(knownDoor()->signIn(QStringLiteral("ada"), QStringLiteral("wrong password!")));
    EXPECT_EQ(error.status(), 401);
    EXPECT_EQ(error.message(), "That name or password is wrong.");
    // A wrong password also answers 401, but it must not be taken for the end of a session.
    EXPECT_FALSE(error.signedOut());
}

TEST_F(KsServerDoorTest, ProvesACodeOnceWithoutSendingIt) {
    server.capabilities["setUp"] = false;
    // The empty record makes this a plain code: the check below reports no reset for it.
    server.codes.insert(setupCode, Json::object());
    auto door = newDoor();
    EXPECT_FALSE(runTask(door->checkCode(QStringLiteral("abcd-2345 efgh"))).reset);
    // The code is typed differently from the check above, yet both forms reduce to ABCD2345EFGH.
    // The proof from the check can therefore be used again, and only one exchange is recorded.
    const app::KsSignedIn signedIn =
        runTask(door->setUp(QStringLiteral("ABCD 2345-efgh"), QStringLiteral("ada"), server.password));
    EXPECT_EQ(signedIn.token, server.token);

    const auto exchanges = server.requestsFor("/v1/codes/exchange");
    ASSERT_EQ(exchanges.size(), 1);
    EXPECT_EQ(bodyOf(exchanges[0])["code"], "ABCD");
    // Hyphen, space and tab are dropped and letters are raised, so "ab-c d" followed by a tab and
    // "E" becomes ABCDE.
    EXPECT_EQ(app::KsServerDoor::keptCode(QStringLiteral("ab-c d\tE")), "ABCDE");
    EXPECT_TRUE(server.requestsFor("/v1/codes/check").isEmpty());
    const auto setups = server.requestsFor("/v1/setup");
    ASSERT_EQ(setups.size(), 1);
    const Json body = bodyOf(setups[0]);
    // The proof stands where the code would be, and no field carries the code itself.
    EXPECT_EQ(keysOf(body), (QStringList{"proof", "userName", "password", "device"}));
    // Looks for the middle part of the code, which is past the four characters that may be sent.
    // Bodies are put in upper case first, so a lower-case copy would be found too.
    for (const auto& request : server.tls().requests())
        EXPECT_FALSE(request.body.toUpper().contains("2345")) << request.path.toStdString();
}

TEST_F(KsServerDoorTest, ABadConfirmReadsAsAWrongCode) {
    server.codes.insert(setupCode, Json::object());
    // Each row pairs a server state with a bad confirmation or a wrong code. The state picks the
    // error: a server without an owner gives setup.code-wrong, one that is set up gives
    // invite.wrong. The fourth row shares ABCD with the real code and differs only in its last
    // letter, so the part that is sent can't reveal the mistake.
    const struct {
        bool setUp;
        kstest::FakeConfirm confirm;
        QString code;
        const char* expected;
    } cases[] = {
        {false, kstest::FakeConfirm::flipped, setupCode, "setup.code-wrong"},
        {true, kstest::FakeConfirm::flipped, setupCode, "invite.wrong"},
        {true, kstest::FakeConfirm::short16, setupCode, "invite.wrong"},
        {true, kstest::FakeConfirm::right, QStringLiteral("ABCD2345EFGX"), "invite.wrong"},
        {false, kstest::FakeConfirm::right, QStringLiteral("ab-c d"), "setup.code-wrong"},
    };
    for (const auto& row : cases) {
        server.capabilities["setUp"] = row.setUp;
        server.confirmKind = row.confirm;
        // Requests of earlier rows are still recorded, so the last row is judged against the count
        // just before its own call.
        const int exchangesBefore = server.requestsFor("/v1/codes/exchange").size();
        const auto error = doorRefusalOf(knownDoor()->checkCode(row.code));
        EXPECT_EQ(error.status(), 403);
        EXPECT_EQ(error.code(), row.expected);
        EXPECT_EQ(error.message(), app::messageFor(403, QString::fromUtf8(row.expected), std::nullopt));
        // Picks out the row "ab-c d", which is 6 characters long where the others have 12. Only
        // ABCD is left of it, with nothing to prove, so it is refused without an exchange.
        if (row.code.size() <= 6) EXPECT_EQ(server.requestsFor("/v1/codes/exchange").size(), exchangesBefore);
    }
    // In none of the rows does the door go on to send its own confirmation.
    EXPECT_TRUE(server.requestsFor("/v1/codes/exchange/confirm").isEmpty());
}

TEST_F(KsServerDoorTest, AForgottenProofIsProvedAgainOnce) {
    server.codes.insert(setupCode, Json::object());
    // Makes the server reject one proof. The door must then exchange the code again and repeat the
    // request by itself, which gives two exchanges and two accepts for a single call.
    server.forgetProofs = 1;
    auto door = knownDoor();
    EXPECT_EQ(runTask(door->accept(setupCode, QStringLiteral("ada"), server.password, true, 3)).token, server.token);
    EXPECT_EQ(server.requestsFor("/v1/codes/exchange").size(), 2);
    const auto accepts = server.requestsFor("/v1/invites/accept");
    ASSERT_EQ(accepts.size(), 2);
    // The retry has to carry a new proof; sending the forgotten one again would only be refused
    // again.
    EXPECT_NE(bodyOf(accepts[0])["proof"], bodyOf(accepts[1])["proof"]);
    EXPECT_EQ(keysOf(bodyOf(accepts[1])),
              (QStringList{"proof", "userName", "password", "historyHidden", "rightsAgreed", "device"}));
    EXPECT_EQ(bodyOf(accepts[1])["rightsAgreed"], 3);

    // With two proofs rejected the single retry fails as well, and the refusal reaches the caller
    // instead of starting a loop. Two more accepts on top of the earlier two make four.
    server.forgetProofs = 2;
    const auto error = doorRefusalOf(door->accept(setupCode, QStringLiteral("ada"), server.password, false, 3));
    EXPECT_EQ(error.code(), "code.proof-unknown");
    EXPECT_EQ(server.requestsFor("/v1/invites/accept").size(), 4);
}

TEST_F(KsServerDoorTest, WithoutTheExchangeACodeGoesAsTyped) {
    // Offers the code check but not the exchange, so the door has to fall back to sending the code
    // itself.
    server.setFeatures({QStringLiteral("accounts"), QStringLiteral("code-check")});
    server.codes.insert(QStringLiteral("RESET7777XYZ"),
                        Json{{"kind", "reset"}, {"userName", "ada"}, {"owner", true}});
    auto door = newDoor();
    const app::KsCodeFor codeFor = runTask(door->checkCode(QStringLiteral("reset-7777-xyz")));
    EXPECT_TRUE(codeFor.reset);
    EXPECT_EQ(codeFor.userName, "ada");
    EXPECT_TRUE(codeFor.owner);
    // The code is a secret as well, so the key question comes before it is sent.
    EXPECT_EQ(question.shown.size(), 1);
    ASSERT_EQ(server.requestsFor("/v1/codes/check").size(), 1);
    // On this path the text keeps its small letters and hyphens; it isn't reduced as it would be
    // for an exchange.
    EXPECT_EQ(bodyOf(server.requestsFor("/v1/codes/check")[0])["code"], "reset-7777-xyz");

    runTask(door->resetPassword(QStringLiteral("reset-7777-xyz"), server.password, true));
    const Json body = bodyOf(server.requestsFor("/v1/password-reset")[0]);
    // The first field is the code here, where the exchange path has a proof.
    EXPECT_EQ(keysOf(body), (QStringList{"code", "password", "signOutOthers", "device"}));
    EXPECT_EQ(body["code"], "reset-7777-xyz");
    EXPECT_TRUE(server.requestsFor("/v1/codes/exchange").isEmpty());
}

TEST_F(KsServerDoorTest, ADoorOverAnOutsideClientNeverExchanges) {
    server.codes.insert(setupCode, Json::object());
    // The client is declared before the door that borrows it, so it is destroyed after it. The
    // server still offers the exchange, so the lent client alone makes the door use the plain
    // check.
    app::KsPinnedClient client(std::make_shared<app::KsServerKey>(server.key()));
    KsServerDoor door(server.address(), &client);
    EXPECT_FALSE(runTask(door.checkCode(setupCode)).reset);
    EXPECT_TRUE(server.requestsFor("/v1/codes/exchange").isEmpty());
    EXPECT_EQ(server.requestsFor("/v1/codes/check").size(), 1);
    door.close(); // the client stays its owner's
    // An answer after the close shows that closing the door left the borrowed client working.
    EXPECT_EQ(runTask(door.facts()).name, "Den");
}

TEST_F(KsServerDoorTest, RightsAndRecovery) {
    auto door = knownDoor();
    const app::KsRights rights = runTask(door->rights());
    EXPECT_EQ(rights.version, 3);
    // The markup comes through unchanged, so whoever shows this text gets the tags as the server
    // sent them.
    EXPECT_EQ(rights.text, "Be <b>kind</b>.");
    const auto expires = runTask(door->askRecovery());
    ASSERT_TRUE(expires);
    EXPECT_EQ(expires->toUTC(), QDateTime(QDate(2026, 12, 17), QTime(10, 0), Qt::UTC));
    // The request carries an empty JSON object, not an empty body, which would fail to parse here.
    EXPECT_EQ(bodyOf(server.requestsFor("/v1/recovery")[0]), Json::object());
}

TEST_F(KsServerDoorTest, NoSecretInAnyLogLineErrorTextAddressOrFile) {
    // Set up before any door exists, so that files and log lines from the whole run are caught.
    kstest::TempAppSupport profile;
    kstest::LogCapture log;
    server.capabilities["setUp"] = false;
    server.codes.insert(setupCode, Json::object());
    QStringList texts;
    {
        // The block destroys the door before logs and files are gathered, so anything written on
        // its way out is searched too.
        auto door = newDoor();
        runTask(door->setUp(setupCode, QStringLiteral("ada"), server.password));
        texts << doorRefusalOf(door->signIn(QStringLiteral("ada"), QStringLiteral("a wrong secret"))).message();
        server.confirmKind = kstest::FakeConfirm::flipped;
        texts << doorRefusalOf(door->checkCode(QStringLiteral("WXYZ9876QRST"))).message();
    }
    texts << log.lines();
    // Only paths and queries are gathered. A sign-in body has to carry the password, so bodies
    // would fail this check rightly.
    for (const auto& request : server.tls().requests()) texts << request.path + u'?' + request.query;
    QDirIterator files(profile.root(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        texts << QString::fromUtf8(file.readAll());
    }
    // Checks every secret used above, including the mistyped password and the code that failed,
    // against every gathered text.
    for (const QString& secret : {server.password, QStringLiteral("a wrong secret"), setupCode,
                                  QStringLiteral("WXYZ9876QRST"), server.token})
        for (const QString& text : texts) EXPECT_FALSE(text.contains(secret)) << text.toStdString();
}

TEST(KsAccountRecords, ReadTheServersForms) {
    const auto me = app::KsMe::fromJson(
        Json::parse(R"({"user":{"id":"u2","name":"Bo","role":"member"},"device":{"id":"d1"}})"));
    EXPECT_FALSE(me.owner);
    // An answer that says nothing about a member's access must give none, not full access.
    EXPECT_EQ(me.access, app::KsAccess::noAccess());
    // A user without an id, or a device that isn't an object, makes the record unusable and throws
    // instead of being filled with defaults.
    EXPECT_THROW(app::KsMe::fromJson(Json::parse(R"({"user":{"name":"Bo"},"device":{"id":"d1"}})")), ks::Error);
    EXPECT_THROW(app::KsMe::fromJson(Json::parse(R"({"user":{"id":"u","name":"Bo"},"device":"d1"})")), ks::Error);

    const auto user = app::KsUser::fromJson(Json::parse(
        R"({"id":"u2","name":"Bo","createdAt":"2026-01-02T03:04:05Z","resetExpiresAt":"soon","access":{"write":"missing"}})"));
    EXPECT_EQ(user.created->toUTC(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    // The text "soon" isn't a date. For this optional time it reads as absent and the rest of the
    // record is still used.
    EXPECT_FALSE(user.resetExpires);
    EXPECT_EQ(user.access.write, app::KsWrite::missing);

    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
    // The base text leaves its object open, so each extra part must start with a comma; the
    // closing brace is added here.
    const auto invite = [](const char* extra) {
        return app::KsInvite::fromJson(Json::parse(std::string(R"({"id":"i1","forName":null,"code":"ABCD","madeAt":)"
                                                               R"("2026-01-01T00:00:00Z")") +
                                                   extra + "}"));
    };
    // The limit counts as expired: at 12:00:00 a code ending at 12:00:00 has run out, while one
    // ending at 12:00:01 has not.
    EXPECT_TRUE(invite(R"(,"expiresAt":"2026-06-01T12:00:00Z")").expiredAt(now));
    EXPECT_FALSE(invite(R"(,"expiresAt":"2026-06-01T12:00:01Z")").expiredAt(now));
    // A used code isn't reported as expired, although its end in January is long past in June.
    EXPECT_FALSE(invite(R"(,"expiresAt":"2026-01-02T00:00:00Z","usedAt":"2026-01-01T10:00:00Z")").expiredAt(now));
    // Without an end date a code doesn't run out.
    EXPECT_FALSE(invite("").expiredAt(now));
    EXPECT_FALSE(invite("").forName);
    EXPECT_EQ(invite("").access, app::KsAccess::noAccess());
    EXPECT_THROW(app::KsInvite::fromJson(Json::parse(R"({"id":"i1","madeAt":"yesterday"})")), ks::Error);
    EXPECT_EQ(app::wireText(app::KsCodeLasts::months3), "3m");
    EXPECT_EQ(app::labelOf(app::KsCodeLasts::never), "Never runs out");
}

} // namespace
