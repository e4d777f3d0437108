// The small text rules of the source scope: the sentence of a connection failure, the address
// shown without sign-in data, the path cut in its middle and the switcher's second line.
#include "app/ui/shell/scope/scope_texts.h"
#include "app/ui/shell/scope/source_switcher_rules.h"

#include <gtest/gtest.h>



namespace {

using app::describeIssue;

const QString plexHost = QStringLiteral("plex.tv");

TEST(ScopeTexts, describeIssueTurnsRecordedFailuresIntoOneSentence) {
    struct Case {
        std::optional<QString> error;
        QString sentence;
    };
    const QList<Case> cases = {
        {std::nullopt, "The server did not respond."},
        {"   ", "The server did not respond."},
        {"Could not connect: SocketException: Connection refused (OS Error: errno = 1225)", "The server refused the connection."},
        {"could not connect: errno = 111", "The server refused the connection."},
        {"Could not connect: Connection timed out", "Timed out. The server did not respond."},
        {"Could not connect: TimeoutException after 0:00:10", "Timed out. The server did not respond."},
        {"Could not connect: Failed host lookup: 'nas.local'", "The address was not found. Check the name and your network."},
        {"Could not connect: errno = 11001", "The address was not found. Check the name and your network."},
        {"Could not read libraries on Home: request failed (401)", "The server did not accept the sign-in."},
        {"Could not connect: request failed (403)", "The server did not accept the sign-in."},
        {"Could not connect: Subsonic error 40: wrong password", "The server did not accept the sign-in."},
        {"Could not connect: Subsonic error 400", "The server did not respond."},
        {"Could not connect: Forbidden", "The server did not accept the sign-in."},
        {"Could not connect: CERTIFICATE_VERIFY_FAILED", "A secure connection could not be made."},
        {"Could not connect: TLS alert", "A secure connection could not be made."},
        {"Could not connect: the tlsx layer", "The server did not respond."},
        {"Could not connect: request failed (502)", "The server answered with an error."},
        {"Could not connect: something odd", "The server did not respond."},
        // A text of its own stands as a sentence.
        {"Sign in again to see this server", "Sign in again to see this server."},
        {"This server is not on this Plex account!", "This server is not on this Plex account!"},
        {"  The library moved.  ", "The library moved."},
        // "Can't reach" an address says only that it did not respond, unless it is the account service.
        {"Can't reach 192.168.1.20:32400", "The server did not respond."},
        {"CAN'T REACH nas.local", "The server did not respond."},
        {"Can't reach plex.tv right now", "Can't reach plex.tv right now."},
        {"Can't reach PLEX.TV", "Can't reach PLEX.TV."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describeIssue(c.error, plexHost), c.sentence) << c.error.value_or("(none)").toStdString();
}

TEST(ScopeTexts, issueTitleGivesTheTimeSinceWhenTheServerIsDown) {
    EXPECT_EQ(app::issueTitle(std::nullopt), "Not reachable");
    const QDate day(2026, 12, 17);
    EXPECT_EQ(app::clockTime(QDateTime(day, QTime(9, 5), Qt::LocalTime)), "09:05");
    EXPECT_EQ(app::clockTime(QDateTime(day, QTime(19, 3), Qt::LocalTime)), "19:03");
    EXPECT_EQ(app::issueTitle(QDateTime(day, QTime(0, 0), Qt::LocalTime)), "Not reachable since 00:00");
}

TEST(ScopeTexts, shownAddressDropsTheSignInOfTheHostAndMasksQueryValues) {
    struct Case {
        QString url;
        QString shown;
    };
    const QList<Case> cases = {
        {"https://nas.local:4533", "https://nas.local:4533"},
        {"https://anna:s3cret@nas.local:4533/music", "https://nas.local:4533/music"},
        {"http://anna@10.0.0.9", "http://10.0.0.9"},
        {"HTTPS://a:b@c@host/x", "HTTPS://host/x"},
        {"anna:pw@nas.local/share", "nas.local/share"},
        {"smb://nas/Music", "smb://nas/Music"},
        // An "@" in the path or the query belongs to them, not to a sign-in.
        {"https://h/a@b", "https://h/a@b"},
        {"https://u:p@h/people/@anna", "https://h/people/@anna"},
        // Query values may be keys and passwords: none is shown.
        {"https://h/rest?u=anna&t=abc&s=xyz&p=enc:6869", "https://h/rest?u=\u2022\u2022\u2022&t=\u2022\u2022\u2022&s=\u2022\u2022\u2022&p=\u2022\u2022\u2022"},
        {"http://h:32400/?X-Plex-Token=Zk9a", "http://h:32400/?X-Plex-Token=\u2022\u2022\u2022"},
        {"https://h/emby?api_key=123#top", "https://h/emby?api_key=\u2022\u2022\u2022#top"},
        {"https://h/x?flag&empty=", "https://h/x?flag&empty="},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(app::shownAddress(c.url), c.shown) << c.url.toStdString();
}

// Texts of at most `width` characters fit.
std::function<bool(const QString&)> upTo(int width) {
    return [width](const QString& text) { return text.size() <= width; };
}

TEST(ScopeTexts, middleTruncatePathKeepsTheHeadAndTheLastSegments) {
    struct Case {
        QString path;
        int width;
        QString shown;
    };
    const QString share = QStringLiteral("smb://nas/Media/Music/Lossless/Albums/2021");
    const QList<Case> cases = {
        {share, 100, "nas/Media/Music/Lossless/Albums/2021"},
        {share, 17, "nas/\u2026/Albums/2021"},
        {share, 16, "nas/\u2026/2021"},
        // The last segment stays even when it alone does not fit.
        {share, 3, "nas/\u2026/2021"},
        {"https://host-without-a-path.example", 5, "host-without-a-path.example"},
        {"nas/one", 3, "nas/one"},
        {"nas//a//b/", 8, "nas/\u2026/b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::middleTruncatePath(c.path, upTo(c.width)), c.shown) << c.path.toStdString() << " @" << c.width;
}

TEST(ScopeTexts, theSecondLineGivesWayBeforeItsOfflineSuffix) {
    struct Case {
        QString line2;
        QString suffix;
        int width;
        QString shown;
    };
    const QString three = QStringLiteral("Living room server +2 offline");
    const QList<Case> cases = {
        {three, " +2 offline", 100, three},
        {three, " +2 offline", 20, "Living r\u2026 +2 offline"},
        // Blanks before the cut are dropped.
        {three, " +2 offline", 19, "Living\u2026 +2 offline"},
        {three, " +2 offline", 12, "\u2026 +2 offline"},
        {three, " +2 offline", 4, "\u2026 +2 offline"},
        {"Home offline", " offline", 10, "H\u2026 offline"},
        // Without a suffix the view elides the line itself.
        {"Scanning Music", "", 4, "Scanning Music"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::cutLine2(c.line2, c.suffix, upTo(c.width)), c.shown) << c.line2.toStdString() << " @" << c.width;
}

TEST(ScopeTexts, theHoverCardStaysInsideTheWindow) {
    const QSizeF overlay(800, 600);
    const QSizeF card(208, 120);
    // Wide: below the switcher; near the bottom above it.
    EXPECT_EQ(app::hoverCardPlace(QRectF(10, 20, 220, 56), card, overlay, false), QRectF(10, 84, 208, 120));
    EXPECT_EQ(app::hoverCardPlace(QRectF(10, 500, 220, 56), card, overlay, false), QRectF(10, 372, 208, 120));
    // The rail's card opens to its right and is pushed up to stay 8 px inside.
    EXPECT_EQ(app::hoverCardPlace(QRectF(8, 560, 40, 40), card, overlay, true), QRectF(56, 472, 208, 120));
    // A window smaller than the card: at most 16 px less than it, 8 px in.
    EXPECT_EQ(app::hoverCardPlace(QRectF(0, 0, 40, 40), card, QSizeF(150, 100), true), QRectF(8, 8, 134, 84));

    // The menu: 288 wide under its anchor, kept 8 px inside, never lower than 120.
    EXPECT_EQ(app::sourceMenuPlace(QRectF(12, 10, 220, 56), QSizeF(800, 600)), QRectF(12, 72, 288, 520));
    EXPECT_EQ(app::sourceMenuPlace(QRectF(700, 10, 80, 56), QSizeF(800, 600)), QRectF(504, 72, 288, 520));
    EXPECT_EQ(app::sourceMenuPlace(QRectF(12, 550, 220, 40), QSizeF(200, 600)), QRectF(8, 596, 288, 120));
}

} // namespace
