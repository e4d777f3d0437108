/*
 * Checks how a text becomes an app link, and how the first link is picked from a list of program
 * arguments. Parsing yields nothing, an open link or a pairing link that carries its text, and a
 * link in the app's scheme that is no acceptable pairing falls back to open. The argument search
 * is checked against the same outcomes, including the length limit.
 */
#include "app/links/app_link.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

const QString pairKey = QString(64, u'a');
const QString pairQuery = QStringLiteral("?id=%1&s=abcdefghijklmnop&a=127.0.0.1:4040").arg(pairKey);

// A "kestrand:" link padded with a query to exactly `length` characters.
QString linkOfLength(qsizetype length) {
    // These 18 characters are the shortest result, so the length asked for must be at least that;
    // for 4096 the padding is 4078.
    QString link = QStringLiteral("kestrand://open?x=");
    link += QString(length - link.size(), u'x');
    return link;
}

} // namespace

TEST(ParseAppLink, givesNothingOpenOrAPairingLink) {
    struct Case {
        const char* what;
        QString text;
        std::optional<app::AppLink::Kind> kind; // nothing when no link
    };
    using Kind = app::AppLink::Kind;
    // Two limits apply: a pairing with 2,100 extra characters is still short enough to be a link,
    // so it only opens the app, while 4,097 characters are no link at all.
    const QList<Case> cases{
        {"not a link", QStringLiteral("https://example.org/pair"), std::nullopt},
        {"an empty text", QString(), std::nullopt},
        {"the bare scheme", QStringLiteral("kestrand:"), Kind::open},
        {"open", QStringLiteral("kestrand:open"), Kind::open},
        {"open after //", QStringLiteral("kestrand://open"), Kind::open},
        {"another word", QStringLiteral("kestrand://settings/pair"), Kind::open},
        {"a malformed link", QStringLiteral("kestrand://[bad"), Kind::open},
        {"pair", QStringLiteral("kestrand:pair") + pairQuery, Kind::pair},
        {"pair after //", QStringLiteral("kestrand://pair") + pairQuery, Kind::pair},
        {"scheme and word in capitals, with blanks", QStringLiteral("  KESTRAND://PAIR") + pairQuery + u'\n', Kind::pair},
        {"a refused pairing (no secret)", QStringLiteral("kestrand://pair?id=") + pairKey, Kind::open},
        {"a pairing longer than a pairing may be",
         QStringLiteral("kestrand://pair") + pairQuery + u'&' + QString(2100, u'z'), Kind::open},
        {"4,096 characters", linkOfLength(4096), Kind::open},
        {"4,097 characters", linkOfLength(4097), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<app::AppLink> link = app::parseAppLink(c.text);
        // Stops the test on a mismatch, so the expected kind is read below only when it exists.
        ASSERT_EQ(link.has_value(), c.kind.has_value());
        if (link) EXPECT_EQ(link->kind(), *c.kind);
    }
}

TEST(ParseAppLink, aPairingLinkKeepsItsTrimmedTextButNeverShowsIt) {
    const QString text = QStringLiteral("Kestrand://Pair") + pairQuery;
    const std::optional<app::AppLink> link = app::parseAppLink(QStringLiteral(" \t") + text + QStringLiteral("  "));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->text(), text);
    // The printed form leaves out the text, which holds the pairing's secret.
    EXPECT_EQ(link->toString(), QStringLiteral("AppLink.pair()"));
    EXPECT_EQ(app::AppLink::open().toString(), QStringLiteral("AppLink.open()"));

    // Equal by kind and text, and hashed alike.
    EXPECT_EQ(*link, app::AppLink::pair(text));
    // Only the capitals K and P differ here, so the comparison is by exact letters although
    // parsing accepts either case.
    EXPECT_NE(*link, app::AppLink::pair(text.toLower()));
    EXPECT_NE(*link, app::AppLink::open());
    const QSet<app::AppLink> links{*link, app::AppLink::pair(text), app::AppLink::open(), *app::parseAppLink(QStringLiteral("kestrand:"))};
    // Four entries make two: the equal pairings merge, and the bare scheme equals an open link.
    EXPECT_EQ(links.size(), 2);
}

TEST(LinkFromArgs, takesTheFirstArgumentThatIsALink) {
    const QString pairing = QStringLiteral("kestrand:pair") + pairQuery;
    EXPECT_EQ(app::linkFromArgs({QStringLiteral("--at-login"), QStringLiteral("song.flac"), pairing, QStringLiteral("kestrand:open")}),
              app::AppLink::pair(pairing));
    // Order decides, not kind: an earlier open link wins over a later pairing.
    EXPECT_EQ(app::linkFromArgs({QStringLiteral("kestrand:open"), pairing}), app::AppLink::open());
    EXPECT_FALSE(app::linkFromArgs({QStringLiteral("song.flac"), linkOfLength(4097)}));
    EXPECT_FALSE(app::linkFromArgs({}));
}
