/*
 * Builds library items from a few arguments and implements three ports of the combined backend in
 * memory. The two stores keep their contents in public members: a test fills them, the backend
 * reads them through the port, and changes asked through the port are logged as one-line texts a
 * test can compare. The index only logs. The free functions are inline because several test files
 * include this header.
 */
#pragma once

// Sources and stand-in stores for tests of the combined library.

#include "app/core/combined/combined_backend.h"
#include "ks_core/base/error.h"
#include "tests/support/fake_backend.h"
#include "tests/support/ids_of.h"

#include <QCoroTimer>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <variant>

namespace kstest {

// An empty name falls back to the id, so a library is never nameless unless its id is empty too.
inline ks::Library lib(const QString& id, const QString& name = {}) { return {id, name.isEmpty() ? id : name}; }

inline ks::Track trackIn(const QString& id, const QString& title, const ks::Library& library,
                         const QString& albumId = {}) {
    ks::Track track;
    track.id = id;
    track.title = title;
    track.sortTitle = title;
    track.library = library;
    // Derived from the id as given, so t1 gets /music/t1.
    track.mediaKey = QStringLiteral("/music/") + id;
    // Left at its default without an album; tests that need a track to count for an album pass the
    // album's id.
    if (!albumId.isEmpty()) track.albumId = albumId;
    return track;
}

inline ks::Artist artist(const QString& id, const QString& name, const ks::Library& library) {
    ks::Artist made;
    made.id = id;
    made.name = name;
    made.sortName = name;
    made.library = library;
    return made;
}

// The date added is not set here; a test that sorts by date sets it afterwards.
inline ks::Album albumIn(const QString& id, const QString& title, const ks::Library& library) {
    ks::Album album;
    album.id = id;
    album.title = title;
    album.sortTitle = title;
    album.library = library;
    return album;
}

// A source with one library of its own name ("<source id>-lib").
inline std::unique_ptr<FakeBackend> sourceWithLibrary(const QString& sourceId, const QString& displayName) {
    auto source = std::make_unique<FakeBackend>(sourceId, displayName);
    // Tests read libraryList[0], so there has to be one. The source "home" gets home-lib, which
    // the combined side shows as s~home-lib under the tag s.
    source->libraryList = {lib(sourceId + QStringLiteral("-lib"))};
    return source;
}

// Kept values in memory, keyed as the kept-tags store keys them.
class MemoryKeptTags final : public app::KeptTagsPort {
public:
    // The same raw id under another source or kind is a separate entry. The map needs the ordering
    // below, which compares source, then kind, then raw id.
    struct Key {
        QString sourceId;
        ks::ItemKind kind;
        QString rawId;
        friend bool operator<(const Key& a, const Key& b) {
            return std::tie(a.sourceId, a.kind, a.rawId) < std::tie(b.sourceId, b.kind, b.rawId);
        }
    };

    // Field name to its kept names (one text for single values).
    std::map<Key, std::map<QString, QStringList>> kept;
    // While set, every write fails with this sentence.
    std::optional<QString> failWrites;
    QStringList writes; // "<source id> <kind> <ids> drop <fields> keep <fields>"

    // Lets a test put values in place directly: nothing is logged or awaited, and names already
    // kept for the field are replaced.
    void keep(const QString& sourceId, ks::ItemKind kind, const QString& rawId, const QString& field,
              QStringList names) {
        kept[{sourceId, kind, rawId}][field] = std::move(names);
    }

    bool holdsAny() const override { return !kept.empty(); }
    // An item without an entry gives an empty set. A field counts as kept even if its list of
    // names is empty.
    QSet<QString> keptFieldNames(const QString& sourceId, ks::ItemKind kind, const QString& rawId) const override {
        QSet<QString> names;
        const auto found = kept.find({sourceId, kind, rawId});
        if (found != kept.end())
            for (const auto& [field, values] : found->second) names.insert(field);
        return names;
    }
    // Gathers the names over all items of the source and kind, in the order of their raw ids.
    // Names are not made unique: one kept on two items comes twice.
    QStringList keptNames(const QString& sourceId, ks::ItemKind kind, ks::MetadataField field) const override {
        QStringList names;
        for (const auto& [key, fields] : kept) {
            if (key.sourceId != sourceId || key.kind != kind) continue;
            const auto found = fields.find(ks::toString(field));
            if (found != fields.end()) names.append(found->second);
        }
        return names;
    }
    // The arguments are taken by value because the coroutine pauses below, and references could
    // outlive what they point to.
    QCoro::Task<void> update(QString sourceId, ks::ItemKind kind, QStringList rawIds, QList<ks::MetadataField> drop,
                             ks::MetadataValues keepValues) override {
        QStringList dropped, keptFields;
        for (const ks::MetadataField field : drop) dropped.append(ks::toString(field));
        for (const auto& [field, value] : keepValues) keptFields.append(ks::toString(field));
        // Logged before the wait and the possible failure, so writes that fail are listed too.
        writes.append(QStringLiteral("%1 %2 %3 drop %4 keep %5")
                          .arg(sourceId, ks::toString(kind), rawIds.join(QLatin1Char(',')), dropped.join(QLatin1Char(',')),
                               keptFields.join(QLatin1Char(','))));
        co_await QCoro::sleepFor(std::chrono::milliseconds(0)); // a real store answers later
        // Looked at after the wait, so a test can still set it while a write is pending. Throwing
        // here, before the loop, leaves the kept values untouched.
        if (failWrites) throw ks::Error(*failWrites);
        for (const QString& rawId : rawIds) {
            // Creates the entry if there is none, even when there are only fields to drop; the
            // check at the end of the loop removes it again.
            auto& fields = kept[{sourceId, kind, rawId}];
            // Dropping comes before keeping, so a field named in both ends up kept.
            for (const QString& name : dropped) fields.erase(name);
            for (const auto& [field, value] : keepValues) {
                QStringList shown;
                // Only a number gets a text, 7.5 becoming "7.5". Other values, or none, leave an
                // empty list under the field.
                if (value && std::holds_alternative<double>(*value)) shown.append(QString::number(std::get<double>(*value)));
                fields[ks::toString(field)] = shown;
            }
            // Without this, an item that lost its last field would stay as an empty entry and
            // holdsAny would still answer true.
            if (fields.empty()) kept.erase({sourceId, kind, rawId});
        }
    }
};

// Pictures kept per source in memory; addresses are file URLs under /photos.
class MemoryPhotos final : public app::ArtistPhotosPort {
public:
    // Separate from byArtist: holds looks only here and nameOf only there, so a test that needs
    // both fills both.
    QHash<QString, QSet<QString>> fileNames; // by source id
    QStringList changes;                     // "set <source id> <raw id> <bytes>", "remove <source id> <raw id>"

    QHash<QString, QHash<QString, QString>> byArtist; // source id -> raw artist id -> file name

    std::optional<QString> nameOf(const QString& sourceId, const QString& rawArtistId) const override {
        const auto found = byArtist.value(sourceId).constFind(rawArtistId);
        if (found == byArtist.value(sourceId).cend()) return std::nullopt;
        return *found;
    }
    bool holds(const QString& sourceId, const QString& fileName) const override {
        return fileNames.value(sourceId).contains(fileName);
    }
    // Builds the address from the two names alone, whether or not such a picture is held.
    QUrl uriOf(const QString& sourceId, const QString& fileName) const override {
        return QUrl::fromLocalFile(QStringLiteral("/photos/%1/%2").arg(sourceId, fileName));
    }
    // Only logged, as is remove: neither touches byArtist, so nameOf answers the same afterwards.
    QCoro::Task<void> set(QString sourceId, QString rawArtistId, QByteArray bytes) override {
        changes.append(QStringLiteral("set %1 %2 %3").arg(sourceId, rawArtistId, QString::fromUtf8(bytes)));
        co_return;
    }
    QCoro::Task<void> remove(QString sourceId, QString rawArtistId) override {
        changes.append(QStringLiteral("remove %1 %2").arg(sourceId, rawArtistId));
        co_return;
    }
    // Unlike set and remove this changes the map. The picture leaves the old id in any case, but
    // one already at the new id wins: moving x with a.jpg onto y with b.jpg leaves y with b.jpg
    // and x with none. Without a picture at the old id the move is only logged.
    QCoro::Task<void> move(QString sourceId, QString fromRawId, QString toRawId) override {
        changes.append(QStringLiteral("move %1 %2 %3").arg(sourceId, fromRawId, toRawId));
        if (std::optional<QString> name = nameOf(sourceId, fromRawId)) {
            byArtist[sourceId].remove(fromRawId);
            if (!byArtist[sourceId].contains(toRawId)) byArtist[sourceId].insert(toRawId, *name);
        }
        co_return;
    }
};

// Records what the combined library asks of the artists index.
class RecordingIndex final : public app::ArtistsIndexPort {
public:
    // One list for all three calls, so a test can check their order as well.
    QStringList asked;
    void keepStatesOf(const QSet<QString>& serverSourceIds) override {
        QStringList ids(serverSourceIds.cbegin(), serverSourceIds.cend());
        // A set has no fixed order; sorting makes the text predictable, such as "keep other,plex".
        ids.sort();
        asked.append(QStringLiteral("keep ") + ids.join(QLatin1Char(',')));
    }
    void markStale(const QString& sourceId) override { asked.append(QStringLiteral("stale ") + sourceId); }
    void askCheck(qint64 delayMs) override { asked.append(QStringLiteral("check %1").arg(delayMs)); }
};

} // namespace kstest
