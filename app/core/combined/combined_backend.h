#pragma once

#include "app/core/artists/artist_split_map.h"
#include "app/core/combined/combined_ids.h"
#include "app/core/combined/recent_tags.h"
#include "app/core/combined/combined_items.h"
#include "app/core/combined/combined_parts.h"
#include "app/core/combined/combined_ports.h"
#include "app/core/source_errors.h"
#include "ks_core/base/clock.h"
#include "ks_core/base/gone_error.h"
#include "ks_core/music_backend.h"
#include "ks_core/slices.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/ordered_map.hpp>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace app {

// The one library that every screen, the player and the editors talk to. Behind it stand the
// local folders (tag "f"), the files opened from outside the library (tag "o", fixed at
// construction) and the connected servers (tags beginning with "s"). Every id it hands out is
// tagged with its source (combined_ids.h); an operation on an item goes to the source that owns
// it with the raw id, and lists are asked of every source at once and merged.
//
// It owns no source: the app state gives it the sources with setSources and keeps them alive
// until the next call. Everything runs on the UI thread. A failure in the background prints one
// debug line and the operation goes on; only routing errors and the owning source's own errors
// reach the caller.
//
// The member functions are spread over files by concern: combined_backend.cpp (sources, names,
// libraries, capabilities, routing), combined_lists.cpp (merged lists), combined_file_tags.cpp
// (file-tag layers), combined_routed.cpp (operations on given items), combined_feeds.cpp
// (radios, random, recent, favourites), combined_playlists.cpp (playlists, edit capabilities,
// pictures), combined_parts.cpp (the calls handed to the parts of combined_parts.h) and
// combined_kept.cpp (kept values laid over again).
class CombinedBackend : public ks::MusicBackend {
    Q_OBJECT

public:
    struct TaggedSource {
        QString tag;
        ks::MusicBackend* source = nullptr;
    };

    // Where an item id leads: its source, the source's tag and the raw id.
    struct Route {
        ks::MusicBackend* source = nullptr;
        QString tag;
        QString raw;
    };

    template <typename Answer>
    using Answers = QList<std::pair<QString, Answer>>;
    using OnFailure = std::function<void(const std::exception_ptr&)>;

    // The number of tracks a radio asks of a source.
    static constexpr int radioAsk = 100;

    // `opened` (may be none) stays the source of tag "o" for good. The clock times the slices of
    // long loops.
    explicit CombinedBackend(ks::MusicBackend* opened = nullptr, const ks::Clock& clock = ks::Clock::system(),
                             QObject* parent = nullptr);
    ~CombinedBackend() override;
    // Expires when the library goes; the long loops of its parts watch it (ks::Slicer).
    std::weak_ptr<const void> life() const { return life_; }

    // Ids.
    static QString tag(const QString& tag, const QString& raw) { return ids::tag(tag, raw); }
    static std::optional<QString> tagOf(const QString& id) { return ids::tagOf(id); }
    static QString raw(const QString& id) { return ids::raw(id); }
    static bool isServerTag(const std::optional<QString>& tag) { return ids::isServerTag(tag); }
    static bool isMadeUpArtist(const QString& id) { return ids::isMadeUpArtist(id); }
    // Two texts in lower case, by UTF-16 code unit.
    static int cmp(const QString& a, const QString& b);

    // Sources.
    // The local folders or none, and the servers in order; a tag given twice keeps its first place
    // and its last source.
    void setSources(ks::MusicBackend* local, const QList<TaggedSource>& servers);
    // A fresh list: every server in order, then the local folders. The opened files are never in it.
    QList<TaggedSource> sources() const;
    QList<ks::MusicBackend*> servers() const;
    ks::MusicBackend* local() const { return local_; }
    ks::MusicBackend* opened() const { return opened_; }
    // "f" the local folders, "o" the opened files, any other tag the server of that tag; or none.
    ks::MusicBackend* byTag(const QString& tag) const;
    // Each source's tag to its source id, and "o" to "opened" while there are opened files.
    nlohmann::ordered_map<QString, QString> sourceIds() const;
    // No server and no local folders (the opened files do not count).
    bool isEmpty() const;
    // The source whose tag the id carries, or none; never fails.
    ks::MusicBackend* ownerOf(const QString& id) const;
    // The source, tag and raw id of an item; fails with a ks::Error when no connected source has
    // the id's tag or the id is an artist made up from a split.
    Route route(const QString& id) const;
    // "your folders", "the files you opened", a server's name, or "a server".
    QString nameOf(const QString& tag) const;
    // The names of the tags as one "and" list, in the given order.
    QString names(const QStringList& tags) const;
    // A function that tags raw ids with this tag.
    static IdMapper tagger(const QString& tag);
    // The same for the items handed out one after another: the ids met a moment before are
    // handed out again, shared. Kept from one call to the next; a call for another tag replaces
    // the mapper the reference points at, so hold it only while rewriting one item.
    const IdMapper& recentTagger(const QString& tag) const;
    // The library with its id mapped and the user's name for it, else its own.
    ks::Library library(const ks::Library& library, const IdMapper& mapId) const;
    // Whether the library of that source is turned off.
    bool isOff(const QString& tag, const ks::Library& library) const;
    // The raw library ids of the source to ask for in the scope: none for all of them.
    ks::LibraryFilter filterFor(const QString& tag, const ks::MusicBackend& source, const ks::LibraryFilter& scope) const;
    static bool inScope(const ks::Library& library, const ks::LibraryFilter& scope);
    // Tells the app state that the server of the tag is unreachable, when it is connected.
    void unreachable(const QString& tag);
    bool isOpenedItem(const QString& id) const { return tagOf(id) == openedTag; }
    bool isFolderItem(const QString& id) const { return tagOf(id) == folderTag; }

    // What the app state writes after each setSources.
    void setLibraryNames(QHash<QString, QString> namesByTaggedId) { libraryNames_ = std::move(namesByTaggedId); }
    void setOffLibraries(QSet<QString> taggedIds) { offLibraries_ = std::move(taggedIds); }
    // Saved servers that are not connected: tag to their label, else their own name.
    void setOfflineNames(nlohmann::ordered_map<QString, QString> namesByTag) { offlineNames_ = std::move(namesByTag); }
    void setSignedOutTags(QSet<QString> tags) { signedOutTags_ = std::move(tags); }
    // The name of a saved server that is not connected, or none when the tag is not one.
    std::optional<QString> offlineNameOf(const QString& tag) const {
        const auto found = offlineNames_.find(tag);
        return found == offlineNames_.end() ? std::nullopt : std::optional<QString>(found->second);
    }
    bool needsSignIn(const QString& tag) const { return signedOutTags_.contains(tag); }
    // The key under which the playlists store keeps its order for this library; not read here.
    void setFilterKey(std::optional<QString> key) { filterKey_ = std::move(key); }
    std::optional<QString> filterKey() const { return filterKey_; }
    // The user's name for a tagged library id, or empty text.
    QString libraryNameOf(const QString& taggedId) const { return libraryNames_.value(taggedId); }
    // The user's artist splits; every item and list handed out after this shows them.
    void setSplits(ArtistSplitMap splits) {
        splits_ = std::move(splits);
        raiseArtistsVersion();
    }
    const ArtistSplitMap& splits() const { return splits_; }

    // The callbacks the app state sets once.
    void setOnUnreachable(std::function<void(ks::MusicBackend*)> onUnreachable) { onUnreachable_ = std::move(onUnreachable); }
    void setOnFileTagsChanged(std::function<void()> onFileTagsChanged) { onFileTagsChanged_ = std::move(onFileTagsChanged); }
    // Raised whenever the artists change (an index built anew, an artist moved, new splits), so
    // that lists of artists read before can be told from fresh ones.
    qint64 artistsVersion() const { return artistsVersion_; }
    void raiseArtistsVersion() { ++artistsVersion_; }
    // Called by the artists index when a source's index changed.
    std::function<void()> onArtistsIndexChanged;
    // Called when an artist took another id or a new name: (old id, new id, new name, whether the
    // new id is that of an artist that existed before). The ids are equal when only kept values
    // changed.
    std::function<void(const QString&, const QString&, const QString&, bool)> onArtistMoved;

    // The stores and parts built beside the combined library (combined_ports.h, combined_parts.h).
    // The ports belong to the app state and must outlive their use here; the parts belong to the
    // combined library.
    void setKeptTags(KeptTagsPort* keptTags) { keptTags_ = keptTags; }
    KeptTagsPort* keptTags() const { return keptTags_; }
    void setArtistPhotos(ArtistPhotosPort* photos) { photos_ = photos; }
    ArtistPhotosPort* artistPhotos() const { return photos_; }
    void setArtistsIndex(ArtistsIndexPort* index) { index_ = index; }
    ArtistsIndexPort* artistsIndex() const { return index_; }
    // Completes when every server source whose libraries are in the selection has its artists
    // index loaded, building it when it has none yet; at once without artists indexes.
    QCoro::Task<void> firstArtistsPass(ks::LibraryFilter selection);
    void setFileTagReading(FileTagReadingPort* reading) { reading_ = reading; }
    FileTagReadingPort* fileTagReading() const { return reading_; }
    void setItemRewrite(std::unique_ptr<ItemRewrite> rewrite) { rewrite_ = std::move(rewrite); }
    void setKeptGenres(std::unique_ptr<KeptGenres> keptGenres) { keptGenres_ = std::move(keptGenres); }
    void setArtistsPart(std::unique_ptr<CombinedArtists> artists) { artists_ = std::move(artists); }
    void setSearchPart(std::unique_ptr<CombinedSearch> search) { search_ = std::move(search); }
    void setEditsPart(std::unique_ptr<CombinedEdits> edits) { edits_ = std::move(edits); }

    // Whether a kept-tags store is set and holds any value.
    bool keeping() const { return keptTags_ && keptTags_->holdsAny(); }

    // Forgetting what was worked out from the kept tags. forgetKept empties the memo of kept lists
    // (keptListsForgotten); with `all` it also forgets the snapshots and asks for an index check
    // in 5 s. The app state calls it with true when the library changed as a whole.
    void forgetKept(bool all);
    // Moves the snapshot generation on (a refresh still running stores nothing) and tells the
    // kept parts to clear their snapshots, hidden-artists memo and dirty marks.
    void forgetSnapshots();
    quint64 snapshotGeneration() const { return snapshotGeneration_; }
    // Moves on whenever the sources or the file-tag sources change.
    quint64 sourcesGeneration() const { return sourcesGeneration_; }
    // A server took changes of artist fields: its index is checked again in 5 s.
    void serverChanged(ks::MusicBackend& source);

    // Merged lists.
    // Asks every source in scope at once with its own library filter and answers the (tag, answer)
    // pairs of those that answered, in source order. Sources whose filter is empty are asked only
    // with `everySource`. A failing source is left out and told to `onFailure`; a network failure
    // also tells the app state. When every asked source failed, fails with the first failure (a
    // network failure as SourceUnreachable). When nobody was asked and the scope names a saved
    // server that is not connected, fails with SourceUnreachable for it.
    template <typename Ask>
    auto each(ks::LibraryFilter scope, Ask ask, bool everySource = false, OnFailure onFailure = {})
        -> QCoro::Task<Answers<typename std::invoke_result_t<Ask&, ks::MusicBackend&, ks::LibraryFilter>::value_type>>;
    // A source's item as handed out: its file tags laid over it, then the rewrite.
    ks::Track trackOf(const ks::Track& track, const QString& tag) const;
    ks::Album albumOf(const ks::Album& album, const QString& tag) const;
    // A handed-out track back in its source's terms: every id raw, the values as the user sees them.
    ks::Track untagged(const ks::Track& track) const;
    // A track handed out earlier with its file tags and kept values laid over it again (the play
    // queue reads its entries this way after an edit); unchanged while nothing is kept, for the
    // opened files and for tags no connected source answers to.
    ks::Track keptOver(const ks::Track& track) const;

    // File-tag layers.
    // The tags of the sources whose files' tags are laid over their items; `byPerson` when the
    // user switched a server's reading.
    void setFileTagSources(const QStringList& tags, bool byPerson);
    QStringList fileTagSources() const { return fileTagSources_; }
    // Drops the cached file-tag layers of every source; they are taken from the reading again on use.
    void forgetLayers() { layers_.clear(); }
    // Tells the app state that file tags changed.
    void fileTagsChanged() const {
        if (onFileTagsChanged_) onFileTagsChanged_();
    }
    // The source's layer when loaded, else none (and a load is made sure of); never waits.
    std::shared_ptr<const FileTagOverlay> layerOf(const QString& tag) const;
    // Completes when the layers of all file-tag sources are loaded.
    QCoro::Task<void> layersReady();

    // Identity and capabilities.
    QString sourceId() const override;
    QString displayName() const override;
    QList<ks::Library> libraries() const override;
    bool isLocalConnection() const override;
    // The codecs any server can transcode to, each once, in order of first appearance.
    QList<ks::StreamCodec> transcodeCodecs() const override;
    bool listsComposers() const override;
    bool writesTags() const override;
    bool canMergeAlbums() const override;
    bool canFixMatch() const override;
    bool canSetBackground() const override;
    bool canRemoveBackground() const override;
    bool supportsPlaylistCovers() const override;
    bool canSetArtwork(ks::ItemKind kind) const override;
    bool canRemoveArtwork(ks::ItemKind kind) const override;
    // The fields any source can edit for the kind.
    ks::MetadataFieldSet editableFields(ks::ItemKind kind) const override;
    // The fields the user may edit for the item: with a kept-tags store, every field of the kind
    // that can be kept; else what its source takes.
    ks::MetadataFieldSet editableFieldsFor(const QString& id, ks::ItemKind kind) const;
    // The fields the item's own source stores.
    ks::MetadataFieldSet sourceTakes(const QString& id, ks::ItemKind kind) const;
    // The fields that hold values kept for the item (and, for a track, for its album).
    ks::MetadataFieldSet keptFields(const QString& id, ks::ItemKind kind,
                                    const std::optional<QString>& albumId = std::nullopt) const;
    // Every mood kept on any track, each once (compared lower-cased, the first spelling stays).
    QStringList keptMoods() const;
    // Drops the kept values of the fields for the items, so that their sources' own show again.
    QCoro::Task<void> useSource(ks::ItemKind kind, QStringList ids, QList<ks::MetadataField> fields);
    // Whether the picture of the item is kept on this computer rather than by its source.
    bool keepsPicture(const QString& id, ks::ItemKind kind) const;

    // Reading.
    QCoro::Task<QList<ks::Track>> tracks(ks::LibraryFilter libraryIds) override;
    QCoro::Task<QList<ks::Track>> tracksById(QStringList ids) override;
    QCoro::Task<QList<ks::Track>> tracksForAlbum(QString albumId) override;
    QCoro::Task<QList<ks::Track>> tracksForArtist(QString artistId) override;
    QCoro::Task<QSet<QString>> tracksGone(QStringList ids) override;
    QCoro::Task<qint64> trackTotal(ks::LibraryFilter libraryIds = std::nullopt) override;
    QCoro::Task<QList<ks::Album>> albums(ks::LibraryFilter libraryIds) override;
    QCoro::Task<std::optional<ks::Album>> album(QString albumId) override;
    QCoro::Task<QList<ks::Album>> albumsForArtist(QString artistId) override;
    QCoro::Task<QList<ks::Album>> albumsForGenre(QString genre, ks::LibraryFilter libraryIds) override;
    QCoro::Task<QList<ks::Album>> appearsOn(QString artistId) override;
    QCoro::Task<ks::CreditedAlbums> creditedOn(QString artistId) override;
    QCoro::Task<QList<ks::Artist>> artists(ks::LibraryFilter libraryIds) override;
    QCoro::Task<std::optional<ks::Artist>> artistNamed(QString name, ks::Library library) override;
    QCoro::Task<QList<ks::Artist>> composers(ks::LibraryFilter libraryIds) override;
    QCoro::Task<QList<ks::Genre>> genres(ks::LibraryFilter libraryIds = std::nullopt) override;
    QCoro::Task<ks::SearchResults> search(QString query, int limit, ks::LibraryFilter libraryIds = std::nullopt) override;
    QCoro::Task<QList<ks::Album>> recentlyAdded(int limit = 20, ks::LibraryFilter libraryIds = std::nullopt) override;
    QCoro::Task<QList<ks::Album>> recentlyPlayed(ks::LibraryFilter libraryIds, int limit = 20) override;
    QCoro::Task<QList<ks::Track>> randomTracks(ks::LibraryFilter libraryIds, int count) override;
    QCoro::Task<QList<ks::Track>> radioTracks(ks::RadioSeed seed, ks::LibraryFilter libraryIds, int count = radioAsk) override;
    QCoro::Task<QList<ks::Track>> favoriteTracks(ks::LibraryFilter libraryIds) override;
    QCoro::Task<QList<ks::Album>> favoriteAlbums(ks::LibraryFilter libraryIds) override;
    QCoro::Task<QList<ks::Artist>> favoriteArtists(ks::LibraryFilter libraryIds) override;
    QCoro::Task<std::optional<ks::Lyrics>> lyrics(ks::Track track) override;

    // Playlists.
    QCoro::Task<QList<ks::Playlist>> playlists() override;
    // The tags of the sources that can hold a new playlist: the servers, then "f".
    QStringList playlistHomes() const;
    QCoro::Task<QList<ks::PlaylistItem>> playlistItems(QString playlistId) override;
    QCoro::Task<ks::Playlist> createPlaylist(QString name, QStringList trackIds) override;
    // A new playlist in the one source of the tracks, or, without tracks, in `home` when given,
    // else the first server, else the local folders.
    QCoro::Task<ks::Playlist> createPlaylist(QString name, QStringList trackIds, std::optional<QString> home);
    QCoro::Task<void> renamePlaylist(QString playlistId, QString name,
                                     std::optional<QString> summary = std::nullopt) override;
    QCoro::Task<void> deletePlaylist(QString playlistId) override;
    // Fails with MixedSourcesException unless every track comes from the playlist's source.
    QCoro::Task<void> addToPlaylist(QString playlistId, QStringList trackIds) override;
    // The track ids, in order, that can go into the playlist: those of its source.
    QStringList addableTo(const QString& playlistId, const QStringList& trackIds) const;
    QCoro::Task<void> removeFromPlaylist(QString playlistId, QString itemId) override;
    QCoro::Task<void> movePlaylistItem(QString playlistId, QString itemId, std::optional<QString> afterItemId) override;
    QCoro::Task<void> setPlaylistCover(QString playlistId, QByteArray picture) override;

    // Changes.
    QCoro::Task<double> setRating(QString itemId, double rating) override;
    QCoro::Task<void> updateMetadata(ks::MetadataEdit edit) override;
    QCoro::Task<void> updateArtwork(ks::ArtworkEdit edit) override;
    QCoro::Task<void> updateBackground(ks::ArtworkEdit edit) override;
    QCoro::Task<std::optional<QString>> findBackground(QString artistId) override;
    QCoro::Task<ks::AlbumMerge> mergeAlbums(QString keptAlbumId, QStringList otherAlbumIds) override;
    QCoro::Task<QList<ks::AlbumMatch>> albumMatches(QString albumId, std::optional<QString> title,
                                                    std::optional<QString> artist) override;
    QCoro::Task<bool> fixAlbumMatch(QString albumId, ks::AlbumMatch match) override;

    // Playback.
    QUrl streamUri(const ks::Track& track, ks::StreamQuality quality = ks::StreamQuality::original,
                   std::optional<ks::StreamCodec> codec = std::nullopt) const override;
    std::optional<ks::StreamCodec> transcodeFor(const ks::Track& track, std::optional<ks::StreamCodec> preferred,
                                                ks::StreamQuality quality) const override;
    std::optional<QUrl> imageUri(const QString& pictureKey, int sizePx) const override;
    std::optional<QUrl> backgroundUri(const QString& backgroundKey, int widthPx) const override;
    QCoro::Task<void> reportPlayback(ks::Track track, ks::PlaybackState state, ks::Duration position) override;
    QCoro::Task<std::optional<ks::RemotePlace>> bookPlace(QList<ks::Track> bookTracks) override;
    QCoro::Task<void> keepBookPlace(QList<ks::Track> bookTracks, qint64 index, ks::Duration position) override;

    // The shuffle of randomTracks draws from this engine; tests seed it.
    void seedShuffle(std::mt19937::result_type seed) { shuffle_.seed(seed); }

Q_SIGNALS:
    // The memo of kept lists must be emptied.
    void keptListsForgotten();
    // The kept snapshots, the hidden-artists memo and the dirty marks must be cleared.
    void snapshotsForgotten();
    // Items of a source were changed there: views of kept items read them again.
    void itemsMarkedDirty(const QString& tag, ks::ItemKind kind, const QStringList& rawIds);

private:
    // The raw ids of each connected source among the tagged ids, sources in the order they first
    // appear; ids of unknown or gone sources are left out.
    struct IdsBySource {
        QStringList tags;
        QHash<QString, QStringList> rawIds;
    };
    IdsBySource groupedBySource(const QStringList& ids) const;

    // The end of the one load of all file-tag layers, shared by everyone who waits for it.
    struct LayersLoad {
        bool done = false;
        std::vector<std::coroutine_handle<>> waiting;
    };
    struct FanOut {
        std::exception_ptr firstFailure;
        std::weak_ptr<const void> library; // expires when the library goes
    };

    template <typename Answer, typename Ask>
    QCoro::Task<std::optional<Answer>> askOne(Ask& ask, ks::MusicBackend* source, ks::LibraryFilter filter,
                                              std::shared_ptr<FanOut> fanOut, OnFailure onFailure);
    void failUnlessAnswered(const std::shared_ptr<FanOut>& fanOut, bool anyAnswered) const;
    // How a read ends that waited while the library went.
    static ks::GoneError gone();
    // SourceUnreachable for the first saved server of the scope that is not connected.
    void failForOfflineScope(const ks::LibraryFilter& scope) const;
    void startLayersLoad() const;
    QCoro::Task<void> loadLayers(std::shared_ptr<LayersLoad> load);
    static QCoro::Task<void> waitFor(std::shared_ptr<LayersLoad> load);
    // Every answer's items as shown, in answer order, then stably sorted by their text key: all in
    // time slices, the answers' own lists and the unsorted copy released in slices too.
    template <typename T, typename Shown, typename KeyOf>
    QCoro::Task<QList<T>> mergedInSlices(Answers<QList<T>> answers, Shown shown, KeyOf keyOf);
    QList<ks::Track> tracksInOnLibraries(const QString& tag, const QList<ks::Track>& tracks) const;
    QCoro::Task<QList<ks::Track>> radioOfTracks(ks::RadioSeed seed, ks::LibraryFilter scope);
    QString homeFor(const QStringList& trackIds, const std::optional<QString>& home) const;
    ks::MusicBackend& ownerOrSelf(const QString& id);

    const ks::Clock& clock_;
    nlohmann::ordered_map<QString, ks::MusicBackend*> servers_;
    ks::MusicBackend* local_ = nullptr;
    ks::MusicBackend* const opened_;
    QHash<QString, QString> libraryNames_;
    QSet<QString> offLibraries_;
    nlohmann::ordered_map<QString, QString> offlineNames_;
    QSet<QString> signedOutTags_;
    std::optional<QString> filterKey_;
    ArtistSplitMap splits_;
    qint64 artistsVersion_ = 0;
    std::function<void(ks::MusicBackend*)> onUnreachable_;
    std::function<void()> onFileTagsChanged_;

    KeptTagsPort* keptTags_ = nullptr;
    ArtistPhotosPort* photos_ = nullptr;
    ArtistsIndexPort* index_ = nullptr;
    FileTagReadingPort* reading_ = nullptr;
    std::unique_ptr<ItemRewrite> rewrite_;
    std::unique_ptr<KeptGenres> keptGenres_;
    std::unique_ptr<CombinedArtists> artists_;
    std::unique_ptr<CombinedSearch> search_;
    std::unique_ptr<CombinedEdits> edits_;

    QStringList fileTagSources_;
    mutable QHash<QString, std::shared_ptr<const FileTagOverlay>> layers_;
    mutable std::shared_ptr<RecentTags> recentTags_;
    mutable IdMapper recentTagger_;
    mutable std::shared_ptr<LayersLoad> layersLoad_;
    mutable bool layersPending_ = false;
    bool someLayerHasRows_ = false;
    quint64 sourcesGeneration_ = 0;
    quint64 snapshotGeneration_ = 0;
    std::mt19937 shuffle_{std::random_device{}()};
    // Expires when the library goes: a read that waited in it then ends with a GoneError.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// Asks one source inside the fan-out; a source that throws before handing back its task fails
// like one whose task fails.
template <typename Answer, typename Ask>
QCoro::Task<std::optional<Answer>> CombinedBackend::askOne(Ask& ask, ks::MusicBackend* source, ks::LibraryFilter filter,
                                                           std::shared_ptr<FanOut> fanOut, OnFailure onFailure) {
    std::exception_ptr failure;
    try {
        QCoro::Task<Answer> asked = ask(*source, std::move(filter));
        co_return co_await asked;
    } catch (...) {
        failure = std::current_exception();
    }
    // The library went while the source answered: nothing of it, nor of the source, is touched.
    if (fanOut->library.expired()) co_return std::nullopt;
    const bool unreachable = isUnreachableFailure(failure);
    if (!fanOut->firstFailure)
        fanOut->firstFailure =
            unreachable ? std::make_exception_ptr(SourceUnreachable(source->displayName(), false)) : failure;
    if (onFailure) onFailure(failure);
    if (unreachable && onUnreachable_) onUnreachable_(source);
    co_return std::nullopt;
}

template <typename Ask>
auto CombinedBackend::each(ks::LibraryFilter scope, Ask ask, bool everySource, OnFailure onFailure)
    -> QCoro::Task<Answers<typename std::invoke_result_t<Ask&, ks::MusicBackend&, ks::LibraryFilter>::value_type>> {
    using Answer = typename std::invoke_result_t<Ask&, ks::MusicBackend&, ks::LibraryFilter>::value_type;
    const std::weak_ptr<const void> life = life_;
    if (!fileTagSources_.isEmpty() && reading_) {
        co_await layersReady();
        if (life.expired()) throw gone();
    }
    auto fanOut = std::make_shared<FanOut>();
    fanOut->library = life;
    QStringList tags;
    std::vector<QCoro::Task<std::optional<Answer>>> asked;
    for (const TaggedSource& entry : sources()) {
        ks::LibraryFilter filter = filterFor(entry.tag, *entry.source, scope);
        if (filter && filter->isEmpty() && !everySource) continue;
        tags.append(entry.tag);
        asked.push_back(askOne<Answer>(ask, entry.source, std::move(filter), fanOut, onFailure));
    }
    if (asked.empty()) {
        failForOfflineScope(scope);
        co_return Answers<Answer>{};
    }
    Answers<Answer> answers;
    for (std::size_t i = 0; i < asked.size(); ++i) {
        std::optional<Answer> answer = co_await asked[i];
        if (life.expired()) throw gone();
        if (answer) answers.append({tags[qsizetype(i)], std::move(*answer)});
    }
    failUnlessAnswered(fanOut, !answers.isEmpty());
    co_return answers;
}

namespace detail {

// Empties the list a few hundred items at a time, giving way when the slicer is due: freeing many
// records at once would hold the thread. A list shared with someone else is only let go.
template <typename T>
QCoro::Task<void> releaseInSlices(QList<T>& list, ks::Slicer& slicer) {
    if (!list.isDetached()) {
        list = QList<T>();
        co_return;
    }
    constexpr qsizetype chunk = 256;
    while (!list.isEmpty()) {
        list.resize(std::max<qsizetype>(0, list.size() - chunk));
        if (slicer.isDue()) co_await slicer.pause();
    }
    list = QList<T>();
}

// Makes room in the list for `capacity` items, moving them into the new room a slice at a time
// (copying them when the list is shared): growing a long list in one go would hold the thread.
// Afterwards the list is not shared. Nothing else may touch it until this is done.
template <typename T>
QCoro::Task<void> reserveInSlices(QList<T>& list, qsizetype capacity, ks::Slicer& slicer) {
    if (list.isDetached() && list.capacity() >= capacity) co_return;
    QList<T> grown;
    grown.reserve(std::max(capacity, list.size()));
    if (list.isDetached()) {
        for (T& item : list) {
            grown.append(std::move(item));
            if (slicer.isDue()) co_await slicer.pause();
        }
    } else {
        for (const T& item : std::as_const(list)) {
            grown.append(item);
            if (slicer.isDue()) co_await slicer.pause();
        }
    }
    co_await releaseInSlices(list, slicer);
    list = std::move(grown);
}

} // namespace detail

template <typename T, typename Shown, typename KeyOf>
QCoro::Task<QList<T>> CombinedBackend::mergedInSlices(Answers<QList<T>> answers, Shown shown, KeyOf keyOf) {
    ks::Slicer slicer(clock_, life_);
    qsizetype total = 0;
    for (const auto& answer : answers) total += answer.second.size();
    QList<T> all;
    all.reserve(total);
    for (auto& [tag, items] : answers) {
        for (const T& item : std::as_const(items)) {
            all.append(shown(item, tag));
            if (slicer.isDue()) co_await slicer.pause();
        }
        co_await detail::releaseInSlices(items, slicer);
    }
    QList<qint32> indices(all.size());
    std::iota(indices.begin(), indices.end(), 0);
    // Named, not passed as a temporary: see ks::sortedInSlices.
    const auto keyOfIndex = [&all, &keyOf](qint32 index) { return keyOf(all[index]); };
    const QList<qint32> order = co_await ks::sortedInSlices(std::move(indices), keyOfIndex, clock_);
    co_await ks::detail::placeInSlices(all, order.constData(), slicer);
    co_return all;
}

// The source that owns the id, or the combined library itself when none does.
ks::MusicBackend& ownerFor(CombinedBackend& combined, const QString& id);
// The distinct owners of the ids in order of first appearance, the combined library standing in
// for ids that no source owns.
QList<ks::MusicBackend*> ownersFor(CombinedBackend& combined, const QStringList& ids);
// The ids whose own source stores at least one of the fields.
QStringList savedOnSource(const CombinedBackend& combined, ks::ItemKind kind, const QStringList& ids,
                          const ks::MetadataFieldSet& fields);
// Whether a picture of that kind can be set (removed) for the item: by its source, or else kept
// on this computer.
bool canSetArtworkOf(const CombinedBackend& combined, const QString& id, ks::ItemKind kind);
bool canRemoveArtworkOf(const CombinedBackend& combined, const QString& id, ks::ItemKind kind);

} // namespace app
