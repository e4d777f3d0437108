#pragma once

// The artists index of one server source: every artist its tracks credit (track artists, album
// artists and contributors with their roles) with the albums on which each is credited, so that
// the combined library can show artists a server does not list itself, appearances and credits
// without asking the server again. An index, once built, is never changed; a build makes a new one.

#include "app/core/combined/combined_ports.h"
#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/artist_ref.h"
#include "ks_core/models/track.h"
#include "ks_core/music_backend.h"
#include "ks_core/names.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace app {

// A map from text keys that keeps its entries in the order they were first put in. Short lists
// (most artists have a few albums) are searched in order. From `hashedFrom` entries on, a table of
// places finds the keys; it is made on the first search that needs it, not while the list is
// filled, since most lists of an index are never searched. Searches may run on several threads
// at once; changes, as with any container, on one thread with no search at the same time.
template <typename Value>
class KeyedList {
public:
    using Entry = std::pair<QString, Value>;
    static constexpr std::size_t hashedFrom = 8;

    KeyedList() = default;
    KeyedList(const KeyedList& other) : entries_(other.entries_) {}
    KeyedList(KeyedList&& other) noexcept
        : entries_(std::move(other.entries_)), table_(other.table_.exchange(nullptr, std::memory_order_relaxed)) {}
    KeyedList& operator=(const KeyedList& other) {
        if (this != &other) {
            entries_ = other.entries_;
            dropTable();
        }
        return *this;
    }
    KeyedList& operator=(KeyedList&& other) noexcept {
        if (this != &other) {
            entries_ = std::move(other.entries_);
            dropTable();
            table_.store(other.table_.exchange(nullptr, std::memory_order_relaxed), std::memory_order_relaxed);
        }
        return *this;
    }
    ~KeyedList() { dropTable(); }

    qsizetype size() const { return qsizetype(entries_.size()); }
    bool isEmpty() const { return entries_.empty(); }
    bool contains(const QString& key) const { return indexOf(key) >= 0; }
    const Value* find(const QString& key) const {
        const qsizetype at = indexOf(key);
        return at < 0 ? nullptr : &entries_[std::size_t(at)].second;
    }
    Value* find(const QString& key) {
        const qsizetype at = indexOf(key);
        return at < 0 ? nullptr : &entries_[std::size_t(at)].second;
    }
    // The key's value, made at the end when missing.
    Value& operator[](const QString& key) {
        const qsizetype at = indexOf(key);
        if (at >= 0) return entries_[std::size_t(at)].second;
        return append(key, Value{});
    }
    // A key put in again keeps its place and takes the new value.
    void set(const QString& key, Value value) { (*this)[key] = std::move(value); }
    // Puts in a key that the caller knows is not in the list yet, without searching for it.
    Value& append(QString key, Value value) {
        entries_.emplace_back(std::move(key), std::move(value));
        if (Table* table = table_.load(std::memory_order_relaxed)) {
            if (2 * entries_.size() > table->places.size()) {
                dropTable();
            } else {
                table->put(entries_, entries_.size() - 1);
            }
        }
        return entries_.back().second;
    }
    void reserve(qsizetype size) { entries_.reserve(std::size_t(size)); }

    auto begin() const { return entries_.cbegin(); }
    auto end() const { return entries_.cend(); }

private:
    // Open addressing over the entries' places (-1 where free), at most half full.
    struct Table {
        std::vector<qint32> places;

        explicit Table(const std::vector<Entry>& entries) {
            std::size_t size = 16;
            while (size < 2 * entries.size() + 2) size *= 2;
            places.assign(size, -1);
            for (std::size_t i = 0; i < entries.size(); ++i) put(entries, i);
        }
        void put(const std::vector<Entry>& entries, std::size_t place) {
            const std::size_t mask = places.size() - 1;
            for (std::size_t slot = std::size_t(qHash(entries[place].first, QHashSeed::globalSeed())) & mask;; slot = (slot + 1) & mask) {
                if (places[slot] < 0) {
                    places[slot] = qint32(place);
                    return;
                }
            }
        }
        qsizetype find(const std::vector<Entry>& entries, const QString& key) const {
            const std::size_t mask = places.size() - 1;
            for (std::size_t slot = std::size_t(qHash(key, QHashSeed::globalSeed())) & mask;; slot = (slot + 1) & mask) {
                const qint32 place = places[slot];
                if (place < 0) return -1;
                if (entries[std::size_t(place)].first == key) return place;
            }
        }
    };

    qsizetype indexOf(const QString& key) const {
        if (entries_.size() < hashedFrom) {
            for (std::size_t i = 0; i < entries_.size(); ++i)
                if (entries_[i].first == key) return qsizetype(i);
            return -1;
        }
        return tableOf().find(entries_, key);
    }
    // The table, made by whichever search needs it first; when two make it at once, one is kept.
    const Table& tableOf() const {
        if (const Table* table = table_.load(std::memory_order_acquire)) return *table;
        auto made = std::make_unique<Table>(entries_);
        Table* expected = nullptr;
        if (table_.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
            return *made.release();
        return *expected;
    }
    void dropTable() { delete table_.exchange(nullptr, std::memory_order_relaxed); }

    std::vector<Entry> entries_;
    mutable std::atomic<Table*> table_{nullptr};
};

// The roles and tracks with which an artist is credited on one album.
struct AlbumCredit {
    // "artist", "albumArtist" or a credit role's name, in the order first met.
    QStringList roles;
    // Raw track ids, each once, ascending by UTF-16 code units.
    QStringList tracks;

    // Credited as a track artist or an album artist.
    bool isArtist() const;
    // {"roles": sorted roles, "tracks": the tracks in order}.
    nlohmann::ordered_json toJson() const;
    // Fails with a JsonFormatError unless "roles" and "tracks" are arrays of texts.
    static AlbumCredit fromJson(const nlohmann::ordered_json& map);
};

// The fields of an album that the artist pages need.
struct IndexedAlbum {
    QString id;
    QString title;
    QString sortTitle;
    QString artistName;
    std::optional<QString> artistId;
    QList<ks::ArtistRef> artists;
    bool compilation = false;
    QString library; // the library id
    std::optional<QString> thumb;
    std::optional<qint64> year;
    std::optional<QString> releaseType;
    std::optional<qint64> trackCount;

    static IndexedAlbum of(const ks::Album& album);
    bool sameAs(const IndexedAlbum& other) const;
    nlohmann::ordered_json toJson() const;
    static IndexedAlbum fromJson(const nlohmann::ordered_json& map);
};

// One artist credited by the tracks of one library.
struct IndexedArtist {
    QString library; // the library id of the crediting tracks
    QString key;     // the name trimmed and lower-cased
    QString name;    // the most common trimmed spelling
    std::optional<QString> id;
    // By album id; "" collects the tracks without album id.
    KeyedList<AlbumCredit> albums;

    bool sameAs(const IndexedArtist& other) const;
    // Every distinct track id of all album credits, albums in map order, tracks in list order.
    QStringList trackIds() const;
    bool isArtist() const;
    bool isComposer() const;
    nlohmann::ordered_json toJson() const;
    static IndexedArtist fromJson(const nlohmann::ordered_json& map);
};

class ArtistsIndex {
public:
    ArtistsIndex(QString sourceId, std::optional<QString> mark, std::optional<qint64> fileRows,
                 std::vector<IndexedArtist> artists, KeyedList<IndexedAlbum> albums);

    const QString& sourceId() const { return sourceId_; }
    const std::optional<QString>& mark() const { return mark_; }
    const std::optional<qint64>& fileRows() const { return fileRows_; }
    const std::vector<IndexedArtist>& artists() const { return content_->artists; }
    const KeyedList<IndexedAlbum>& albums() const { return content_->albums; }

    // The artist of that library with that name key, or none.
    const IndexedArtist* named(const QString& library, const QString& key) const;
    // The artist with that raw id (the first in list order when several share it), or none.
    const IndexedArtist* withId(const QString& id) const;
    // A new index over the same artists and albums with the given mark and file rows.
    std::shared_ptr<const ArtistsIndex> withMark(std::optional<QString> mark, std::optional<qint64> fileRows) const;
    // The same artists (by library and key) and albums (by id), each the same; the marks and file
    // rows are not compared.
    bool sameContentAs(const ArtistsIndex& other) const;

    // The name trimmed and case-folded.
    static QString keyOf(const QString& name) { return ks::nameKey(name); }

private:
    // The artists and albums, shared by the indexes that withMark makes; the lookups are built on
    // first use, from whichever thread asks first.
    struct Content {
        std::vector<IndexedArtist> artists;
        KeyedList<IndexedAlbum> albums;
        std::once_flag byNameOnce;
        QHash<std::pair<QString, QString>, qsizetype> byName;
        std::once_flag byIdOnce;
        QHash<QString, qsizetype> byId;
    };

    ArtistsIndex(QString sourceId, std::optional<QString> mark, std::optional<qint64> fileRows,
                 std::shared_ptr<Content> content);

    QString sourceId_;
    std::optional<QString> mark_;
    std::optional<qint64> fileRows_;
    std::shared_ptr<Content> content_;
};

using ArtistsIndexPtr = std::shared_ptr<const ArtistsIndex>;

// Gathers the credits of batches of tracks and turns them into an index. It does no waiting of
// its own: the build hands it to a worker thread batch by batch, one step at a time.
class ArtistsIndexBuilder {
public:
    ArtistsIndexBuilder(QString sourceId, const QList<ks::Album>& albums, const QList<ks::Artist>& artists,
                        std::optional<qint64> fileRows, std::optional<QString> mark);
    ~ArtistsIndexBuilder();
    ArtistsIndexBuilder(const ArtistsIndexBuilder&) = delete;
    ArtistsIndexBuilder& operator=(const ArtistsIndexBuilder&) = delete;

    void add(const QList<ks::Track>& tracks);
    ArtistsIndexPtr finish();

private:
    struct Found;
    QString sourceId_;
    std::optional<qint64> fileRows_;
    std::optional<QString> mark_;
    std::unique_ptr<Found> found_;
};

using IndexProgress = std::function<void(qint64 done, qint64 total)>;

// Builds the index of one source by one pass over its tracks (per library when it has any). The
// source is asked on the calling thread; the credits are gathered on worker threads, page by page.
// `layer` is laid over albums and tracks first; `onTracks` sees every page before that. Failures of
// the source propagate, except that of trackTotal.
QCoro::Task<ArtistsIndexPtr> buildArtistsIndex(ks::MusicBackend& source, std::shared_ptr<const FileTagOverlay> layer,
                                               std::optional<QString> mark, IndexProgress onProgress = {},
                                               ks::TrackBatch onTracks = {});

// Lets go of the index on a worker thread: freeing a large index at once would hold the UI thread.
// The index is freed there when this was its last owner.
void releaseOffThread(ArtistsIndexPtr index);

// Whether the track credits the artist, by id or by name key, among its credits, album artists
// and contributors.
bool creditsArtist(const ks::Track& track, const std::optional<QString>& id, const QString& name);

} // namespace app
