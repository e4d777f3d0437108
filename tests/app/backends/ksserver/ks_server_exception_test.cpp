/*
 * Pins down how a failed answer from a server becomes an exception with a status, an optional code
 * and a sentence for the user. The first tests call the message function directly, with a table of
 * codes and then with waits and titles. Later ones pass whole answers through the exception's
 * factory, which has to read code, title and wait from body and header before it picks the
 * sentence. The last test checks which failures count as being signed out.
 */
#include "app/backends/ksserver/ks_http_client.h"
#include "app/backends/ksserver/ks_server_exception.h"
#include "tests/support/hostile_answers.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using app::KsAnswer;
using app::KsServerException;
using app::messageFor;

// One row of input and expected sentence. The status belongs to the input because it can change
// the result for the same code: invite.used speaks of taking away access with 409, but of asking
// for a new code with 410.
struct MessageCase {
    int status;
    const char* code;
    const char* message;
};

// Every row of the table, word for word.
const MessageCase messageCases[] = {
    {401, "auth.wrong", "That name or password is wrong."},
    {403, "auth.owner-only", "Only the server's owner can do that."},
    {409, "file.in-use", "The file is in use, perhaps playing. Try again in a moment."},
    {404, "file.missing", "The file is gone from the server already."},
    {409, "file.exists", "A file is at its old place again."},
    {403, "library.read-only", "The server can't change that folder."},
    {503, "library.offline", "The server can't reach that folder now."},
    {404, "deleted.missing", "The server no longer holds that file."},
    {409, "auth.set-up-first", "The server has no owner yet."},
    {403, "setup.code-wrong",
     "That isn't the setup code. It's in the server's first lines, and in identity/setup-code in its data folder."},
    {409, "setup.done", "This server has its owner already."},
    {400, "setup.name", "A name is 1 to 64 characters."},
    {400, "invite.name", "A name is 1 to 64 characters."},
    {400, "user.name", "A name is 1 to 64 characters."},
    {400, "password.short", "A password needs at least 10 characters."},
    {400, "password.long", "That password is too long."},
    {409, "rights.not-agreed", "The rights statement has changed. Read it again."},
    {403, "invite.wrong", "That code doesn't work on this server."},
    {410, "invite.expired", "That code has run out. Ask for a new one."},
    {409, "invite.used", "That code has been used. Change or take away that person's access instead."},
    {410, "invite.used", "That code has been used. Ask for a new one."},
    {404, "invite.missing", "That code is gone."},
    {409, "user.exists", "Someone has that name already."},
    {409, "user.owner", "The owner's access can't be taken away."},
    {409, "recovery.no-owner", "This server has no owner yet. Make it with the setup code."},
    {403, "recovery.not-lan", "A recovery code can only be asked for on the server's home network."},
    {404, "user.missing", "That person has no account here."},
    {403, "network.not-lan", "This KS Server answers its home network only, for now."},
    {401, "something.else", "Signed out."},
    {500, "something.else", "The server answered 500."},
    {401, "auth.rate-limited", "Too many wrong tries. Wait 15 minutes."},
};

// No title is passed, so each sentence comes from code and status alone. The unknown code
// something.else shows both fallbacks: 401 reads as signed out, 500 names the number. The rate
// limit keeps its own sentence even with a 401.
TEST(KsServerMessages, EveryCodeOfTheTableHasItsSentence) {
    for (const MessageCase& row : messageCases)
        EXPECT_EQ(messageFor(row.status, QString::fromUtf8(row.code), std::nullopt), QString::fromUtf8(row.message))
            << row.code << " " << row.status;
}

// Seconds are rounded up and never fall below one minute: 61 gives 2 minutes, while 60, 30 and 0
// all give a minute. A missing wait counts as 15 minutes, and 3600 stays 60 minutes instead of
// becoming an hour.
TEST(KsServerMessages, TheRateLimitWaitIsInWholeMinutesRoundedUp) {
    const struct {
        std::optional<qint64> seconds;
        const char* wait;
    } cases[] = {{std::nullopt, "15 minutes"}, {900, "15 minutes"}, {61, "2 minutes"}, {60, "a minute"},
                 {30, "a minute"},             {0, "a minute"},     {3600, "60 minutes"}};
    for (const auto& row : cases)
        EXPECT_EQ(messageFor(429, QStringLiteral("auth.rate-limited"), std::nullopt, row.seconds),
                  QStringLiteral("Too many wrong tries. Wait %1.").arg(QLatin1String(row.wait)));
}

// Fixes the order of choice: a known code decides first, then a 401 reads as signed out, then a
// title that isn't blank is used, and last comes the sentence with the number.
TEST(KsServerMessages, TitlesOnlyForUnknownCodesAndNeverForSignedOut) {
    EXPECT_EQ(messageFor(400, QStringLiteral("odd.code"), QStringLiteral("Odd thing.")), "Odd thing.");
    // The code is known, so the server's own title is ignored.
    EXPECT_EQ(messageFor(400, QStringLiteral("password.short"), QStringLiteral("Odd thing.")),
              "A password needs at least 10 characters.");
    // The same unknown code and title as with the 400 above; only the status keeps the title from
    // being shown.
    EXPECT_EQ(messageFor(401, QStringLiteral("odd.code"), QStringLiteral("Odd thing.")), "Signed out.");
    EXPECT_EQ(messageFor(401, std::nullopt, std::nullopt), "Signed out.");
    EXPECT_EQ(messageFor(400, std::nullopt, QStringLiteral("Only a title.")), "Only a title.");
    EXPECT_EQ(messageFor(502, std::nullopt, std::nullopt), "The server answered 502.");
    // Codes compare exactly.
    EXPECT_EQ(messageFor(401, QStringLiteral("AUTH.WRONG"), std::nullopt), "Signed out.");
    // A blank title would be an empty message.
    EXPECT_EQ(messageFor(400, QStringLiteral("odd.code"), QStringLiteral("  ")), "The server answered 400.");
}

// Builds an answer by hand, so the tests below need no server or connection.
KsAnswer answer(int status, const QByteArray& body, app::KsHeaders headers = {}) {
    KsAnswer made;
    made.status = status;
    made.body = body;
    made.headers = std::move(headers);
    return made;
}

// Feeds in bodies that are broken in different ways; reading them must never throw. A code that is
// a number drops the title with it, while a title that is a number leaves a readable code in
// place. An array is ignored even when it holds a known code. A Retry-After of 30 gives a minute,
// and one of "soon" falls back to 15 minutes.
TEST(KsServerMessages, AnErrorAnswerIsReadForItsCodeTitleAndWait) {
    const struct {
        KsAnswer answer;
        std::optional<QString> code;
        const char* message;
    } cases[] = {
        {answer(500, "<html>oops</html>"), std::nullopt, "The server answered 500."},
        {answer(400, R"({"code":"odd.code","title":"Something odd."})"), QStringLiteral("odd.code"), "Something odd."},
        {answer(401, R"({"code":"odd.code","title":"Something odd."})"), QStringLiteral("odd.code"), "Signed out."},
        {answer(400, R"({"code":12,"title":"Numbered."})"), std::nullopt, "The server answered 400."},
        {answer(400, R"({"code":"odd.code","title":7})"), QStringLiteral("odd.code"), "The server answered 400."},
        {answer(400, R"({"title":"Only a title."})"), std::nullopt, "Only a title."},
        {answer(400, R"(["code","auth.wrong"])"), std::nullopt, "The server answered 400."},
        // Nested past the limit of every answer: not read at all.
        {answer(400, R"({"code":"odd.code","title":"Something odd.","more":)" + kstest::deeplyNested(300) + "}"),
         std::nullopt, "The server answered 400."},
        {answer(429, R"({"code":"auth.rate-limited"})", {qMakePair(QByteArray("Retry-After"), QByteArray("30"))}), QStringLiteral("auth.rate-limited"),
         "Too many wrong tries. Wait a minute."},
        {answer(429, R"({"code":"auth.rate-limited"})", {qMakePair(QByteArray("retry-after"), QByteArray("soon"))}),
         QStringLiteral("auth.rate-limited"), "Too many wrong tries. Wait 15 minutes."},
    };
    for (const auto& row : cases) {
        const KsServerException error = KsServerException::of(row.answer);
        EXPECT_EQ(error.status(), row.answer.status);
        // The code is kept even where it didn't shape the message, so callers can still tell the
        // cases apart.
        EXPECT_EQ(error.code(), row.code) << row.message;
        EXPECT_EQ(error.message(), QString::fromUtf8(row.message));
    }
}

// Both parts are needed: the status must be 401, and the code must not be one of the two that mean
// a wrong entry. With auth.expired a 401 counts and a 403 doesn't; a 401 with no code at all
// counts.
TEST(KsServerMessages, SignedOutIsA401ForAnyReasonButAWrongSignInOrSetupCode) {
    EXPECT_FALSE(KsServerException(401, QStringLiteral("auth.wrong"), QStringLiteral("x")).signedOut());
    EXPECT_FALSE(KsServerException(401, QStringLiteral("setup.code-wrong"), QStringLiteral("x")).signedOut());
    EXPECT_TRUE(KsServerException(401, QStringLiteral("auth.expired"), QStringLiteral("x")).signedOut());
    EXPECT_TRUE(KsServerException(401, std::nullopt, QStringLiteral("x")).signedOut());
    EXPECT_FALSE(KsServerException(403, QStringLiteral("auth.expired"), QStringLiteral("x")).signedOut());
    // A failure without any status says nothing about the session, so it doesn't count either.
    EXPECT_FALSE(KsServerException(std::nullopt, QStringLiteral("server.no-tls"), QStringLiteral("x")).signedOut());
}

} // namespace
