/*
 * Turns metadata, picture and rating edits into server requests, run as coroutines that go one
 * request at a time except when an album's tracks are edited in small batches. Metadata edits are
 * packed into callbacks that change an item's JSON in place and are handed to editItem: one writes
 * the edited fields, a second carries album title, year and album artist down to the tracks.
 * Pictures go up through setImage, and a new background is then moved to the front or taken back
 * if the move fails. The Emby variant differs in sort names and ratings. Failures reach the caller
 * as exceptions, and items edited before the failure keep their changes.
 */
#include "app/backends/jellyfin/jellyfin_backend.h"

#include "ks_core/unsupported_error.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <exception>

// Metadata, picture and rating edits of a Jellyfin or Emby source. An item is edited by changing
// its whole answer and posting it back; the fields written by hand are locked against the
// server's own metadata refresh.
namespace app {

namespace {

using Json = nlohmann::ordered_json;
using jellyfin::member;
using jellyfin::Query;
using ks::MetadataField;

// Batch size for track edits: 10 tracks run as 4, 4 and 2.
constexpr int tracksAtOnce = 4;

// Gives nullopt both for an empty value and for one holding another type, so callers treat the two
// alike.
std::optional<QString> textOf(const std::optional<ks::MetadataValue>& value) {
    if (!value) return std::nullopt;
    if (const QString* text = std::get_if<QString>(&*value)) return *text;
    return std::nullopt;
}

// A real number is cut toward zero, so 1999.9 gives 1999.
std::optional<qint64> integerOf(const std::optional<ks::MetadataValue>& value) {
    if (!value) return std::nullopt;
    if (const qint64* number = std::get_if<qint64>(&*value)) return *number;
    if (const double* real = std::get_if<double>(&*value)) return static_cast<qint64>(*real);
    return std::nullopt;
}

std::optional<QStringList> namesOf(const std::optional<ks::MetadataValue>& value) {
    if (!value) return std::nullopt;
    if (const QStringList* names = std::get_if<QStringList>(&*value)) return *names;
    return std::nullopt;
}

// Missing text becomes JSON null, while an empty string stays an empty string.
Json textOrNull(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(); }

// Order and duplicates are kept; only blank names go. " A ", "  ", "A" gives "A", "A".
QStringList trimmedNames(const QStringList& names) {
    QStringList kept;
    for (const QString& name : names)
        if (const QString trimmed = name.trimmed(); !trimmed.isEmpty()) kept.append(trimmed);
    return kept;
}

// Starts from Json::array() so that no names give [] and not null.
Json nameObjects(const QStringList& names) {
    Json list = Json::array();
    for (const QString& name : names) list.push_back(Json{{"Name", name.toStdString()}});
    return list;
}

// "ProductionYear" set, and the premiere date moved into that year on its old day; without a
// year or an old date it is cleared.
void setYear(Json& item, std::optional<qint64> year) {
    item["ProductionYear"] = year ? Json(*year) : Json();
    // Has to be read before PremiereDate is overwritten below, as the old month and day come from
    // it.
    const std::optional<ks::TimePoint> old = jellyfin::dateOf(member(item, "PremiereDate"));
    if (!year || !old) {
        item["PremiereDate"] = nullptr;
        return;
    }
    // UTC is used both here and when writing back, so the day cannot shift with the local time
    // zone.
    const QDate was = QDateTime::fromMSecsSinceEpoch(ks::epochMilliseconds(*old), Qt::UTC).date();
    // 29 February moves to the last day of February in a year that has none.
    const QDate first(int(*year), was.month(), 1);
    // 2020-02-29 moved to 2023: February 2023 has 28 days, min(29, 28) is 28, so the result is
    // 2023-02-28.
    const QDate moved(int(*year), was.month(), std::min(was.day(), first.daysInMonth()));
    // Catches years QDate does not know, such as 0; ProductionYear keeps the number even then.
    if (!moved.isValid()) {
        item["PremiereDate"] = nullptr;
        return;
    }
    // The old time of day is dropped: the example above is written as 2023-02-28T00:00:00Z.
    item["PremiereDate"] = QDateTime(moved, QTime(0, 0), Qt::UTC).toString(Qt::ISODate).toStdString();
}

// The item's lock list without duplicates, in the order the names came. It starts from the locks
// already on the item, so an edit adds to them and does not replace them.
class LockedFields {
public:
    explicit LockedFields(const Json& item) {
        const Json& former = member(item, "LockedFields");
        if (!former.is_array()) return;
        for (const Json& value : former)
            if (value.is_string()) add(QString::fromStdString(value.get<std::string>()));
    }
    void add(const QString& name) {
        if (!names_.contains(name)) names_.append(name);
    }
    void remove(const QString& name) { names_.removeAll(name); }
    Json toJson() const {
        Json list = Json::array();
        for (const QString& name : names_) list.push_back(name.toStdString());
        return list;
    }

private:
    QStringList names_;
};

// The edit's fields written into one item's answer.
void applyEdit(Json& item, const ks::MetadataValues& fields, bool emby) {
    // Only fields present in the edit are touched. One that is present with no value clears its
    // entry, while one that is absent leaves the item as it was.
    LockedFields locked(item);
    for (const auto& [field, value] : fields) {
        switch (field) {
        case MetadataField::title:
            item["Name"] = textOrNull(textOf(value));
            locked.add(QStringLiteral("Name"));
            break;
        case MetadataField::sortTitle: {
            // No text ends as an empty string here, not as null as for the title.
            const QString sort = textOf(value).value_or(QString()).trimmed();
            item["ForcedSortName"] = sort.toStdString();
            // On Emby the lock follows the text: a sort name locks SortName, a blank one releases
            // it.
            if (emby) {
                item["SortName"] = sort.toStdString();
                if (sort.isEmpty())
                    locked.remove(QStringLiteral("SortName"));
                else
                    locked.add(QStringLiteral("SortName"));
            }
            break;
        }
        case MetadataField::artist: {
            const QStringList names = trimmedNames(namesOf(value).value_or(QStringList()));
            // The artists are written in two shapes, plain names and Name objects, both from the
            // same trimmed list so that they agree.
            Json artists = Json::array();
            for (const QString& name : names) artists.push_back(name.toStdString());
            item["Artists"] = artists;
            item["ArtistItems"] = nameObjects(names);
            break;
        }
        case MetadataField::albumArtist:
            item["AlbumArtists"] = nameObjects(trimmedNames(namesOf(value).value_or(QStringList())));
            break;
        case MetadataField::year:
            setYear(item, integerOf(value));
            break;
        case MetadataField::trackNumber: {
            const std::optional<qint64> number = integerOf(value);
            item["IndexNumber"] = number ? Json(*number) : Json();
            break;
        }
        case MetadataField::discNumber: {
            const std::optional<qint64> number = integerOf(value);
            item["ParentIndexNumber"] = number ? Json(*number) : Json();
            break;
        }
        case MetadataField::genres: {
            // An edit without a list empties both genre entries and still locks them.
            const QStringList genres = namesOf(value).value_or(QStringList());
            Json names = Json::array();
            for (const QString& genre : genres) names.push_back(genre.toStdString());
            item["Genres"] = names;
            item["GenreItems"] = nameObjects(genres);
            locked.add(QStringLiteral("Genres"));
            break;
        }
        case MetadataField::summary:
            item["Overview"] = textOrNull(textOf(value));
            locked.add(QStringLiteral("Overview"));
            break;
        // Fields without a case above are passed over silently.
        default:
            break;
        }
    }
    // Written once after the loop, so it holds the former locks together with the changes of every
    // field.
    item["LockedFields"] = locked.toJson();
}

} // namespace

bool JellyfinBackend::canSetArtwork(ks::ItemKind kind) const { return administrator_ && kind != ks::ItemKind::track; }

// An empty set means nothing can be edited, which is the answer for every kind without
// administrator rights.
ks::MetadataFieldSet JellyfinBackend::editableFields(ks::ItemKind kind) const {
    if (!administrator_) return {};
    switch (kind) {
    case ks::ItemKind::artist:
        return {MetadataField::sortTitle, MetadataField::summary};
    case ks::ItemKind::album:
        return {MetadataField::title,      MetadataField::sortTitle, MetadataField::albumArtist,
                MetadataField::year,       MetadataField::genres,    MetadataField::summary};
    case ks::ItemKind::track:
        return {MetadataField::title,       MetadataField::artist,     MetadataField::albumArtist, MetadataField::year,
                MetadataField::trackNumber, MetadataField::discNumber, MetadataField::genres};
    }
    // Reached only for a value outside the kinds above; leaving out a default lets the compiler
    // warn when a kind is added.
    return {};
}

// Edits the named items one after another, then, for albums, the tracks beneath them. The edit is
// taken by value because the coroutine still needs it after it has been suspended.
QCoro::Task<void> JellyfinBackend::updateMetadata(ks::MetadataEdit edit) {
    const bool isEmby = emby();
    const ks::MetadataValues fields = edit.fields;
    const ItemChange change = [fields, isEmby](Json& item) { applyEdit(item, fields, isEmby); };
    for (const QString& id : edit.ids) co_await editItem(id, change);
    if (edit.kind != ks::ItemKind::album) co_return;

    // What an album's tracks carry of their album goes down to them as well.
    const auto titleAt = fields.find(MetadataField::title);
    // A cleared title also ends as nullopt here, so the tracks' Album is rewritten only when there
    // is a new text.
    const std::optional<QString> title = titleAt == fields.end() ? std::nullopt : textOf(titleAt->second);
    const auto yearAt = fields.find(MetadataField::year);
    // Kept apart from the year itself, because a year given without a value means "clear it on the
    // tracks too", while a year not given leaves them alone.
    const bool yearGiven = yearAt != fields.end();
    const std::optional<qint64> year = yearGiven ? integerOf(yearAt->second) : std::nullopt;
    const auto albumArtistAt = fields.find(MetadataField::albumArtist);
    const std::optional<QStringList> albumArtists =
        albumArtistAt == fields.end() ? std::nullopt : namesOf(albumArtistAt->second);
    // An edit of only genres, summary or sort title ends here without asking for the tracks.
    if (!title && !yearGiven && !albumArtists) co_return;

    QStringList trackIds;
    for (const QString& albumId : edit.ids) {
        const Query extra{{QStringLiteral("ParentId"), albumId},
                          {QStringLiteral("IncludeItemTypes"), QStringLiteral("Audio")},
                          {QStringLiteral("Recursive"), QStringLiteral("true")}};
        const QList<Json> found = co_await items(QStringLiteral("Items"), jellyfin::merged(bare(), extra));
        for (const Json& object : found)
            if (const Json& id = member(object, "Id"); id.is_string()) trackIds.append(QString::fromStdString(id.get<std::string>()));
    }
    // Unlike applyEdit, this leaves the tracks' LockedFields as they are.
    const ItemChange trackChange = [title, yearGiven, year, albumArtists](Json& item) {
        if (title) item["Album"] = title->toStdString();
        if (yearGiven) setYear(item, year);
        if (albumArtists) item["AlbumArtists"] = nameObjects(trimmedNames(*albumArtists));
    };
    // With 10 tracks the batches start at 0, 4 and 8, and std::min ends the last one after index
    // 9.
    for (qsizetype start = 0; start < trackIds.size(); start += tracksAtOnce) {
        // QCoro tasks start when they are created, so filling the vector sets the batch going;
        // waitAll is awaited before the next batch begins.
        std::vector<QCoro::Task<void>> running;
        for (qsizetype i = start; i < std::min(trackIds.size(), start + tracksAtOnce); ++i)
            running.push_back(editItem(trackIds[i], trackChange));
        co_await jellyfin::detail::waitAll(running);
    }
}

// An edit without bytes means the picture is to be removed.
QCoro::Task<void> JellyfinBackend::updateArtwork(ks::ArtworkEdit edit) {
    for (const QString& id : edit.ids) {
        if (edit.bytes)
            co_await setImage(id, *edit.bytes, QStringLiteral("Primary"));
        else
            co_await send("DELETE", QStringLiteral("Items/") + jellyfin::segment(id) + QStringLiteral("/Images/Primary"));
    }
}

// Returns the tags in index order, one entry per backdrop. A backdrop without a tag keeps its
// place as nullopt, since setBackground uses list positions as server indexes.
QCoro::Task<QList<std::optional<QString>>> JellyfinBackend::backdropTags(QString itemId) {
    const Json answer = co_await get(QStringLiteral("Items/") + jellyfin::segment(itemId) + QStringLiteral("/Images"));
    struct Backdrop {
        qint64 index;
        std::optional<QString> tag;
    };
    QList<Backdrop> found;
    for (const Json* image : jellyfin::objects(answer)) {
        const Json& type = member(*image, "ImageType");
        if (!type.is_string() || type.get_ref<const std::string&>() != "Backdrop") continue;
        const Json& tag = member(*image, "ImageTag");
        found.append({jellyfin::integer(member(*image, "ImageIndex")).value_or(0),
                      tag.is_string() ? std::optional<QString>(QString::fromStdString(tag.get<std::string>())) : std::nullopt});
    }
    // Stable, so backdrops with equal indexes, including those that fell back to 0, keep the order
    // of the answer.
    std::stable_sort(found.begin(), found.end(), [](const Backdrop& a, const Backdrop& b) { return a.index < b.index; });
    QList<std::optional<QString>> tags;
    for (const Backdrop& backdrop : found) tags.append(backdrop.tag);
    co_return tags;
}

QCoro::Task<void> JellyfinBackend::setBackground(QString itemId, QByteArray picture) {
    const QString backdrops = QStringLiteral("Items/") + jellyfin::segment(itemId) + QStringLiteral("/Images/Backdrop/");
    // Taken before the upload for two uses: its size is the index the new picture gets (3 old ones
    // put it at 3), and its tags tell old pictures from the new one if the move fails.
    const QList<std::optional<QString>> before = co_await backdropTags(itemId);
    co_await setImage(itemId, picture, QStringLiteral("Backdrop"));
    // With no earlier backdrop the new one is already first.
    if (before.isEmpty()) co_return;

    // The new background is added last; it is moved first so that it is the one shown.
    std::exception_ptr moveFailure;
    // The exception is stored and handled further down, because co_await is not allowed inside a
    // catch block.
    try {
        const Query query{{QStringLiteral("newIndex"), QStringLiteral("0")}};
        co_await send("POST", backdrops + QString::number(before.size()) + QStringLiteral("/Index"), std::nullopt, query);
    } catch (...) {
        moveFailure = std::current_exception();
    }
    if (!moveFailure) co_return;

    QList<std::optional<QString>> after;
    try {
        after = co_await backdropTags(itemId);
    } catch (const std::exception&) {
        // Without a fresh list the new picture cannot be found, so the loop does nothing and the
        // move's failure is rethrown.
        after.clear();
    }
    for (qsizetype position = 0; position < after.size(); ++position) {
        // Looks for a tag that was not there before. With a, b before and a, b, c after, position
        // 2 is the new picture and is deleted; entries without a tag cannot be told apart and are
        // skipped.
        if (!after[position] || before.contains(after[position])) continue;
        if (position == 0) co_return; // the new background stands first after all
        try {
            co_await send("DELETE", backdrops + QString::number(position));
        } catch (const std::exception&) {
            // The move's failure is the one to report.
        }
        // Stops after one deletion, as the positions in this list need not match the server's any
        // more.
        break;
    }
    std::rethrow_exception(moveFailure);
}

// Removal deletes only the backdrop at index 0, not the others.
QCoro::Task<void> JellyfinBackend::updateBackground(ks::ArtworkEdit edit) {
    for (const QString& id : edit.ids) {
        if (edit.bytes)
            co_await setBackground(id, *edit.bytes);
        else
            co_await send("DELETE", QStringLiteral("Items/") + jellyfin::segment(id) + QStringLiteral("/Images/Backdrop/0"));
    }
}

QCoro::Task<double> JellyfinBackend::setRating(QString itemId, double rating) {
    // Ratings run from 0 to 10: 12 becomes 10 and -1 becomes 0.
    const double clamped = std::clamp(rating, 0.0, 10.0);
    // Emby gets only a favourite mark, so a rating of 3 sets the mark and returns 10, and 0
    // removes it and returns 0. The caller thus learns what was stored, not what it asked for.
    if (emby()) {
        const QString path = QStringLiteral("Users/%1/FavoriteItems/%2").arg(jellyfin::segment(userId_), jellyfin::segment(itemId));
        const QByteArray method = clamped > 0 ? QByteArray("POST") : QByteArray("DELETE");
        co_await send(method, path);
        co_return clamped > 0 ? 10.0 : 0.0;
    }
    // A rating of 0 also takes the favourite mark away.
    const Json body{{"Rating", clamped}, {"IsFavorite", clamped > 0}};
    co_await send("POST", QStringLiteral("UserItems/") + jellyfin::segment(itemId) + QStringLiteral("/UserData"), body, userParam());
    co_return clamped;
}

QCoro::Task<ks::AlbumMerge> JellyfinBackend::mergeAlbums(QString, QStringList) {
    throw ks::UnsupportedError(label(flavor_) + QStringLiteral(" has no call to merge albums"));
    // Never reached, but its presence makes the function a coroutine, so the exception is
    // delivered when the task is awaited and not thrown at the call. The two functions below rely
    // on the same.
    co_return {};
}

QCoro::Task<QList<ks::AlbumMatch>> JellyfinBackend::albumMatches(QString, std::optional<QString>, std::optional<QString>) {
    throw ks::UnsupportedError(label(flavor_) + QStringLiteral(" album matching is not supported"));
    co_return {};
}

QCoro::Task<bool> JellyfinBackend::fixAlbumMatch(QString, ks::AlbumMatch) {
    throw ks::UnsupportedError(label(flavor_) + QStringLiteral(" album matching is not supported"));
    co_return false;
}

} // namespace app
