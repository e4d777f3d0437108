// The Plex account's card: its head, its rows of offered and saved servers, and the sign-out
// question.
#include "app/ui/settings/plex/plex_account_card.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

// One server is both offered and saved, one is offered and being added, and one is only saved, so
// each way into the list is covered once.
TEST(PlexAccountCard, offeredServersComeFirstThenSavedOnesTheAccountNoLongerOffers) {
    PlexAccountCard::Inputs in;
    in.signedIn = true;
    in.accountName = QStringLiteral("viola");
    in.offered = {{QStringLiteral("Attic"), QStringLiteral("a1"), true}, {QStringLiteral("Bea's"), QStringLiteral("b2"), false}};
    // This offer has no saved entry yet. Being named here is what turns its switch on and gives it
    // the "Connecting…" line.
    in.adding = QStringLiteral("b2");
    // A saved id is the offered id with "plex:" before it, so "plex:a1" belongs to the offer "a1"
    // and "plex:gone" to none. The unmatched server stands first here, which shows that the card
    // does not simply keep the saved order.
    in.saved = {{.tag = QStringLiteral("s3"), .id = QStringLiteral("plex:gone"), .name = QStringLiteral("Old box")},
                {.tag = QStringLiteral("s"), .id = QStringLiteral("plex:a1"), .name = QStringLiteral("My attic"), .connected = true,
                 .where = QStringLiteral("on your network"), .libraryPhrase = QStringLiteral("2 libraries")}};
    const PlexAccountCard card = PlexAccountCard::of(in);
    EXPECT_EQ(card.detail, "viola");
    EXPECT_FALSE(card.warn);
    // Two offers and two saved servers make three rows, because "a1" and "plex:a1" share one.
    ASSERT_EQ(card.rows.size(), 3);

    const PlexServerRow& attic = card.rows[0];
    // An offered row is keyed by the bare id of the offer, a row that is only saved by its full
    // saved id.
    EXPECT_EQ(attic.key, "a1");
    EXPECT_EQ(attic.name, "Attic"); // the offered name
    EXPECT_EQ(attic.tag, QStringLiteral("s"));
    EXPECT_EQ(attic.detail, "On your network · 2 libraries");
    EXPECT_EQ(attic.status, "Connected");
    EXPECT_TRUE(attic.canToggle);
    EXPECT_TRUE(attic.switchOn);

    const PlexServerRow& shared = card.rows[1];
    EXPECT_EQ(shared.detail, "Connecting…"); // being added
    EXPECT_EQ(shared.tile, "cloud");
    EXPECT_TRUE(shared.switchOn);
    EXPECT_TRUE(shared.status.isEmpty());
    // The tag comes from the saved entry, so a server still being added has none.
    EXPECT_FALSE(shared.tag);

    const PlexServerRow& gone = card.rows[2];
    EXPECT_EQ(gone.key, "plex:gone");
    EXPECT_EQ(gone.detail, "Not connected");
    EXPECT_TRUE(gone.warn);
    // A retry needs both a server that is not connected and a signed-in account; the next test
    // takes the sign-in away.
    EXPECT_TRUE(gone.canRetry);
    EXPECT_TRUE(gone.switchOn);
    EXPECT_FALSE(gone.offerId);
}

TEST(PlexAccountCard, theHeadAndTheEmptyLineFollowTheSignInAndTheFetch) {
    PlexAccountCard::Inputs in;
    in.signedIn = true;
    // With no account name given, the head falls back to this text.
    EXPECT_EQ(PlexAccountCard::of(in).detail, "Signed in");
    EXPECT_EQ(PlexAccountCard::of(in).emptyLine, "No servers are shared with this account.");
    in.fetching = true;
    // While the fetch runs an empty list proves nothing yet, so the line must not say that no
    // servers are shared.
    EXPECT_EQ(PlexAccountCard::of(in).emptyLine, "Finding your servers…");
    EXPECT_TRUE(PlexAccountCard::of(in).finding);

    in = {};
    in.saved = {{.tag = QStringLiteral("s"), .id = QStringLiteral("plex:a1"), .name = QStringLiteral("Attic")}};
    const PlexAccountCard out = PlexAccountCard::of(in);
    // Signed out with a server still saved: the head asks for a new sign-in and warns.
    EXPECT_EQ(out.detail, "Not signed in. Sign in again to reach your servers.");
    EXPECT_TRUE(out.warn);
    // Offline, but without a sign-in a retry cannot reach it.
    EXPECT_FALSE(out.rows[0].canRetry);
    EXPECT_TRUE(out.emptyLine.isEmpty());
}

TEST(PlexAccountCard, theSignOutQuestionNamesTheSavedServersOrIsNotAsked) {
    // With no saved servers nothing would leave the collection, so there is no question to ask.
    EXPECT_FALSE(PlexAccountCard::signOutBody({}));
    EXPECT_EQ(*PlexAccountCard::signOutBody({QStringLiteral("Attic")}),
              "Attic leave your collection; your other sources stay. Nothing on the server changes, and signing in again "
              "brings it all back.");
    // From two servers on, the names go in brackets after a common subject, and "the server"
    // becomes "them".
    EXPECT_EQ(*PlexAccountCard::signOutBody({QStringLiteral("Attic"), QStringLiteral("Den")}),
              "Your Plex servers (Attic, Den) leave your collection; your other sources stay. Nothing on them changes, and "
              "signing in again brings it all back.");
}

} // namespace
