/*
 * Sends changes to a KS Server: tag edits, deleting and restoring files, SRT texts and library
 * scans. What is offered depends on features_, which names what the server can do, and me_, the
 * account, which may be unset. updateMetadata() turns an edit into one entry per track, sends the
 * entries in batches and gathers the failures in the answers into one exception. Deletes and
 * restores go id by id and report errors in their result instead of throwing. The calls at the end
 * make no request: they throw ks::UnsupportedError, apart from albumMatches(), which answers with
 * an empty list.
 */
#include "app/backends/ksserver/ks_server_backend.h"

#include "app/backends/ksserver/ks_server_exception.h"
#include "app/backends/local/edit_tag_mapping.h"
#include "ks_core/base/bounded_json.h"
#include "ks_core/names.h"
#include "ks_core/unsupported_error.h"

#include <QSet>

namespace app {

namespace {

using ks::MetadataField;

constexpr qsizetype editsPerRequest = 500;

// The value of a field of one kind; none when absent or cleared. Another kind fails the edit
// before anything is sent.
template <typename T>
std::optional<T> valueOf(const ks::MetadataValues& fields, MetadataField field) {
    // There are two ways to hold nothing: a null pointer when the edit doesn't name the field, and
    // an empty optional when it clears it. Both give none here, so a caller that must tell them
    // apart has to look at the entry itself, as updateMetadata() does for genres.
    const auto* value = ks::fieldEntry(fields, field);
    if (!value || !*value) return std::nullopt;
    if (const auto* typed = std::get_if<T>(&**value)) return *typed;
    throw ks::Error(QStringLiteral("The value given for %1 is not of the right kind.").arg(ks::toString(field)));
}

// A list of names: a list value, or a text that names them.
std::optional<QStringList> namesOf(const ks::MetadataValues& fields, MetadataField field) {
    const auto* value = ks::fieldEntry(fields, field);
    // Keeps apart what valueOf() folds together: no value means the edit leaves the names alone,
    // an empty list means it clears them.
    if (!value) return std::nullopt;
    if (!*value) return QStringList{};
    if (const auto* list = std::get_if<QStringList>(&**value)) return ks::splitNames(*list);
    if (const auto* text = std::get_if<QString>(&**value)) return ks::splitNames({*text});
    throw ks::Error(QStringLiteral("The value given for %1 is not of the right kind.").arg(ks::toString(field)));
}

// Formats whose artist names live in the line alone.
bool keepsListTag(const ks::Track& track) {
    // False for the three endings below and true for any other name, one without an ending
    // included. The media key stands in when the track has no file name.
    const QString name = track.file.value_or(track.mediaKey).toLower();
    return !(name.endsWith(QLatin1String(".m4a")) || name.endsWith(QLatin1String(".m4b")) ||
             name.endsWith(QLatin1String(".mp4")));
}

// Works out the single text line that goes with a list of names. One name is the line itself and
// no names give an empty line. With several, ks::artistLine() also gets the line the track has now
// and whether its format keeps a list, so the result can differ from track to track.
QString lineFor(const QStringList& names, const std::optional<QString>& present, const ks::Track& track) {
    if (names.size() == 1) return names.first();
    if (names.isEmpty()) return QString();
    return ks::artistLine(names, present, keepsListTag(track));
}

// A specific reason is given only when all failures share one code: two times "file.missing" says
// the files are gone, but "file.missing" with "file.in-use" gets the general sentence, as neither
// reason would be true of all the files. Unknown codes and the empty code get the general sentence
// too.
QString reasonFor(const QStringList& codes) {
    const QSet<QString> distinct(codes.begin(), codes.end());
    if (distinct.size() == 1) {
        const QString code = *distinct.begin();
        if (code == u"file.in-use") return QStringLiteral("another program has them open; try again in a moment");
        if (code == u"library.read-only") return QStringLiteral("their folder can't be written to");
        if (code == u"file.unsupported") return QStringLiteral("that kind of file takes no tags");
        if (code == u"file.missing") return QStringLiteral("they are gone from the server");
    }
    return QStringLiteral("they couldn't be written");
}

QString sentenceOf(const std::exception& error) { return QString::fromUtf8(error.what()); }

} // namespace

// An owner may edit whatever access.write says; another account needs some write access. Without
// me_ the answer is no.
bool KsServerBackend::editsTags() const {
    if (!features_.contains(QStringLiteral("tag-edits")) || !me_) return false;
    return me_->owner || me_->access.write != KsWrite::none;
}

// Empty for an account that can't edit and for artists, whose edits updateMetadata() refuses. A
// field added to one of these lists also needs a way through the matching branch of
// updateMetadata(), or its value isn't sent.
ks::MetadataFieldSet KsServerBackend::editableFields(ks::ItemKind kind) const {
    if (!editsTags()) return {};
    switch (kind) {
    case ks::ItemKind::track:
        return {MetadataField::title,    MetadataField::artist,      MetadataField::album,        MetadataField::albumArtist,
                MetadataField::year,     MetadataField::genres,      MetadataField::trackNumber,  MetadataField::discNumber,
                MetadataField::composer, MetadataField::conductor,   MetadataField::lyricist,     MetadataField::grouping,
                MetadataField::discSubtitle, MetadataField::originalYear, MetadataField::moods,  MetadataField::comment,
                MetadataField::bpm,      MetadataField::narrator,    MetadataField::series,       MetadataField::seriesPart};
    case ks::ItemKind::album:
        return {MetadataField::title,        MetadataField::albumArtist, MetadataField::compilation,
                MetadataField::year,         MetadataField::genres,      MetadataField::releaseType,
                MetadataField::originalYear, MetadataField::label,       MetadataField::narrator,
                MetadataField::series,       MetadataField::seriesPart};
    case ks::ItemKind::artist: return {};
    }
    // Reached only by a value outside the cases above.
    return {};
}

// The fields are checked and converted first, then the tracks are read, then the changes are sent.
// That order matters: a value of the wrong kind throws while nothing has changed on the server.
// `edit` is taken by value, so the reference to its fields stays valid across the waits.
QCoro::Task<void> KsServerBackend::updateMetadata(ks::MetadataEdit edit) {
    if (!editsTags()) throw ks::UnsupportedError(QStringLiteral("This KS Server takes no edits from this account"));
    if (edit.kind == ks::ItemKind::artist)
        throw ks::UnsupportedError(QStringLiteral("KS Server takes edits to tracks and albums"));
    const ks::MetadataValues& fields = edit.fields;
    const auto composers = composersIn(fields);
    const ks::TagChanges book = bookTagsOf(fields);
    const ks::TagChanges more = moreTagsOf(fields);
    const auto artists = namesOf(fields, MetadataField::artist);
    const auto albumArtists = namesOf(fields, MetadataField::albumArtist);
    const auto compilation = valueOf<bool>(fields, MetadataField::compilation);
    const auto title = valueOf<QString>(fields, MetadataField::title);
    const auto album = valueOf<QString>(fields, MetadataField::album);
    const auto year = valueOf<qint64>(fields, MetadataField::year);
    const auto genres = valueOf<QStringList>(fields, MetadataField::genres);
    // Genres are looked up a second time because valueOf() gives none for a cleared field as well.
    // With this flag, clearing them sends an empty list, while an edit that doesn't name them
    // leaves them alone.
    const bool cleared = [&] {
        const auto* genresValue = ks::fieldEntry(fields, MetadataField::genres);
        return genresValue && !*genresValue;
    }();

    std::vector<Json> entries;
    const auto entryOf = [](const ks::Track& track, const ks::TagChanges& changes) {
        return Json{{"track", track.id.toStdString()}, {"changes", changes.toJson()}};
    };
    if (edit.kind == ks::ItemKind::track) {
        const auto trackNumber = valueOf<qint64>(fields, MetadataField::trackNumber);
        const auto discNumber = valueOf<qint64>(fields, MetadataField::discNumber);
        // The tracks are read even though their ids are known, because lineFor() needs their
        // present artist lines and file names. An id the server doesn't return gets no entry.
        for (const ks::Track& track : co_await tracksById(edit.ids)) {
            ks::TagChanges changes;
            changes.title = title;
            changes.album = album;
            changes.year = year;
            changes.genres = cleared ? QStringList{} : genres;
            changes.trackNumber = trackNumber;
            changes.discNumber = discNumber;
            // Left unset unless the edit names artists. The list and the line are set together, so
            // that the two agree.
            if (artists) {
                changes.artists = *artists;
                changes.artist = lineFor(*artists, track.artistName, track);
            }
            if (albumArtists) {
                changes.albumArtists = *albumArtists;
                changes.albumArtist = lineFor(*albumArtists, track.albumArtist, track);
            }
            changes.compilation = compilation;
            changes.composers = composers;
            changes.series = book.series;
            changes.seriesPart = book.seriesPart;
            entries.push_back(entryOf(track, changes.then(more)));
        }
    } else {
        // The server is sent track edits, so an album edit is spread over the tracks: albums of 12
        // and 10 tracks make 22 entries. An album without tracks adds none.
        for (const QString& albumId : edit.ids) {
            for (const ks::Track& track : co_await tracksForAlbum(albumId)) {
                ks::TagChanges changes;
                // The title of an album is the album tag of its tracks; their own titles stay as
                // they are.
                changes.album = title;
                if (albumArtists) {
                    changes.albumArtists = *albumArtists;
                    changes.albumArtist = lineFor(*albumArtists, track.albumArtist, track);
                }
                // A compilation keeps the album artist each track already has.
                if (compilation == true && (!albumArtists || albumArtists->isEmpty()))
                    changes.albumArtist = track.albumArtist.value_or(QString());
                changes.compilation = compilation;
                changes.year = year;
                changes.genres = cleared ? QStringList{} : genres;
                changes.composers = composers;
                changes.series = book.series;
                changes.seriesPart = book.seriesPart;
                // Copied one by one instead of merging in all of `more`, as the track branch does:
                // these are the ones among the further tags that editableFields() offers for
                // albums.
                changes.originalYear = more.originalYear;
                changes.releaseType = more.releaseType;
                changes.label = more.label;
                entries.push_back(entryOf(track, changes));
            }
        }
    }

    QStringList failures;
    // 1200 entries go out as 500, 500 and 200; no entries means no request and a normal return. An
    // exception from a request ends the loop, and the batches before it stay applied, since
    // nothing here takes them back.
    for (size_t from = 0; from < entries.size(); from += editsPerRequest) {
        Json batch = Json::array();
        for (size_t i = from; i < std::min<size_t>(entries.size(), from + editsPerRequest); ++i) batch.push_back(entries[i]);
        Json body{{"edits", std::move(batch)}};
        const auto answer = co_await sendJson(QByteArray("POST"), QStringLiteral("tags"), std::move(body));
        // An answer without a readable "failed" list adds no failures, and the next batch still
        // goes out.
        if (!answer || !answer->is_object()) continue;
        const auto failed = answer->find("failed");
        if (failed == answer->end() || !failed->is_array()) continue;
        // A failure without a readable code is kept as an empty string. It has to be counted,
        // because the message below states how many files failed.
        for (const Json& failure : *failed)
            failures.append(failure.is_object() && failure.contains("code") && failure["code"].is_string()
                                ? QString::fromStdString(failure["code"].get<std::string>())
                                : QString());
    }
    if (failures.isEmpty()) co_return;
    const QString reason = reasonFor(failures);
    // 3 failures among 12 entries read "3 of 12 files weren't changed"; 12 among 12 say that the
    // change wasn't saved. The comparison also covers a server that reports more failures than it
    // was sent entries.
    const QString message = failures.size() >= static_cast<qsizetype>(entries.size())
                                ? QStringLiteral("The change wasn't saved: %1.").arg(reason)
                                : QStringLiteral("%1 of %2 files weren't changed: %3.")
                                      .arg(failures.size())
                                      .arg(entries.size())
                                      .arg(reason);
    // No status is given, because these failures were listed in the answers' bodies and aren't the
    // status of one request.
    throw KsServerException(std::nullopt, QStringLiteral("edit.failed"), message);
}

// Stricter than editsTags(): write access isn't enough, the account must be the owner.
bool KsServerBackend::deletesFiles() const {
    return features_.contains(QStringLiteral("delete-files")) && me_ && me_->owner;
}

bool KsServerBackend::canDeleteFile(const ks::Track&) const { return deletesFiles(); }

// One request per file, so that one failure doesn't stop the rest. With a, b and c where b fails,
// the result holds the ids a and c and the error of b.
QCoro::Task<FilesDeleted> KsServerBackend::deleteFiles(QStringList ids, qint64) {
    FilesDeleted result;
    for (const QString& id : ids) {
        try {
            co_await sendJson(QByteArray("DELETE"), QStringLiteral("tracks/") + idInPath(id) + QStringLiteral("/file"));
            // Reached only when the request didn't throw, so the list names just the files whose
            // deletion went through.
            result.ids.append(id);
        } catch (const std::exception& error) {
            // The first error is kept; later ones show only as ids absent from the result.
            if (!result.error) result.error = sentenceOf(error);
        }
    }
    co_return result;
}

// Works like deleteFiles() but returns how many failed, not which succeeded: three ids with one
// failure give 1 and its sentence, and no failure gives 0 and no text.
QCoro::Task<std::pair<qint64, std::optional<QString>>> KsServerBackend::restoreFiles(QStringList ids) {
    qint64 failed = 0;
    std::optional<QString> first;
    for (const QString& id : ids) {
        try {
            co_await sendJson(QByteArray("POST"), QStringLiteral("tracks/") + idInPath(id) + QStringLiteral("/file/restore"));
        } catch (const std::exception& error) {
            ++failed;
            if (!first) first = sentenceOf(error);
        }
    }
    co_return std::pair<qint64, std::optional<QString>>{failed, first};
}

// Returns a text from the server's answer, or none when nothing was sent or no such text came
// back. Exceptions end as none too, so a caller can't tell a refusal from a lost connection.
QCoro::Task<std::optional<QString>> KsServerBackend::sendSrt(QString trackId, QString text) {
    if (!features_.contains(QStringLiteral("srt-sidecars"))) co_return std::nullopt;
    // Without me_ full access is assumed and the request goes out, where editsTags() would say no.
    const KsAccess access = me_ ? me_->access : KsAccess::full();
    if (access.write == KsWrite::none) co_return std::nullopt;
    try {
        KsRequest request = requestOf("PUT", apiUri(QStringLiteral("tracks/") + idInPath(trackId) + QStringLiteral("/srt")));
        request.headers.append(qMakePair(QByteArray("content-type"), QByteArray("application/x-subrip; charset=utf-8")));
        request.body = text.toUtf8();
        const KsAnswer answer = co_await http_->send(std::move(request));
        // 201 means created and 409 a conflict. Both go on, because the conflict can carry a
        // usable text as well.
        if (answer.status != 201 && answer.status != 409) co_return std::nullopt;
        const Json body = ks::BoundedJson::parseOrDiscarded(answer.body);
        if (!body.is_object()) co_return std::nullopt;
        // A "name" is taken first, under either status.
        if (const auto name = body.find("name"); name != body.end() && name->is_string())
            co_return QString::fromStdString(name->get<std::string>());
        // For a conflict with this code the text in "detail" is the result. A code that isn't a
        // string makes value() throw, which the handler below turns into none.
        if (body.value("code", "") == "srt.exists") {
            if (const auto detail = body.find("detail"); detail != body.end() && detail->is_string())
                co_return QString::fromStdString(detail->get<std::string>());
        }
    } catch (const std::exception&) {
    }
    co_return std::nullopt;
}

QCoro::Task<void> KsServerBackend::scanNow() {
    // Works on a copy, because each request suspends and libraries_ could change in the meantime,
    // which would invalidate the loop's iterators. Copying a QList is cheap, as the data is shared
    // until one side changes.
    const QList<ks::Library> libraries = libraries_;
    // One library after another; an exception leaves the remaining ones unscanned.
    for (const ks::Library& library : libraries)
        co_await sendJson(QByteArray("POST"), QStringLiteral("libraries/") + idInPath(library.id) + QStringLiteral("/scan"));
}

// Refused at once: the server keeps none of these.

QCoro::Task<double> KsServerBackend::setRating(QString, double) {
    // The co_return after the throw isn't reached, but it makes the function a coroutine. The
    // exception is then kept in the task and comes out where it is awaited; without it the throw
    // would leave the call itself. The other refusals below are built the same way.
    throw ks::UnsupportedError(QStringLiteral("KS Server keeps no ratings yet"));
    co_return 0.0;
}

QCoro::Task<ks::AlbumMerge> KsServerBackend::mergeAlbums(QString, QStringList) {
    throw ks::UnsupportedError(QStringLiteral("KS Server merges no albums yet"));
    co_return ks::AlbumMerge{};
}

QCoro::Task<bool> KsServerBackend::fixAlbumMatch(QString, ks::AlbumMatch) {
    throw ks::UnsupportedError(QStringLiteral("KS Server has no album matching"));
    co_return false;
}

// Answers with an empty list instead of refusing: looking for matches changes nothing, so finding
// none is a valid result.
QCoro::Task<QList<ks::AlbumMatch>> KsServerBackend::albumMatches(QString, std::optional<QString>, std::optional<QString>) {
    co_return {};
}

QCoro::Task<void> KsServerBackend::updateArtwork(ks::ArtworkEdit) {
    throw ks::UnsupportedError(QStringLiteral("KS Server takes no artwork yet"));
    co_return;
}

QCoro::Task<void> KsServerBackend::updateBackground(ks::ArtworkEdit) {
    throw ks::UnsupportedError(QStringLiteral("KS Server takes no backgrounds yet"));
    co_return;
}

// Throws where playlists() gives an empty list: a caller that wants something stored has to learn
// that it wasn't.
QCoro::Task<ks::Playlist> KsServerBackend::createPlaylist(QString, QStringList) {
    throw ks::UnsupportedError(QStringLiteral("KS Server keeps no playlists yet"));
    co_return ks::Playlist{};
}

// This source lists no playlists, so these have none of its own to change.
QCoro::Task<void> KsServerBackend::renamePlaylist(QString, QString, std::optional<QString>) {
    throw ks::UnsupportedError(QStringLiteral("KS Server keeps no playlists yet"));
    co_return;
}
QCoro::Task<void> KsServerBackend::deletePlaylist(QString) {
    throw ks::UnsupportedError(QStringLiteral("KS Server keeps no playlists yet"));
    co_return;
}
// Refuses an empty list of tracks as well, since the arguments aren't looked at.
QCoro::Task<void> KsServerBackend::addToPlaylist(QString, QStringList) {
    throw ks::UnsupportedError(QStringLiteral("KS Server keeps no playlists yet"));
    co_return;
}
QCoro::Task<void> KsServerBackend::removeFromPlaylist(QString, QString) {
    throw ks::UnsupportedError(QStringLiteral("KS Server keeps no playlists yet"));
    co_return;
}
QCoro::Task<void> KsServerBackend::movePlaylistItem(QString, QString, std::optional<QString>) {
    throw ks::UnsupportedError(QStringLiteral("KS Server keeps no playlists yet"));
    co_return;
}
QCoro::Task<void> KsServerBackend::setPlaylistCover(QString, QByteArray) {
    throw ks::UnsupportedError(QStringLiteral("KS Server keeps no playlists yet"));
    co_return;
}

} // namespace app
