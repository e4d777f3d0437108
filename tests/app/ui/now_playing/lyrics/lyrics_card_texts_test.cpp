// What the lyrics card says: the name of a track's source, the messages when there are no lyrics
// or the lookup failed, and where found lyrics came from.
#include "app/core/combined/combined_backend.h"
#include "app/core/lyrics/lrclib.h"
#include "app/ui/now_playing/lyrics/lyrics_card_texts.h"
#include "tests/support/fake_backend.h"

#include <gtest/gtest.h>

namespace {

using app::LyricsCardAction;
using app::OnlineSearch;

// The id is all these tests need, because the part before "~" tells which source owns the track.
ks::Track trackWithId(const QString& id) {
    ks::Track track;
    track.id = id;
    return track;
}

// Four cases: a folder track, a track of a connected server, one whose prefix belongs to no
// source, and no library at all.
TEST(LyricsCardTexts, aTrackIsNamedByTheSourceThatOwnsItButTheLocalFoldersNeverName) {
    kstest::FakeBackend folders{QStringLiteral("folders"), QStringLiteral("Your folders")};
    kstest::FakeBackend jellyfin{QStringLiteral("jf:1"), QStringLiteral("Living room")};
    app::CombinedBackend library;
    // The folders are passed apart from the keyed sources. The library gets pointers, so both
    // fakes are declared before it and outlive it.
    library.setSources(&folders, {{QStringLiteral("s1"), &jellyfin}});
    // The folders do have a display name here, "Your folders", and still no name comes back. The
    // callers take a missing name to mean the folder.
    EXPECT_EQ(app::serverOf(&library, trackWithId(QStringLiteral("f~12"))), std::nullopt);
    EXPECT_EQ(app::serverOf(&library, trackWithId(QStringLiteral("s1~12"))), QStringLiteral("Living room"));
    // No source owns it: the combined library's own name.
    EXPECT_EQ(app::serverOf(&library, trackWithId(QStringLiteral("s9~12"))), library.displayName());
    EXPECT_EQ(app::serverOf(nullptr, trackWithId(QStringLiteral("s1~12"))), std::nullopt);
}

// The server picks the wording of where the lyrics were looked for, and the state of the online
// search adds the LRCLIB part or the offer to search.
TEST(LyricsCardTexts, theNoneMessageSaysWhereItLookedAndOffersTheWaysThatApply) {
    const QList<LyricsCardAction> add = {LyricsCardAction::addFile, LyricsCardAction::paste};
    const QList<LyricsCardAction> addOrSearch = {LyricsCardAction::addFile, LyricsCardAction::paste,
                                                 LyricsCardAction::searchOnline};
    const struct {
        std::optional<QString> server;
        OnlineSearch search;
        QString body;
        QList<LyricsCardAction> actions;
        // The link goes with the offer to search: it is true only in the row where the search is
        // offered.
        bool link;
    } cases[] = {
        {std::nullopt, OnlineSearch::unavailable,
         QStringLiteral("None found for this track in this folder. Kestrand reads a matching .lrc file next to the "
                        "audio, or embedded lyrics tags."),
         add, false},
        {std::nullopt, OnlineSearch::asked,
         QStringLiteral("None found for this track in this folder, and LRCLIB has none either. Kestrand reads a "
                        "matching .lrc file next to the audio, or embedded lyrics tags."),
         add, false},
        {QStringLiteral("Living room"), OnlineSearch::offered,
         QStringLiteral("None found for this track on Living room. Lyrics the server has for a track show here."),
         addOrSearch, true},
        {QStringLiteral("Living room"), OnlineSearch::asked,
         QStringLiteral("None found for this track on Living room, and LRCLIB has none either. Lyrics the server has "
                        "for a track show here."),
         add, false},
    };
    // The title and the drawing are the same in every row, so they are not part of the table.
    for (const auto& c : cases) {
        const app::LyricsMessage message = app::noneMessage(c.server, c.search);
        EXPECT_EQ(message.title, QStringLiteral("Synced lyrics show here, current line brightest."));
        EXPECT_EQ(message.body, c.body);
        // The body is printed on a mismatch because it tells which row failed.
        EXPECT_EQ(message.actions, c.actions) << message.body.toStdString();
        EXPECT_EQ(message.settingsLink, c.link) << message.body.toStdString();
        EXPECT_TRUE(message.illustration);
    }
}

// The type of the error decides first: the two LRCLIB errors name LRCLIB even when a server is
// given. For the others the server's name, or its absence, picks the title.
TEST(LyricsCardTexts, anOnlineFailureLeavesTheWaysToAddLyricsAndOthersOnlyRetry) {
    const QList<LyricsCardAction> all = {LyricsCardAction::retry, LyricsCardAction::addFile, LyricsCardAction::paste};
    const QList<LyricsCardAction> retry = {LyricsCardAction::retry};
    const struct {
        // May be null, as in the last row, which has to give the same message as an ordinary error
        // without a server.
        std::exception_ptr error;
        std::optional<QString> server;
        QString title;
        QList<LyricsCardAction> actions;
    } cases[] = {
        {std::make_exception_ptr(app::LrclibPaused()), QStringLiteral("Living room"),
         QStringLiteral("LRCLIB is busy. Try again in a minute."), all},
        {std::make_exception_ptr(app::LrclibException(QStringLiteral("LRCLIB answered 500."))), std::nullopt,
         QStringLiteral("Couldn't reach LRCLIB for lyrics."), all},
        {std::make_exception_ptr(ks::Error(QStringLiteral("No library is connected"))), std::nullopt,
         QStringLiteral("Couldn't read lyrics from this folder."), retry},
        {std::make_exception_ptr(ks::Error(QStringLiteral("timed out"))), QStringLiteral("Living room"),
         QStringLiteral("Couldn't reach Living room for lyrics."), retry},
        {nullptr, std::nullopt, QStringLiteral("Couldn't read lyrics from this folder."), retry},
    };
    for (const auto& c : cases) {
        const app::LyricsMessage message = app::failureMessage(c.error, c.server);
        EXPECT_EQ(message.title, c.title);
        // The text carried by the error, such as "timed out", is not shown; the title says
        // everything.
        EXPECT_TRUE(message.body.isEmpty());
        EXPECT_EQ(message.actions, c.actions) << message.title.toStdString();
        EXPECT_FALSE(message.illustration);
    }
}

TEST(LyricsCardTexts, theAttributionFollowsTheSourceOfTheLyrics) {
    // Builds lyrics with only a source and, where wanted, a provider. The lines play no part in
    // the attribution.
    const auto lyrics = [](ks::LyricsSource source, std::optional<QString> origin = std::nullopt) {
        ks::Lyrics found;
        found.source = source;
        found.origin = std::move(origin);
        return found;
    };
    const struct {
        ks::Lyrics lyrics;
        // Matters only for lyrics that came from the server: the online row has a server too, yet
        // its text leaves it out.
        std::optional<QString> server;
        QString text;
    } cases[] = {
        {lyrics(ks::LyricsSource::user), std::nullopt, QStringLiteral("Added by you")},
        {lyrics(ks::LyricsSource::sidecar), std::nullopt, QStringLiteral("From a .lrc file")},
        {lyrics(ks::LyricsSource::embedded), std::nullopt, QStringLiteral("From the file's tags")},
        {lyrics(ks::LyricsSource::online), QStringLiteral("Living room"), QStringLiteral("From LRCLIB")},
        {lyrics(ks::LyricsSource::server, QStringLiteral("LyricFind")), QStringLiteral("Living room"),
         QStringLiteral("From LyricFind on Living room")},
        {lyrics(ks::LyricsSource::server, QStringLiteral("LyricFind")), std::nullopt, QStringLiteral("From LyricFind")},
        {lyrics(ks::LyricsSource::server), QStringLiteral("Living room"), QStringLiteral("From Living room")},
        {lyrics(ks::LyricsSource::server), std::nullopt, QStringLiteral("From the server")},
    };
    // The four server rows cover each mix of provider and server name. With both it reads "From
    // LyricFind on Living room", with one that one is named, and with neither it falls back to
    // "From the server".
    for (const auto& c : cases) EXPECT_EQ(app::attributionOf(c.lyrics, c.server), c.text);
}

} // namespace
