// Every value of a repeated tag reaches the library: files tagged by mutagen in each format the
// folder source reads, scanned by the real source, then looked at as the library, the search and
// the artists page see them.
#include "tests/app/backends/local/local_writes_fixture.h"

#include "ks_core/models/search_results.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

using kstest::AudioFormat;
using kstest::FixtureSound;
using kstest::soundOf;

class LocalTagValuesTest : public kstest::LocalWritesTest {};

// The guest also serves as the title of the case's track, so every guest name has to be unique:
// all cases share one library, and a repeated name could let one case pass on another's file.
struct ValuesCase {
    const char* name;
    FixtureSound sound;
    QString guest; // the second artist of the file, who must not be lost
};

// The guest is written twice, as the title that finds the track again and as the second artist
// value; the version decides which ID3v2 layout holds the two values.
FixtureSound mp3Of(int id3v2Version, const QString& guest) {
    FixtureSound sound = soundOf(AudioFormat::Mp3, {{"title", {guest}}, {"artist", {"Lead", guest}}});
    sound.id3v2Version = id3v2Version;
    return sound;
}

TEST_F(LocalTagValuesTest, everyArtistOfARepeatedTagIsInTheLibraryTheSearchAndTheArtistsPage) {
    const std::vector<ValuesCase> cases{
        {"MP4 artist item of two values",
         soundOf(AudioFormat::M4aAac, {{"title", {"Guest Mp4"}}, {"artist", {"Lead", "Guest Mp4"}}}), "Guest Mp4"},
        {"MP4 album artist item of two values",
         soundOf(AudioFormat::M4aAlac,
                 {{"title", {"Guest Album"}}, {"artist", {"Lead"}}, {"albumartist", {"Lead", "Guest Album"}}}),
         "Guest Album"},
        {"MP4 line with the names in a freeform list",
         soundOf(AudioFormat::M4aAac, {{"title", {"Guest Free"}}, {"artist", {"Lead & Guest Free"}}},
                 {{"----:com.apple.iTunes:ARTISTS", {"Lead", "Guest Free"}}}),
         "Guest Free"},
        {"ID3v2.4 lead artist frame of two values", mp3Of(4, QStringLiteral("Guest Four")), "Guest Four"},
        {"ID3v2.3 lead artist frame of two values", mp3Of(3, QStringLiteral("Guest Three")), "Guest Three"},
        {"FLAC with two ARTIST comments",
         soundOf(AudioFormat::Flac, {{"title", {"Guest Flac"}}, {"artist", {"Lead", "Guest Flac"}}}), "Guest Flac"},
        {"Ogg with two ARTIST comments",
         soundOf(AudioFormat::OggVorbis, {{"title", {"Guest Ogg"}}, {"artist", {"Lead", "Guest Ogg"}}}), "Guest Ogg"},
    };
    std::vector<std::pair<QString, FixtureSound>> files;
    // Several cases share a format, so the index comes first to keep the file names apart: the
    // first two cases are both M4A and get names starting with 0 and 1.
    for (size_t i = 0; i < cases.size(); ++i)
        files.push_back({QStringLiteral("%1%2").arg(i).arg(kstest::extensionOf(cases[i].sound.format)), cases[i].sound});
    open();
    addMusic(files);

    QSet<QString> artistsPage;
    for (const ks::Artist& artist : kstest::runTask(source->artists(std::nullopt))) artistsPage.insert(artist.name);
    // Keyed by title, so a second track of the same title would replace the first.
    QHash<QString, QStringList> trackArtists;
    for (const ks::Track& track : kstest::runTask(source->tracks(std::nullopt))) {
        QStringList names;
        for (const ks::ArtistRef& ref : track.artists) names.append(ref.name);
        trackArtists.insert(track.title, names);
    }
    for (const ValuesCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(artistsPage.contains(c.guest)) << "the artists page lacks " << c.guest.toStdString();
        // This guest is an album artist only. The track's own artist tag holds just Lead, so the
        // pair of names is expected from the other cases, in the order Lead, then guest.
        if (c.guest != QLatin1String("Guest Album")) {
            EXPECT_EQ(trackArtists.value(c.guest), (QStringList{QStringLiteral("Lead"), c.guest}));
        }
        // All names found are gathered, not just a yes or no, so that a failure can show what the
        // search gave instead.
        QStringList found;
        for (const ks::Artist& artist : kstest::runTask(source->search(c.guest, 10)).artists) found.append(artist.name);
        EXPECT_TRUE(found.contains(c.guest)) << "the search for it finds " << found.join(", ").toStdString();
    }
}

} // namespace
