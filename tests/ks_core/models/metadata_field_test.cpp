/*
 * Pins the stored names of metadata fields and item kinds, in both directions, and the written
 * names of playback states. The loops turn a list index into an enumerator, so the position in
 * each list matters as much as the spelling.
 */
#include "ks_core/models/item_kind.h"
#include "ks_core/models/metadata_field.h"
#include "ks_core/models/playback_state.h"

#include <gtest/gtest.h>

// The names are the stored form of kept tags: a change here would orphan saved rows.
TEST(MetadataField, namesAreFixedInDeclarationOrderAndReadBack) {
    const QStringList names = {"title",        "sortTitle",    "artist",      "album",    "albumArtist", "year",
                               "trackNumber",  "discNumber",   "genres",      "summary",  "composer",    "narrator",
                               "series",       "seriesPart",   "compilation", "conductor", "lyricist",   "grouping",
                               "discSubtitle", "originalYear", "moods",       "comment",  "bpm",         "releaseType",
                               "label",        "rating"};
    // Inserting or moving an enumerator shifts the numbers behind it, and this loop then fails
    // from that point on.
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(ks::toString(ks::MetadataField(i)), names[i]);
        EXPECT_EQ(ks::metadataFieldFromString(names[i]), ks::MetadataField(i));
    }
    // The list has 26 names, so the last index is 25; this ties its end to rating.
    EXPECT_EQ(int(ks::MetadataField::rating), 25);
    // Reading is exact: a different case gives no field, not a near match.
    EXPECT_EQ(ks::metadataFieldFromString("Title"), std::nullopt);
    EXPECT_EQ(ks::metadataFieldFromString("albumartist"), std::nullopt);
}

TEST(ItemKind, namesAreTheStoredFormAndPlaybackStatesHaveTheirs) {
    const QStringList names = {"artist", "album", "track"};
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(ks::toString(ks::ItemKind(i)), names[i]);
        EXPECT_EQ(ks::itemKindFromString(names[i]), ks::ItemKind(i));
    }
    EXPECT_EQ(ks::itemKindFromString("playlist"), std::nullopt);
    EXPECT_EQ(ks::toString(ks::PlaybackState::playing), "playing");
    EXPECT_EQ(ks::toString(ks::PlaybackState::paused), "paused");
    EXPECT_EQ(ks::toString(ks::PlaybackState::stopped), "stopped");
}
