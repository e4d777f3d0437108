/*
 * Holds the kept radios in memory, reads them once from the preferences in the constructor and
 * writes the whole list back through save(). A source can return under another tag, so stored ids
 * are not compared or shown as they stand: keep() and visibleFor() first pass each radio through
 * resolve(), which rewrites a copy to the tag the source has now. The list itself keeps the tags
 * each radio was saved with.
 */
#include "app/state/saved_radios.h"

#include "app/core/combined/combined_backend.h"
#include "app/state/preferences.h"
#include "app/state/stored_text.h"
#include "app/state/stored_value.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/log.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <random>

namespace app {
namespace {

using nlohmann::ordered_json;

const QString savedKey = QStringLiteral("radios.saved");

// The radio's place in the seed it grows from, whatever the tag.
QString seedKey(const ks::RadioSeed& seed) {
    return ks::toString(seed.kind) + QStringLiteral(":") + seed.id;
}

QString retagged(const QString& tag, const QString& value) {
    return CombinedBackend::tag(tag, CombinedBackend::raw(value));
}

std::optional<QString> retagged(const QString& tag, const std::optional<QString>& value) {
    if (!value) return std::nullopt;
    return retagged(tag, *value);
}

} // namespace

ordered_json SavedRadio::toJson() const {
    ordered_json json = ordered_json::object();
    json["id"] = id.toStdString();
    json["name"] = name.toStdString();
    json["seed"] = seed.toJson();
    // Written as null rather than left out; fromJson() reads a null and a missing key alike, as no
    // source.
    json["source"] = source ? ordered_json(source->toStdString()) : ordered_json(nullptr);
    json["made"] = ks::epochMilliseconds(made);
    json["pinned"] = pinned;
    if (!covers.isEmpty()) {
        ordered_json list = ordered_json::array();
        for (const QString& cover : covers) list.push_back(cover.toStdString());
        json["covers"] = std::move(list);
    }
    return json;
}

std::optional<SavedRadio> SavedRadio::fromJson(const ordered_json& json) {
    if (!json.is_object()) return std::nullopt;
    const auto id = json.find("id"), name = json.find("name"), made = json.find("made"), seed = json.find("seed");
    if (id == json.end() || !id->is_string() || name == json.end() || !name->is_string() || made == json.end() ||
        !made->is_number_integer() || seed == json.end())
        return std::nullopt;
    SavedRadio radio;
    // An exception from the seed's reader counts as an unreadable element, so one bad radio can't
    // end the constructor's loop over the others.
    try {
        const std::optional<ks::RadioSeed> read = ks::RadioSeed::fromJson(*seed);
        if (!read) return std::nullopt;
        radio.seed = *read;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Being an integer is not enough: a value that timeFromEpochMs() turns down refuses the whole
    // element.
    const std::optional<ks::TimePoint> time = ks::timeFromEpochMs(made->get<qint64>());
    if (!time) return std::nullopt;
    radio.id = storedText(*id);
    radio.name = storedText(*name);
    radio.made = *time;
    if (const auto source = json.find("source"); source != json.end() && !source->is_null()) {
        if (!source->is_string()) return std::nullopt;
        radio.source = storedText(*source);
    }
    if (const auto pinned = json.find("pinned"); pinned != json.end()) {
        if (!pinned->is_boolean()) return std::nullopt;
        radio.pinned = pinned->get<bool>();
    }
    if (const auto covers = json.find("covers"); covers != json.end()) {
        if (!covers->is_array()) return std::nullopt;
        for (const ordered_json& cover : *covers)
            if (cover.is_string()) radio.covers.append(storedText(cover));
    }
    return radio;
}

SavedRadios::SavedRadios(Preferences* preferences, const ks::Clock& clock, QObject* parent)
    : QObject(parent), preferences_(preferences), clock_(clock) {
    if (!preferences_ || !preferences_->contains(savedKey)) return;
    const std::optional<QString> stored = preferences_->getString(savedKey);
    ordered_json list;
    if (stored) {
        const QByteArray bytes = stored->toUtf8();
        // The last argument turns exceptions off, so text that is not JSON gives a discarded
        // value, which is tested below.
        list = ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    }
    if (!stored || list.is_discarded() || !list.is_array()) {
        // Kept aside: the next change writes a fresh list.
        ks::debugLog(QStringLiteral("saved radios unreadable: %1").arg(!stored ? QStringLiteral("not a text")
                                                                       : list.is_discarded() ? QStringLiteral("not JSON")
                                                                                             : QStringLiteral("not a JSON list")));
        setAsideStored(*preferences_, savedKey);
        return;
    }
    // An element that fromJson() refuses is left out, and the others keep their stored order.
    for (const ordered_json& element : list)
        if (auto radio = SavedRadio::fromJson(element)) radios_.append(std::move(*radio));
}

void SavedRadios::save() {
    // Listeners are told before the check for preferences, so the list also works without them, in
    // memory only.
    Q_EMIT changed();
    if (!preferences_) return;
    ordered_json list = ordered_json::array();
    for (const SavedRadio& radio : std::as_const(radios_)) list.push_back(radio.toJson());
    ks::runDetached(preferences_->setUtf8String(savedKey, list.dump()), QStringLiteral("saved radios not written: "));
}

SourceIds SavedRadios::sourceIdsOf(const CombinedBackend& backend) {
    SourceIds ids;
    for (const auto& [tag, sourceId] : backend.sourceIds()) ids[tag] = sourceId;
    return ids;
}

std::optional<SavedRadio> SavedRadios::resolve(const SavedRadio& radio, const SourceIds& sourceIds) {
    // A radio without a source, such as one grown from a genre, belongs to no server and passes
    // unchanged whatever is connected.
    if (!radio.source) return radio;
    std::optional<QString> tag;
    for (const auto& [each, sourceId] : sourceIds)
        if (sourceId == *radio.source) {
            tag = each;
            break;
        }
    if (!tag) return std::nullopt;
    // The tag of the seed's id decides for the whole radio: when it is current, the thumb, artist,
    // album and cover ids are taken to be current too, and nothing is rewritten.
    if (CombinedBackend::tagOf(radio.seed.id) == *tag) return radio;
    // Only this copy changes. For a source saved under "s" and now found under "s2", retagged()
    // takes the raw value of each id and tags it "s2"; ids that are absent stay absent.
    SavedRadio moved = radio;
    moved.seed.id = retagged(*tag, radio.seed.id);
    moved.seed.thumb = retagged(*tag, radio.seed.thumb);
    moved.seed.artistId = retagged(*tag, radio.seed.artistId);
    moved.seed.albumId = retagged(*tag, radio.seed.albumId);
    for (QString& cover : moved.covers) cover = retagged(*tag, cover);
    return moved;
}

std::pair<SavedRadio, bool> SavedRadios::keep(const CombinedBackend& backend, const ks::RadioSeed& seed) {
    std::optional<QString> source;
    if (seed.kind != ks::RadioKind::genre)
        if (const ks::MusicBackend* owner = backend.ownerOf(seed.id)) source = owner->sourceId();
    return keep(sourceIdsOf(backend), source, seed);
}

std::pair<SavedRadio, bool> SavedRadios::keep(const SourceIds& sourceIds, const std::optional<QString>& seedSource,
                                              const ks::RadioSeed& seed) {
    // Dropped here as well as in the overload above, because this one can be called directly with
    // a source. A genre radio stored with a source would disappear whenever that source is not
    // connected.
    const std::optional<QString> source = seed.kind == ks::RadioKind::genre ? std::nullopt : seedSource;
    for (const SavedRadio& radio : std::as_const(radios_)) {
        const std::optional<SavedRadio> resolved = resolve(radio, sourceIds);
        // Resolving first gives the stored seed the current tag, so comparing the keys as plain
        // text is enough. The caller gets the resolved copy, not the stored one.
        if (resolved && seedKey(resolved->seed) == seedKey(seed) && resolved->source == source) return {*resolved, false};
    }
    // The clock gives milliseconds and the id holds microseconds: at 1700000000000 ms the first
    // radio of a run gets "r1700000000000000-0". The counter after the dash keeps apart radios
    // made within the same millisecond.
    const qint64 nowUs = clock_.nowMs() * 1000;
    SavedRadio radio;
    radio.id = QStringLiteral("r%1-%2").arg(nowUs).arg(made_++);
    radio.name = seed.title + QStringLiteral(" radio");
    radio.seed = seed;
    radio.source = source;
    radio.made = ks::TimePoint(std::chrono::microseconds(nowUs));
    radios_.append(radio);
    save();
    return {radio, true};
}

QStringList SavedRadios::coversOf(const QList<ks::Track>& tracks) {
    QStringList thumbs;
    // Two filters: "keys" lets one track through per album, or per thumb when the track has no
    // album id, and "seen" stops two albums from giving the same picture. Tracks with album and
    // thumb (a, 1), (a, 2), (b, 1) give only 1: the second repeats the album, the third the thumb.
    QSet<QString> keys, seen;
    for (const ks::Track& track : tracks) {
        if (!track.thumb || track.thumb->isEmpty()) continue;
        const QString key = track.albumId.value_or(*track.thumb);
        if (keys.contains(key)) continue;
        keys.insert(key);
        if (!seen.contains(*track.thumb)) {
            seen.insert(*track.thumb);
            thumbs.append(*track.thumb);
        }
    }
    // Shuffled before the cut, so that the covers are drawn from the whole list of tracks and not
    // just from its first three albums.
    std::shuffle(thumbs.begin(), thumbs.end(), std::mt19937(std::random_device{}()));
    return thumbs.mid(0, maxCovers);
}

void SavedRadios::takeCovers(const QList<std::pair<QString, ks::Track>>& entries) {
    bool any = false;
    for (SavedRadio& radio : radios_) {
        if (radio.covers.size() >= maxCovers) continue;
        QList<ks::Track> tracks;
        for (const auto& [label, track] : entries)
            if (label == radio.name) tracks.append(track);
        const QStringList covers = coversOf(tracks);
        // Covers are replaced as a set, and only by a larger one. A radio with 2 covers keeps them
        // when the tracks give 2 and takes the new set when they give 3; without this check, each
        // call could swap the pictures and write the list again.
        if (radio.covers.size() >= covers.size()) continue;
        radio.covers = covers;
        any = true;
    }
    // One save after the loop covers every radio that changed, and a call that changed none
    // neither notifies nor writes.
    if (any) save();
}

void SavedRadios::remove(const QString& id) {
    radios_.removeIf([&id](const SavedRadio& radio) { return radio.id == id; });
    save();
}

void SavedRadios::restore(const SavedRadio& radio) {
    for (const SavedRadio& held : std::as_const(radios_))
        if (held.id == radio.id) return;
    // Goes to the end of the list, not to the place it was removed from; visibleFor() by date
    // still sorts it by when it was made.
    radios_.append(radio);
    save();
}

void SavedRadios::rename(const QString& id, const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return;
    for (SavedRadio& radio : radios_)
        if (radio.id == id) {
            // The name is also what takeCovers() matches labels against, so entries labelled with
            // the former name no longer give this radio covers.
            radio.name = trimmed;
            save();
            return;
        }
}

void SavedRadios::setPinned(const QString& id, bool pinned) {
    for (SavedRadio& radio : radios_)
        if (radio.id == id) {
            radio.pinned = pinned;
            save();
            return;
        }
}

QList<SavedRadio> SavedRadios::visibleFor(const CombinedBackend& backend, bool byDate) const {
    return visibleFor(sourceIdsOf(backend), byDate);
}

QList<SavedRadio> SavedRadios::visibleFor(const SourceIds& sourceIds, bool byDate) const {
    QList<SavedRadio> shown;
    for (const SavedRadio& radio : radios_)
        if (auto resolved = resolve(radio, sourceIds)) shown.append(std::move(*resolved));
    // The sort is stable, so radios that compare equal stay in saving order: "Jazz" and "jazz" are
    // equal by name, and the one kept first comes first.
    std::stable_sort(shown.begin(), shown.end(), [byDate](const SavedRadio& a, const SavedRadio& b) {
        if (byDate) return a.made < b.made;
        return a.name.toLower() < b.name.toLower();
    });
    return shown;
}

} // namespace app
