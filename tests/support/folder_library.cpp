/*
 * Turns album descriptions into a tree of tagged sound files with covers and lyrics, and holds a
 * ready-made set of such albums. makeFolderLibrary gathers every track's path and tags, has
 * AudioFixtures make the files in one go, and only then writes the covers and lyrics that lie
 * beside them, since these need the folders to exist. It shares its folder naming with
 * albumFolder, so both agree on where an album lies.
 */
#include "tests/support/folder_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>
#include <utility>

namespace kstest {
namespace {

// A file or folder name of at most 60 characters without a slash.
QString nameFor(int number, const QString& text) {
    // The number is padded to two digits, so 3 and "Glass" give "03 Glass". It also keeps names in
    // one folder apart when their texts are equal or become equal by the cut.
    QString name = QStringLiteral("%1 %2").arg(number, 2, 10, QLatin1Char('0')).arg(text);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    // The 60 include the number and count UTF-16 units, which take at most 180 bytes in UTF-8.
    // Trimming comes last because the cut may leave a space at the end.
    return name.left(60).trimmed();
}

// Both parts carry the album's number, so two albums of one artist get separate artist folders:
// the showcase has "01 Maren Holt" and "07 Maren Holt". `index` must lie within `albums`.
QString relativeFolder(const std::vector<FixtureAlbum>& albums, qsizetype index) {
    const FixtureAlbum& album = albums[size_t(index)];
    return nameFor(int(index) + 1, album.artist) + QLatin1Char('/') + nameFor(int(index) + 1, album.title);
}

// Replaces a file that is already there. The folder must exist, as QFile makes none; a failed open
// or a short write throws, so a test does not run on with a missing fixture.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("could not write " + path.toStdString());
}

// The text repeated to `length` characters, the last of them an ellipsis (tag readers trim a
// space at the end).
QString repeatedTo(const QString& text, int length) {
    // `text` must not be empty, or the loop would never end. It may overshoot; for a length of 300
    // the cut keeps 299 characters and the ellipsis makes up the last.
    QString out;
    while (out.size() < length) out += text;
    return out.left(length - 1) + QChar(0x2026);
}

} // namespace

QString albumFolder(const QString& folder, const std::vector<FixtureAlbum>& albums, qsizetype index) {
    // Only works out the path, absolute even when `folder` is relative; nothing is looked up on
    // the disk.
    return QDir(folder).absoluteFilePath(relativeFolder(albums, index));
}

QStringList makeFolderLibrary(const QString& folder, const std::vector<FixtureAlbum>& albums) {
    std::vector<std::pair<QString, FixtureSound>> files;
    for (qsizetype a = 0; a < qsizetype(albums.size()); ++a) {
        const FixtureAlbum& album = albums[size_t(a)];
        for (qsizetype t = 0; t < album.tracks.size(); ++t) {
            FixtureSound sound;
            sound.format = album.format;
            // Each track lasts 7 s longer than the one before: an album with 180 seconds gets
            // tracks of 180,000, 187,000 and 194,000 ms, and so on.
            sound.durationMs = (album.seconds + int(t) * 7) * 1000;
            // The tags take the texts whole; only the path is shortened and has its slashes
            // replaced.
            sound.tags = {{QStringLiteral("title"), {album.tracks[t]}},
                          {QStringLiteral("artist"), {album.artist}},
                          {QStringLiteral("albumartist"), {album.artist}},
                          {QStringLiteral("album"), {album.title}},
                          {QStringLiteral("tracknumber"), {QString::number(t + 1)}}};
            // A year of 0 or an empty text leaves its tag out altogether, rather than writing an
            // empty one.
            if (album.year > 0) sound.tags.push_back({QStringLiteral("date"), {QString::number(album.year)}});
            if (!album.genre.isEmpty()) sound.tags.push_back({QStringLiteral("genre"), {album.genre}});
            if (!album.composer.isEmpty()) sound.tags.push_back({QStringLiteral("composer"), {album.composer}});
            if (album.cover && album.coverInTags)
                sound.picture = FixturePicture{AudioFixtures::pngPicture(600, 600, *album.cover)};
            // The extension is added after the name was cut, so a long track title cannot push it
            // off.
            files.emplace_back(relativeFolder(albums, a) + QLatin1Char('/') + nameFor(int(t) + 1, album.tracks[t]) +
                                   extensionOf(album.format),
                               std::move(sound));
        }
    }
    // The paths must come back one for each entry and in the order of `files`, album by album,
    // because the loop below finds an album's first track by counting.
    const QStringList paths = AudioFixtures::makeAll(folder, files);
    qsizetype first = 0;
    for (qsizetype a = 0; a < qsizetype(albums.size()); ++a) {
        const FixtureAlbum& album = albums[size_t(a)];
        const QString at = albumFolder(folder, albums, a);
        // Needs the album's folder, which comes with its tracks, so an album with a cover file
        // must have at least one track.
        if (album.cover && !album.coverInTags) write(QDir(at).filePath(QStringLiteral("cover.png")), AudioFixtures::pngPicture(600, 600, *album.cover));
        if (!album.firstTrackLrc.isEmpty() && !album.tracks.isEmpty()) {
            // `first` is the sum of the earlier albums' track counts: after albums of 5, 3 and 3
            // tracks the fourth begins at 11. completeBaseName() drops only the last suffix, so
            // dots within a track's name survive and the lyrics file matches it.
            const QFileInfo track(paths[first]);
            write(track.dir().filePath(track.completeBaseName() + QStringLiteral(".lrc")), album.firstTrackLrc.toUtf8());
        }
        // Counts on for albums without lyrics too, or the next lyrics would land beside another
        // album's track.
        first += album.tracks.size();
    }
    return paths;
}

const std::vector<FixtureAlbum>& showcaseAlbums() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls get the same list.
    static const std::vector<FixtureAlbum> albums = [] {
        std::vector<FixtureAlbum> made;
        FixtureAlbum tidewater;
        tidewater.artist = QStringLiteral("Maren Holt");
        tidewater.title = QStringLiteral("Tidewater");
        tidewater.year = 2014;
        tidewater.genre = QStringLiteral("Folk");
        tidewater.composer = QStringLiteral("Maren Holt");
        tidewater.cover = 0x2f8f9d;
        tidewater.tracks = {QStringLiteral("Harbour Lights"), QStringLiteral("Small Hours"), QStringLiteral("Glass"),
                            QStringLiteral("Northern Line"), QStringLiteral("Paper Moons")};
        tidewater.seconds = 180;
        // The time without text at 24 s leaves a gap before the chorus at 27 s. The last line, at
        // 1:09, still falls within the track's 180 s.
        tidewater.firstTrackLrc = QStringLiteral(
            "[ti:Harbour Lights]\n[ar:Maren Holt]\n"
            "[00:00.50]The boats come in below the hill\n"
            "[00:06.00]With salt upon the rail\n"
            "[00:12.00]And every window on the quay\n"
            "[00:18.00]Is burning through the gale\n"
            "[00:24.00]\n"
            "[00:27.00]Harbour lights, harbour lights\n"
            "[00:33.00]Hold the water still tonight\n"
            "[00:39.00]I will find my way to you\n"
            "[00:45.00]By the harbour lights\n"
            "[00:51.00]The tide goes out the way it came\n"
            "[00:57.00]And leaves the stones to shine\n"
            "[01:03.00]I count the ropes, I count the names\n"
            "[01:09.00]And one of them is mine\n");
        made.push_back(tidewater);

        FixtureAlbum field;
        field.artist = QStringLiteral("Ola & Ines");
        field.title = QStringLiteral("Field Recordings, Vol. 2");
        field.year = 2019;
        field.genre = QStringLiteral("Ambient");
        field.composer = QStringLiteral("Ines Varga");
        field.cover = 0xd08a2e;
        field.tracks = {QStringLiteral("Morning Fog"), QStringLiteral("Reed Beds"), QStringLiteral("The Long Causeway")};
        field.seconds = 241;
        field.firstTrackLrc = QStringLiteral(
            "Grey over the reeds at six\n"
            "The causeway gone beneath the white\n"
            "A heron lifts and then it's still\n"
            "\n"
            "We walk out slow, we walk out slow\n"
            "Until the water shows the light\n");
        made.push_back(field);

        FixtureAlbum night;
        night.artist = QStringLiteral("The Quiet Engines");
        night.title = QStringLiteral("Night Bus");
        night.year = 2021;
        night.genre = QStringLiteral("Electronic");
        night.composer = QStringLiteral("Juniper Vale");
        night.cover = 0x6a4fc9;
        night.tracks = {QStringLiteral("Last Stop"), QStringLiteral("Sodium Glow"), QStringLiteral("Velvet Static")};
        night.seconds = 203;
        night.format = AudioFormat::Mp3;
        made.push_back(night);

        FixtureAlbum willows;
        willows.artist = QStringLiteral("Juniper Vale");
        // The tag holds all 300 characters, while the folder name keeps at most 57 of them after
        // "04 ".
        willows.title = repeatedTo(QStringLiteral("A Long Way Down to the River Where the Willows Lean, "), 300);
        willows.year = 2011;
        willows.genre = QStringLiteral("Jazz");
        willows.composer = QStringLiteral("Juniper Vale");
        willows.cover = 0xc9456a;
        willows.tracks = {QStringLiteral("Slow Water"),
                          repeatedTo(QStringLiteral("The Night Comes In Over the Fields and the Lanterns Go Out One by One "), 160)};
        willows.seconds = 265;
        willows.format = AudioFormat::OggVorbis;
        made.push_back(willows);

        FixtureAlbum evening;
        evening.artist = QStringLiteral("فرقة الليل");
        evening.title = QStringLiteral("مساء هادئ");
        evening.year = 2018;
        evening.genre = QStringLiteral("World");
        evening.composer = QStringLiteral("ليلى حداد");
        evening.cover = 0x3f9d4f;
        evening.tracks = {QStringLiteral("ضوء القمر"), QStringLiteral("على الشاطئ")};
        evening.seconds = 198;
        // The long first line is Arabic and the last one Hebrew, so one text holds two
        // right-to-left scripts.
        evening.firstTrackLrc =
            repeatedTo(QStringLiteral("ضوء القمر على الماء يمشي بطيئاً نحو الشاطئ، والليل يغني للموج أغنية قديمة "), 300) +
            QStringLiteral("\nعلى الشاطئ ننتظر\nשיר של לילה\n");
        made.push_back(evening);

        FixtureAlbum markup;
        // The slashes of the closing tags become underscores in the folder and file names, where
        // they would otherwise split the path; the tags keep them.
        markup.artist = QStringLiteral("<script>alert(1)</script>");
        markup.title = QStringLiteral("<b>Not bold</b> & <i>plain</i>");
        markup.year = 2020;
        markup.genre = QStringLiteral("Rock");
        markup.composer = QStringLiteral("<u>Not underlined</u>");
        markup.cover = 0x3a6fd0;
        markup.tracks = {QStringLiteral("<i>Not italic</i> & plain"), QStringLiteral("&amp; entities &lt;kept&gt;")};
        markup.seconds = 174;
        markup.format = AudioFormat::M4aAac;
        made.push_back(markup);

        // Shares its artist with the first album. With no cover and no composer set, it gets
        // neither a picture nor a composer tag.
        FixtureAlbum demos;
        demos.artist = QStringLiteral("Maren Holt");
        demos.title = QStringLiteral("Demos");
        demos.year = 2009;
        demos.genre = QStringLiteral("Folk");
        demos.tracks = {QStringLiteral("First Light")};
        demos.seconds = 132;
        made.push_back(demos);
        return made;
    }();
    return albums;
}

} // namespace kstest
