/*
 * Keeps split decisions in memory under combined ids and mirrors them in the preferences as one
 * JSON object per source, with the tag taken off the ids. useSources fills the map from the
 * sources' keys. The changing methods alter the map first, then emit changed, then hand the
 * touched tags to save, which rewrites a source's whole object from the map. Readers therefore see
 * a change while its write is still pending, and a tag that is not among the current sources is
 * not written.
 */
#include "app/state/artist_splits.h"

#include "app/core/combined/combined_ids.h"
#include "app/state/preferences.h"
#include "app/state/stored_text.h"
#include "app/state/stored_value.h"
#include "ks_core/base/log.h"

namespace app {
namespace {

using nlohmann::ordered_json;

const QString separator = QStringLiteral("~");

QString prefKey(const QString& sourceId) {
    return QStringLiteral("artists.split.") + sourceId;
}

// The tag of a decision's id (tag + "~" + artist id, the tag possibly empty) and the artist id.
std::pair<QString, QString> splitId(const QString& id) {
    // Cuts at the first "~" only: "a~b~c" gives the tag "a" and the id "b~c", so an id may hold
    // the separator itself.
    const qsizetype at = id.indexOf(separator);
    if (at < 0) return {QString(), id};
    return {id.left(at), id.mid(at + 1)};
}

QString withoutTag(const QString& id, const QString& tag) {
    const QString prefix = tag + separator;
    return id.startsWith(prefix) ? id.mid(prefix.size()) : id;
}

} // namespace

ArtistSplits::ArtistSplits(Preferences* preferences, QObject* parent) : QObject(parent), preferences_(preferences) {}

std::optional<ArtistSplit> ArtistSplits::fromJson(const QString& tag, const QString& artistId, const ordered_json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto name = value.find("name"), library = value.find("library"), names = value.find("names");
    if (name == value.end() || !name->is_string() || library == value.end() || !library->is_string() ||
        names == value.end() || !names->is_array())
        return std::nullopt;
    ArtistSplit split;
    split.id = tag + separator + artistId;
    split.name = storedText(*name);
    split.library = tag + separator + storedText(*library);
    // Unusable parts are skipped rather than failing the decision, and an id that is not a text
    // leaves the part without one. The count is checked only afterwards: three stored parts of
    // which two lack a name leave one, and the result is nothing.
    for (const ordered_json& item : *names) {
        if (!item.is_object()) continue;
        const auto partName = item.find("name");
        if (partName == item.end() || !partName->is_string()) continue;
        SplitName part{storedText(*partName), std::nullopt};
        if (const auto id = item.find("id"); id != item.end() && id->is_string()) part.id = tag + separator + storedText(*id);
        split.names.append(part);
    }
    if (split.names.size() < 2) return std::nullopt;
    return split;
}

void ArtistSplits::useSources(const SourceIds& sourceIds) {
    // Unchanged sources keep the map as it is in memory, including changes whose write has not
    // finished.
    if (sourceIds == sourceIds_) return;
    sourceIds_ = sourceIds;
    splits_.clear();
    if (!preferences_) return;
    for (const auto& [tag, sourceId] : sourceIds_) {
        if (!preferences_->contains(prefKey(sourceId))) continue;
        const auto stored = preferences_->getString(prefKey(sourceId));
        QString failure;
        if (!stored) {
            failure = QStringLiteral("not a text");
        } else {
            const QByteArray bytes = stored->toUtf8();
            const ordered_json decoded = ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
            if (decoded.is_discarded()) failure = QStringLiteral("not JSON");
            else if (!decoded.is_object()) failure = QStringLiteral("not a JSON object");
            else
                for (const auto& [artistId, value] : decoded.items())
                    if (auto split = fromJson(tag, QString::fromStdString(artistId), value)) splits_[split->id] = *split;
        }
        if (!failure.isEmpty()) {
            // Kept aside so that the next decision of this source does not write over it.
            ks::debugLog(QStringLiteral("artist splits for %1 unreadable: %2").arg(sourceId, failure));
            setAsideStored(*preferences_, prefKey(sourceId));
        }
    }
}

QCoro::Task<void> ArtistSplits::set(ArtistSplit split) {
    const QString tag = splitId(split.id).first;
    // Repeating a decision already held neither writes nor notifies; saveAll with no tags gives a
    // task that has nothing to do.
    if (const auto held = splits_.find(split.id); held != splits_.end() && !split.names.isEmpty() && held->second == split)
        return saveAll({});
    if (split.names.isEmpty()) splits_.erase(split.id);
    else splits_[split.id] = split;
    Q_EMIT changed();
    return save(tag);
}

QCoro::Task<void> ArtistSplits::remove(QString artistId) {
    ArtistSplit none;
    none.id = artistId;
    return set(none);
}

QCoro::Task<void> ArtistSplits::undo(QStringList artistIds) {
    QStringList tags;
    // Each tag is collected once, so undoing "a~1", "a~2" and "b~3" costs two writes.
    for (const QString& id : artistIds) {
        if (!splits_.contains(id)) continue;
        splits_.erase(id);
        if (const QString tag = splitId(id).first; !tags.contains(tag)) tags.append(tag);
    }
    if (!tags.isEmpty()) Q_EMIT changed();
    return saveAll(tags);
}

QStringList ArtistSplits::partIds(const ArtistSplit& split) {
    QStringList ids;
    for (const SplitName& part : split.names) ids.append(part.id.value_or(ids::madeUpArtistId(split.library, part.name)));
    return ids;
}

QList<ArtistSplit> ArtistSplits::naming(const QString& artistId) const {
    QList<ArtistSplit> found;
    for (const auto& [id, split] : splits_)
        if (partIds(split).contains(artistId)) found.append(split);
    return found;
}

QCoro::Task<void> ArtistSplits::moveArtist(QString oldId, QString newId, QString newName) {
    QStringList tags;
    const auto mark = [&tags](const QString& id) {
        if (const QString tag = splitId(id).first; !tags.contains(tag)) tags.append(tag);
    };
    if (oldId != newId) {
        // The loop erases and adds entries, which would invalidate iterators into the map, so it
        // walks a copy.
        const std::vector<std::pair<QString, ArtistSplit>> snapshot(splits_.begin(), splits_.end());
        for (const auto& [id, split] : snapshot) {
            ArtistSplit moved = split;
            // A made-up id derives from library and name, so renaming the part is what carries it
            // over; parts with an id of their own are left alone.
            for (SplitName& part : moved.names)
                if (!part.id && ids::madeUpArtistId(split.library, part.name) == oldId) part.name = newName;
            if (moved.id == oldId) {
                moved.id = newId;
                moved.name = newName;
            }
            if (moved == split) continue;
            splits_.erase(id);
            // After the erase, the new id can only be taken by another decision, and that one
            // stays. A changed entry that is kept goes to the end of the map's order.
            if (moved.id == id || !splits_.contains(moved.id)) splits_[moved.id] = moved;
            // Both tags are needed: when they differ, the old source's object must lose the entry
            // and the new one's must gain it.
            mark(id);
            mark(moved.id);
        }
    }
    if (!tags.isEmpty()) Q_EMIT changed();
    return saveAll(tags);
}

QCoro::Task<void> ArtistSplits::saveAll(QStringList tags) {
    // One write at a time; a write that throws ends the loop before the later tags.
    for (const QString& tag : tags) co_await save(tag);
}

QCoro::Task<void> ArtistSplits::save(QString tag) {
    const auto source = sourceIds_.find(tag);
    if (!preferences_ || source == sourceIds_.end()) co_return;
    ordered_json object = ordered_json::object();
    for (const auto& [id, split] : splits_) {
        if (splitId(id).first != tag) continue;
        ordered_json names = ordered_json::array();
        for (const SplitName& part : split.names) {
            ordered_json item = {{"name", part.name.toStdString()}};
            if (part.id) item["id"] = withoutTag(*part.id, tag).toStdString();
            names.push_back(std::move(item));
        }
        object[splitId(id).second.toStdString()] = {{"name", split.name.toStdString()},
                                                     {"library", withoutTag(split.library, tag).toStdString()},
                                                     {"names", std::move(names)}};
    }
    // With the last decision gone the key goes too, instead of holding "{}", and useSources then
    // skips the source.
    if (object.empty()) co_await preferences_->remove(prefKey(source->second));
    else co_await preferences_->setString(prefKey(source->second), QString::fromStdString(object.dump()));
}

} // namespace app
