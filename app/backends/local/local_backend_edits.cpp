// Metadata edits of the local source: the tags in the files and the rows of library.db.

#include "app/backends/local/edit_tag_mapping.h"
#include "app/backends/local/local_backend.h"

#include "ks_core/models/artist_ref.h"
#include "ks_core/models/release_types.h"
#include "ks_core/names.h"
#include "ks_core/tags/tag_reader.h"


namespace app {
namespace {

using ks::MetadataField;

// Applies metadata edits to the audio files first and to the rows of the database second.
// updateMetadata hands an edit to the editor for its kind; each of them builds an EditValues,
// which checks the kinds of the values before anything is written, and then handles the tracks one
// by one: writeTags for the file, updates and the mirror methods for the row. Album and artist
// rows follow from the track rows through rebuildAll, so what belongs only to them, their summary,
// is written after the rebuild.
const QChar unitSeparator(0x1F);

// True as well for a field that is given without a value. That difference matters: the mirror
// methods clear some columns for such a field and leave those of an absent one alone.
bool holds(const ks::MetadataValues& fields, MetadataField field) { return ks::fieldEntry(fields, field) != nullptr; }

// The value of a field that must be of one kind; none when absent or none. Another kind fails
// the edit before anything is written.
template <typename T>
std::optional<T> valueOf(const ks::MetadataValues& fields, MetadataField field) {
    const auto* value = ks::fieldEntry(fields, field);
    if (!value || !*value) return std::nullopt;
    if (const auto* typed = std::get_if<T>(&**value)) return *typed;
    throw ks::Error(QStringLiteral("The value given for %1 is not of the right kind.").arg(ks::toString(field)));
}

// Genres share one column: "Rock" and "Jazz" become "Rock; Jazz". None stays none, which leaves
// the column unchanged in the updates below.
std::optional<QString> joinedGenres(const std::optional<QStringList>& genres) {
    if (!genres) return std::nullopt;
    return genres->join(QStringLiteral("; "));
}

// Fewer than two names make no list, so the list column becomes NULL and the plain line alone
// holds the name. Two or more are joined by the control character U+001F, which a name can hardly
// contain, unlike a comma.
std::optional<QString> joinedNames(const QStringList& names) {
    if (names.size() < 2) return std::nullopt;
    return names.join(unitSeparator);
}

// The edit fields that the album and artist index is made of.
bool touchesIndex(const ks::MetadataValues& fields) {
    // A track edit with none of these, such as one of title, comment or bpm, needs no rebuild. A
    // field given without a value counts too.
    static const QList<MetadataField> indexed{
        MetadataField::artist,     MetadataField::album,    MetadataField::albumArtist,  MetadataField::compilation,
        MetadataField::year,       MetadataField::genres,   MetadataField::composer,     MetadataField::conductor,
        MetadataField::lyricist,   MetadataField::grouping, MetadataField::originalYear, MetadataField::releaseType,
        MetadataField::label,      MetadataField::narrator, MetadataField::series,       MetadataField::seriesPart};
    for (const MetadataField field : indexed) {
        if (holds(fields, field)) return true;
    }
    return false;
}

// What every kind of edit reads once, with the kinds of its values checked.
struct EditValues {
    // In these members a field that is absent and one given without a value look the same, both
    // none. Code that must tell them apart reads the fields themselves.
    std::optional<QString> title;
    std::optional<QString> album;
    std::optional<QStringList> artists;
    std::optional<QStringList> albumArtists;
    std::optional<bool> compilation;
    std::optional<qint64> year;
    std::optional<qint64> trackNumber;
    std::optional<qint64> discNumber;
    std::optional<QStringList> genres;
    std::optional<QString> series;
    std::optional<QString> summary;
    std::optional<QStringList> composers;
    ks::TagChanges book;
    ks::TagChanges more;

    // Throws when a value has the wrong kind. The editors build this before their loops, so such
    // an edit fails with no file or row changed.
    explicit EditValues(const ks::MetadataValues& fields)
        : title(valueOf<QString>(fields, MetadataField::title)),
          album(valueOf<QString>(fields, MetadataField::album)),
          artists(valueOf<QStringList>(fields, MetadataField::artist)),
          albumArtists(valueOf<QStringList>(fields, MetadataField::albumArtist)),
          compilation(valueOf<bool>(fields, MetadataField::compilation)),
          year(valueOf<qint64>(fields, MetadataField::year)),
          trackNumber(valueOf<qint64>(fields, MetadataField::trackNumber)),
          discNumber(valueOf<qint64>(fields, MetadataField::discNumber)),
          genres(valueOf<QStringList>(fields, MetadataField::genres)),
          series(valueOf<QString>(fields, MetadataField::series)),
          summary(valueOf<QString>(fields, MetadataField::summary)),
          composers(composersIn(fields)),
          book(bookTagsOf(fields)),
          more(moreTagsOf(fields)) {}
};

QString trimmedText(const std::optional<ks::MetadataValue>& value) {
    return value ? textOfValue(*value).trimmed() : QString();
}

// Lets an empty text reach the database as NULL instead of an empty string.
std::optional<QString> noneWhenEmpty(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// Zero, negative numbers and values of another kind become none: 1987 stays 1987, while 0 is
// stored as NULL.
std::optional<qint64> positiveNumber(const std::optional<ks::MetadataValue>& value) {
    if (!value) return std::nullopt;
    const auto* number = std::get_if<qint64>(&*value);
    if (!number || *number <= 0) return std::nullopt;
    return *number;
}

} // namespace

// The title of an album or an artist is its name: editAlbums writes it to the album field of the
// tracks, editArtists to their artist names. Fields that differ from track to track, such as the
// track number, are offered for tracks only.
ks::MetadataFieldSet LocalBackend::editableFields(ks::ItemKind kind) const {
    switch (kind) {
    case ks::ItemKind::track:
        return {MetadataField::title,    MetadataField::artist,      MetadataField::album,        MetadataField::albumArtist,
                MetadataField::year,     MetadataField::genres,      MetadataField::trackNumber,  MetadataField::discNumber,
                MetadataField::composer, MetadataField::conductor,   MetadataField::lyricist,     MetadataField::grouping,
                MetadataField::discSubtitle, MetadataField::originalYear, MetadataField::moods,  MetadataField::comment,
                MetadataField::bpm,      MetadataField::narrator,    MetadataField::series,       MetadataField::seriesPart};
    case ks::ItemKind::album:
        return {MetadataField::title,       MetadataField::albumArtist,  MetadataField::compilation, MetadataField::year,
                MetadataField::genres,      MetadataField::summary,      MetadataField::releaseType,
                MetadataField::originalYear, MetadataField::label,       MetadataField::narrator,    MetadataField::series,
                MetadataField::seriesPart};
    case ks::ItemKind::artist: return {MetadataField::title, MetadataField::summary};
    }
    return {};
}

QCoro::Task<void> LocalBackend::updateMetadata(ks::MetadataEdit edit) {
    if (!co_await writable()) co_return;
    // An edit that fails midway has changed rows already: the index is rebuilt all the same, so
    // that albums and artists show what the rows now say.
    const bool rebuildOnFailure = edit.kind != ks::ItemKind::track || touchesIndex(edit.fields);
    std::exception_ptr failure;
    try {
        switch (edit.kind) {
        case ks::ItemKind::track: co_await editTracks(edit); break;
        case ks::ItemKind::album: co_await editAlbums(edit); break;
        case ks::ItemKind::artist: co_await editArtists(edit); break;
        }
    } catch (...) {
        // Kept for later, because C++ allows no co_await inside a catch block and the rebuild has
        // to be awaited.
        failure = std::current_exception();
    }
    // On success the editors have already done the rebuild they need.
    if (!failure) co_return;
    if (rebuildOnFailure && !closed_) {
        try {
            // Whatever the rebuild throws is dropped, so that the caller gets the failure that
            // came first.
            co_await rebuildAll();
        } catch (...) {
        }
    }
    std::rethrow_exception(failure);
}

// For each track the file is written before the row, so a write that throws leaves that track's
// row as it was. Tracks handled before it keep their changes.
QCoro::Task<void> LocalBackend::editTracks(ks::MetadataEdit edit) {
    const ks::MetadataValues& fields = edit.fields;
    const EditValues values(fields);
    for (const QString& id : edit.ids) {
        const qint64 trackId = num(id);
        auto read = db_.db().prepare(
            QStringLiteral("SELECT path, artist, artists, album_artist, album_artists FROM tracks WHERE id = ?"));
        read.bindAll(trackId);
        // An id without a row is skipped and the others are still edited.
        if (!read.step()) continue;
        const QString path = read.text(0);
        const auto rowArtist = read.optionalText(1);
        const auto rowArtists = read.optionalText(2);
        const auto rowAlbumArtist = read.optionalText(3);
        const auto rowAlbumArtists = read.optionalText(4);
        // Ends the select before the waits and updates that follow.
        read = {};

        // Worked out for each track, since the line depends on what that track's own file says
        // now.
        std::optional<QString> artistLine;
        if (values.artists) artistLine = lineFor(*values.artists, rowArtist, rowArtists, path, false);
        std::optional<QString> albumArtistLine;
        if (values.albumArtists)
            albumArtistLine = lineFor(*values.albumArtists, rowAlbumArtist, rowAlbumArtists, path, true);

        ks::TagChanges changes;
        changes.title = values.title;
        changes.album = values.album;
        changes.artist = artistLine;
        changes.artists = values.artists;
        changes.albumArtist = albumArtistLine;
        changes.albumArtists = values.albumArtists;
        changes.compilation = values.compilation;
        changes.trackNumber = values.trackNumber;
        changes.discNumber = values.discNumber;
        changes.year = values.year;
        changes.genres = values.genres;
        changes.composers = values.composers;
        changes.series = values.book.series;
        changes.seriesPart = values.book.seriesPart;
        changes = changes.then(values.more);
        // False ends the whole edit here: this row and the tracks after it stay unchanged, and no
        // rebuild follows.
        if (!co_await writeTags(trackId, path, changes)) co_return;

        // The mirror methods get the raw fields, not values, because they must see when a field
        // was given without a value.
        mirrorBookTags(trackId, fields);
        mirrorMoreTags(trackId, fields);
        std::optional<QString> sortTitle;
        // The sort key follows the title. Without a new title both stay none and both columns keep
        // what they have.
        if (values.title) sortTitle = ks::LocalDb::sortKey(*values.title);
        // COALESCE(?, column) keeps the column when none is bound, so one statement serves every
        // mix of fields: with only a year given, the other columns are set to themselves. It
        // follows that this statement cannot clear a column.
        db_.db().run(QStringLiteral("UPDATE tracks SET title = COALESCE(?, title), sort_title = COALESCE(?, sort_title), "
                                    "artist = COALESCE(?, artist), album = COALESCE(?, album), "
                                    "album_artist = COALESCE(?, album_artist), year = COALESCE(?, year), "
                                    "genres = COALESCE(?, genres), track_no = COALESCE(?, track_no), "
                                    "disc_no = COALESCE(?, disc_no) WHERE id = ?"),
                     values.title, sortTitle, artistLine, values.album, albumArtistLine, values.year,
                     joinedGenres(values.genres), values.trackNumber, values.discNumber, trackId);
        // Set outside the COALESCE statement, so the result of joinArtists replaces the old list
        // in any case.
        if (values.artists)
            db_.db().run(QStringLiteral("UPDATE tracks SET artists = ? WHERE id = ?"),
                         ks::LocalDb::joinArtists(*values.artists), trackId);
        if (values.albumArtists)
            db_.db().run(QStringLiteral("UPDATE tracks SET album_artists = ? WHERE id = ?"),
                         ks::LocalDb::joinArtists(*values.albumArtists), trackId);
        // An album that is no compilation is stored as NULL, not 0. COALESCE would take that NULL
        // for "unchanged", hence the statement of its own.
        if (values.compilation) {
            std::optional<qint64> flag;
            if (*values.compilation) flag = 1;
            db_.db().run(QStringLiteral("UPDATE tracks SET compilation = ? WHERE id = ?"), flag, trackId);
        }
        if (values.composers) setCredits(trackId, ks::CreditRole::composer, *values.composers);
    }
    // One rebuild after the last track, and only when a field of the index was in the edit.
    if (touchesIndex(fields)) co_await rebuildAll();
}

// Carries an album edit out on each of the album's tracks, in the files and in the rows, and lets
// rebuildAll bring the album rows into line. Only the summary is written to the albums table here.
QCoro::Task<void> LocalBackend::editAlbums(ks::MetadataEdit edit) {
    const ks::MetadataValues& fields = edit.fields;
    const EditValues values(fields);
    // Of the additional tags only these three belong to a release. Others found in the edit are
    // written neither to the files nor to the rows.
    ks::TagChanges releaseTags;
    releaseTags.originalYear = values.more.originalYear;
    releaseTags.releaseType = values.more.releaseType;
    releaseTags.label = values.more.label;
    ks::MetadataValues releaseFields;
    // Copies an entry even when it holds no value, so that mirrorMoreTags clears the column for
    // it.
    for (const MetadataField field : {MetadataField::originalYear, MetadataField::releaseType, MetadataField::label}) {
        if (const auto* value = ks::fieldEntry(fields, field)) releaseFields[field] = *value;
    }

    // The rebuild may put the tracks under another album row, so one track of each album is
    // remembered to find that row again.
    QList<qint64> firstTracks;
    for (const QString& id : edit.ids) {
        struct Row {
            qint64 id;
            QString path;
            std::optional<QString> albumArtist;
            std::optional<QString> albumArtists;
        };
        std::vector<Row> rows;
        {
            auto read = db_.db().prepare(
                QStringLiteral("SELECT id, path, album_artist, album_artists FROM tracks WHERE album_id = ?"));
            read.bindAll(num(id));
            while (read.step()) rows.push_back({read.int64(0), read.text(1), read.optionalText(2), read.optionalText(3)});
        }
        // An album without tracks has nothing to write to and no track to find it by afterwards;
        // its summary is not set either.
        if (rows.empty()) continue;
        firstTracks.append(rows.front().id);

        for (const Row& row : rows) {
            std::optional<QString> line;
            if (values.albumArtists) {
                std::optional<QString> own;
                // The file's present line matters only for two or more names, so a single name is
                // handled without looking at the file.
                if (values.albumArtists->size() >= 2) own = fileLine(row.albumArtist, row.albumArtists, row.path, true);
                line = ks::artistLine(*values.albumArtists, own);
            }
            // When an edit turns the compilation flag on without naming album artists, the line
            // the file already has is written along with the flag. It goes to the file only; the
            // row update binds line, which is none here.
            std::optional<QString> fallback;
            if (values.compilation == true && !values.albumArtists)
                fallback = fileLine(row.albumArtist, row.albumArtists, row.path, true);

            ks::TagChanges changes;
            changes.album = values.title;
            changes.albumArtist = line ? line : fallback;
            changes.albumArtists = values.albumArtists;
            changes.compilation = values.compilation;
            changes.year = values.year;
            changes.genres = values.genres;
            changes.composers = values.composers;
            changes.series = values.book.series;
            changes.seriesPart = values.book.seriesPart;
            changes = changes.then(releaseTags);
            if (!co_await writeTags(row.id, row.path, changes)) co_return;

            // Gets the reduced set, so an album edit changes no track fields such as the comment
            // or the bpm.
            mirrorMoreTags(row.id, releaseFields);
            db_.db().run(QStringLiteral("UPDATE tracks SET album = COALESCE(?, album), year = COALESCE(?, year), "
                                        "genres = COALESCE(?, genres), album_artist = COALESCE(?, album_artist) "
                                        "WHERE id = ?"),
                         values.title, values.year, joinedGenres(values.genres), line, row.id);
            if (values.albumArtists)
                db_.db().run(QStringLiteral("UPDATE tracks SET album_artists = ? WHERE id = ?"),
                             ks::LocalDb::joinArtists(*values.albumArtists), row.id);
            if (values.compilation) {
                std::optional<qint64> flag;
                if (*values.compilation) flag = 1;
                db_.db().run(QStringLiteral("UPDATE tracks SET compilation = ? WHERE id = ?"), flag, row.id);
            }
            mirrorBookTags(row.id, fields);
            if (values.composers) setCredits(row.id, ks::CreditRole::composer, *values.composers);
        }
    }
    // Must come before the summaries: it settles which album each track belongs to, and the
    // statement below looks that up.
    co_await rebuildAll();
    if (closed_) co_return;
    // The summary has no place in the files or the track rows. Without a new one, COALESCE keeps
    // the old text.
    for (const qint64 first : firstTracks)
        db_.db().run(QStringLiteral("UPDATE albums SET summary = COALESCE(?, summary) "
                                    "WHERE id = (SELECT album_id FROM tracks WHERE id = ?)"),
                     values.summary, first);
}

// Renames an artist in the files and rows of the tracks concerned, rebuilds the index and then
// sets the summary. After the rebuild the artist is found by library and name instead of by the
// old id.
QCoro::Task<void> LocalBackend::editArtists(ks::MetadataEdit edit) {
    const EditValues values(edit.fields);
    std::vector<std::pair<qint64, QString>> renamed;
    for (const QString& id : edit.ids) {
        const qint64 artistId = num(id);
        auto read = db_.db().prepare(QStringLiteral("SELECT library_id, name FROM artists WHERE id = ?"));
        read.bindAll(artistId);
        if (!read.step()) continue;
        const qint64 folder = read.int64(0);
        const QString oldName = read.text(1);
        read = {};
        // An edit of the summary alone looks the artist up under the old name after the rebuild.
        renamed.emplace_back(folder, values.title.value_or(oldName));
        if (!values.title) continue;
        const QString& name = *values.title;
        // The new name may itself consist of several; the list columns then get them all, and NULL
        // when it is just one.
        const std::optional<QString> splitNew = joinedNames(ks::ArtistRef::split(name));
        const QString old = oldName.toLower();

        struct Row {
            qint64 id;
            QString path;
            QString artist;
            QString albumArtist;
            std::optional<QString> albumArtists;
        };
        std::vector<Row> rows;
        {
            // Takes the tracks the artist performs and also all tracks of albums where the artist
            // is among the album artists, since those carry the name in their album artist tags.
            auto tracks = db_.db().prepare(
                QStringLiteral("SELECT id, path, artist, album_artist, album_artists FROM tracks WHERE artist_id = ?1 "
                               "OR album_id IN (SELECT album_id FROM album_artists WHERE artist_id = ?1)"));
            tracks.bindAll(artistId);
            while (tracks.step())
                rows.push_back({tracks.int64(0), tracks.text(1), tracks.text(2), tracks.text(3), tracks.optionalText(4)});
        }
        for (const Row& row : rows) {
            QStringList names = ks::LocalDb::splitArtists(row.albumArtists);
            ks::TagChanges changes;
            if (!names.isEmpty()) {
                // In a list only the renamed artist changes, compared without regard to case: with
                // Bob renamed to Rob, "Ann" and "Bob" become "Ann; Rob" and Ann stays untouched.
                for (QString& each : names) {
                    if (each.toLower() == old) each = name;
                }
                const QString line = names.join(QStringLiteral("; "));
                // The track's artist changes only if the whole line is the old name. A line like
                // "Bob and Ann" is kept.
                const bool matches = row.artist.toLower() == old;
                if (matches) changes.artist = name;
                changes.albumArtist = line;
                changes.albumArtists = names;
                if (!co_await writeTags(row.id, row.path, changes)) co_return;
                db_.db().run(QStringLiteral("UPDATE tracks SET album_artist = ?, album_artists = ? WHERE id = ?"), line,
                             joinedNames(names), row.id);
                if (matches)
                    db_.db().run(QStringLiteral("UPDATE tracks SET artist = ?, artists = ? WHERE id = ?"), name, splitNew,
                                 row.id);
            } else {
                // Without a list the track's artist follows only where it equals the album artist.
                // A guest's name on a single track is left alone.
                const bool same = row.artist == row.albumArtist;
                if (same) changes.artist = name;
                changes.albumArtist = name;
                if (!co_await writeTags(row.id, row.path, changes)) co_return;
                // SQL works out all right-hand sides from the row as it was, so both CASE tests
                // still compare the old names although album_artist is set first in the same
                // statement.
                db_.db().run(QStringLiteral("UPDATE tracks SET album_artist = ?, album_artists = ?, "
                                            "artists = CASE WHEN artist = album_artist THEN ? ELSE artists END, "
                                            "artist = CASE WHEN artist = album_artist THEN ? ELSE artist END WHERE id = ?"),
                             name, splitNew, splitNew, name, row.id);
            }
        }
    }
    // Creates the artist rows for the new names; the summaries below would find no row to change
    // before it.
    co_await rebuildAll();
    if (closed_) co_return;
    // The key column holds the name with its case folded, so the name is folded the same way for
    // the search.
    for (const auto& [folder, name] : renamed)
        db_.db().run(QStringLiteral("UPDATE artists SET summary = COALESCE(?, summary) WHERE library_id = ? AND key = casefold(?)"),
                     values.summary, folder, name);
}

// Makes the single line that goes with a list of names. The line the file has now is passed to
// ks::artistLine only for two or more names; with one name the file is not opened.
std::optional<QString> LocalBackend::lineFor(const QStringList& names, const std::optional<QString>& line,
                                             const std::optional<QString>& list, const QString& path, bool album) {
    std::optional<QString> own;
    if (names.size() >= 2) own = fileLine(line, list, path, album);
    return ks::artistLine(names, own);
}

// Tells which artist line really stands in the file, as the row's line may have been made up from
// the list. None means that the row's line could not be confirmed.
std::optional<QString> LocalBackend::fileLine(const std::optional<QString>& line, const std::optional<QString>& list,
                                              const QString& path, bool album) {
    const QStringList names = ks::LocalDb::splitArtists(list);
    // Only a line that equals the list joined by commas is in doubt. For the names A and B, "A, B"
    // has to be looked up, while "A & B" can only come from the file and is returned without
    // opening it.
    if (names.size() < 2 || line != names.join(QStringLiteral(", "))) return line;
    // The scanner makes such a line up from a list when a file has none: only the file tells.
    try {
        const ks::AudioMetadata tags = ks::TagReader::read(path, false);
        // An equal line in the file confirms the row's. A missing or different one, like a file
        // that cannot be read, ends in none.
        const std::optional<QString> own = ks::cleanText(album ? tags.albumArtist : tags.artist);
        if (own == line) return line;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Replaces the credits of one role and keeps the others. The track's present credits are read
// first, since replaceCredits is given the full list. An empty list of names removes the role from
// the track.
void LocalBackend::setCredits(qint64 trackId, ks::CreditRole role, const QStringList& names) {
    const QHash<qint64, QList<ks::Credit>> current = mainReads().creditsOf({trackId}, true);
    QList<ks::Credit> kept;
    for (const ks::Credit& credit : current.value(trackId)) {
        if (credit.role != role) kept.append({credit.role, credit.name, std::nullopt, credit.instrument});
    }
    QList<ks::Credit> added;
    for (const QString& name : names) added.append({role, name, std::nullopt, std::nullopt});
    // Composers go in front of the other credits, any other role behind them.
    db_.replaceCredits(trackId, role == ks::CreditRole::composer ? added + kept : kept + added);
}

// Brings series and series part of a track's row into line with the edit. The narrator lets the
// method go on, but sets no column here.
void LocalBackend::mirrorBookTags(qint64 trackId, const ks::MetadataValues& fields) {
    if (!holds(fields, MetadataField::narrator) && !holds(fields, MetadataField::series) &&
        !holds(fields, MetadataField::seriesPart))
        return;
    // A series given without a value leaves the column alone. A text of nothing but spaces is
    // trimmed to nothing and stored as NULL, which clears it.
    if (const auto* series = ks::fieldEntry(fields, MetadataField::series); series && *series) {
        if (const auto* text = std::get_if<QString>(&**series))
            db_.db().run(QStringLiteral("UPDATE tracks SET series = NULLIF(trim(?), '') WHERE id = ?"), *text, trackId);
    }
    // Unlike the series, a part given without a value is cleared: number stays none and NULL is
    // written.
    if (const auto* part = ks::fieldEntry(fields, MetadataField::seriesPart)) {
        std::optional<double> number;
        if (*part) {
            if (const auto* real = std::get_if<double>(&**part)) number = *real;
        }
        db_.db().run(QStringLiteral("UPDATE tracks SET series_part = ? WHERE id = ?"), number, trackId);
    }
    // A part means nothing without its series. This runs last, so it sees the series as the
    // statements above left it.
    db_.db().run(QStringLiteral("UPDATE tracks SET series_part = NULL WHERE id = ? AND series IS NULL"), trackId);
}

// Builds one UPDATE from just the fields in the edit. A field that is absent does not appear in
// it; one given without a value sets its column to NULL. assignments and bound grow together, so
// that the parameter order matches the columns.
void LocalBackend::mirrorMoreTags(qint64 trackId, const ks::MetadataValues& fields) {
    using Value = std::variant<std::nullopt_t, qint64, QString>;
    QStringList assignments;
    std::vector<Value> bound;
    // The column names are the literals in the calls below and go into the SQL text; the values
    // from the edit are bound as parameters.
    const auto text = [&](MetadataField field, const char* column) {
        const auto* value = ks::fieldEntry(fields, field);
        if (!value) return;
        assignments.append(QString::fromLatin1(column) + QStringLiteral(" = ?"));
        const auto kept = noneWhenEmpty(trimmedText(*value));
        bound.push_back(kept ? Value(*kept) : Value(std::nullopt));
    };
    const auto number = [&](MetadataField field, const char* column) {
        const auto* value = ks::fieldEntry(fields, field);
        if (!value) return;
        assignments.append(QString::fromLatin1(column) + QStringLiteral(" = ?"));
        // Zero and negative numbers clear the column, like a field without a value.
        const auto kept = positiveNumber(*value);
        bound.push_back(kept ? Value(*kept) : Value(std::nullopt));
    };
    text(MetadataField::grouping, "grouping_tag");
    text(MetadataField::discSubtitle, "disc_subtitle");
    number(MetadataField::originalYear, "original_year");
    if (const auto* moods = ks::fieldEntry(fields, MetadataField::moods)) {
        assignments.append(QStringLiteral("moods = ?"));
        std::optional<QString> joined;
        if (*moods) {
            if (const auto* list = std::get_if<QStringList>(&**moods)) joined = ks::LocalDb::joinMoods(*list);
        }
        bound.push_back(joined ? Value(*joined) : Value(std::nullopt));
    }
    text(MetadataField::comment, "comment");
    number(MetadataField::bpm, "bpm");
    if (const auto* type = ks::fieldEntry(fields, MetadataField::releaseType)) {
        assignments.append(QStringLiteral("release_type = ?"));
        const QString trimmed = trimmedText(*type);
        std::optional<QString> kept;
        // A text that is no known release type is stored as "Other" and so does not get lost; only
        // an empty one clears the column.
        if (!trimmed.isEmpty()) kept = ks::releaseTypeOf({trimmed}).value_or(QStringLiteral("Other"));
        bound.push_back(kept ? Value(*kept) : Value(std::nullopt));
    }
    text(MetadataField::label, "label");
    // An edit with none of these columns, such as one of the conductor alone, would leave an
    // UPDATE without any assignment, which is not valid SQL.
    if (!assignments.isEmpty()) {
        auto update = db_.db().prepare(QStringLiteral("UPDATE tracks SET ") + assignments.join(QStringLiteral(", ")) +
                                       QStringLiteral(" WHERE id = ?"));
        int index = 0;
        for (const Value& value : bound) {
            ++index;
            std::visit([&](const auto& v) { update.bind(index, v); }, value);
        }
        // The track's id is the last parameter: after three values, bound as 1 to 3, it is number
        // 4.
        update.bind(index + 1, trackId);
        update.step();
    }
    // Conductors are kept as credits, not in a column. A field without a value leaves them as they
    // are, while an empty list takes them away.
    if (const auto* conductors = ks::fieldEntry(fields, MetadataField::conductor); conductors && *conductors) {
        if (const auto* list = std::get_if<QStringList>(&**conductors))
            setCredits(trackId, ks::CreditRole::conductor, ks::splitNames(*list));
    }
    // Lyricists follow the same rule. Each setCredits call reads the credits anew, so it keeps the
    // conductors stored just before.
    if (const auto* lyricists = ks::fieldEntry(fields, MetadataField::lyricist); lyricists && *lyricists) {
        if (const auto* list = std::get_if<QStringList>(&**lyricists))
            setCredits(trackId, ks::CreditRole::lyricist, ks::splitNames(*list));
    }
}

} // namespace app
