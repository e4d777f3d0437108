#pragma once

#include "app/playback/shuffle_order.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/radio_seed.h"
#include "ks_core/models/track.h"
#include "ks_core/music_backend.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace app {

// Artists of the library similar to the named one, most similar first, within the libraries
// (none: all). Start-up binds it to the online suggestions; without it radios go without.
using SimilarArtists = std::function<QCoro::Task<QList<ks::Artist>>(QString name, ks::LibraryFilter libraries)>;

// The track pool of one radio. It grows from the radio's seed and, as the radio goes on, from
// the tracks that play, and hands out only tracks it never handed out before. It reads through
// the library and never writes; every lookup runs quietly (a failed one adds nothing and leaves a
// debug line). It does not order for play: the player picks from what it returns.
//
// The caller keeps the mix alive until a `fresh` it started has completed. UI thread only.
class RadioMix {
public:
    // How many seeds may grow the pool before only random tracks fill it in.
    static constexpr int grownLimit = 40;
    // From this many tracks of the sources' own radio on, a seed is rich: similar artists and
    // genres add nothing to it.
    static constexpr int richRadio = 60;

    // Without a label the radio is named after the seed ("<title> radio"). The random generator
    // is the player's one generator.
    RadioMix(ks::RadioSeed seed, std::optional<QString> label, std::shared_ptr<ShuffleRandom> random,
             SimilarArtists similarArtists = {});

    const ks::RadioSeed& seed() const { return seed_; }
    const QString& label() const { return label_; }
    // Every track found so far, in order of discovery.
    const QList<ks::Track>& pool() const { return pool_; }
    // The first own track of an album or artist seed, named when the seed first grew the pool.
    const std::optional<ks::Track>& opener() const { return opener_; }
    // The keys ("album:f~42") of the seeds that added tracks.
    const QSet<QString>& grownSeeds() const { return grownSeeds_; }

    // The pool's tracks within the libraries that were never handed out, in pool order, after
    // `served` joined the handed-out ones. With fewer than `wanted`, the pool grows first from the
    // seed (once), then from `track` (the track that plays last), then from random tracks. The
    // result may be shorter or longer than `wanted`.
    QCoro::Task<QList<ks::Track>> fresh(ks::MusicBackend& backend, std::optional<ks::Track> track,
                                        ks::LibraryFilter libraries, QSet<QString> served, int wanted);
    // The tracks were put in the queue: they are never handed out again.
    void served(const QList<ks::Track>& tracks);

private:
    static QString keyOf(const ks::RadioSeed& seed);
    static QList<ks::Track> kept(QList<ks::Track> tracks, const ks::LibraryFilter& libraries);
    static QList<ks::Track> interleave(const QList<QList<ks::Track>>& lists);
    template <typename T>
    QList<T> sample(QList<T> items, qsizetype n);
    QList<ks::Track> loosely(QList<ks::Track> tracks);
    QList<ks::Track> freshIn(const ks::LibraryFilter& libraries) const;
    void add(const QList<ks::Track>& tracks, const ks::LibraryFilter& libraries);

    QCoro::Task<void> grow(ks::MusicBackend& backend, ks::RadioSeed seed, ks::LibraryFilter libraries, bool first);
    QCoro::Task<void> growFrom(ks::MusicBackend& backend, ks::RadioSeed seed, ks::LibraryFilter libraries, bool first);
    QCoro::Task<QList<ks::Track>> ownTracks(ks::MusicBackend& backend, ks::RadioSeed seed, ks::LibraryFilter libraries,
                                            bool first);
    QCoro::Task<QList<ks::Track>> similarTracks(ks::MusicBackend& backend, ks::RadioSeed seed,
                                                ks::LibraryFilter libraries);
    QCoro::Task<QList<ks::Track>> genreTracks(ks::MusicBackend& backend, ks::RadioSeed seed,
                                              ks::LibraryFilter libraries);
    QCoro::Task<QStringList> genresOf(ks::MusicBackend& backend, ks::RadioSeed seed);
    QCoro::Task<QList<ks::Track>> sampledTracks(QCoro::Task<QList<ks::Track>> lookup, ks::LibraryFilter libraries,
                                                qsizetype n);

    ks::RadioSeed seed_;
    QString label_;
    std::shared_ptr<ShuffleRandom> random_;
    SimilarArtists similarArtists_;
    QList<ks::Track> pool_;
    QSet<QString> poolIds_;
    QSet<QString> grownSeeds_;
    QSet<QString> servedIds_;
    std::optional<ks::Track> opener_;
};

// The library artists that the names stand for, matched by their folded names, in the names'
// order and each artist once; of two artists whose names fold alike the first counts.
QList<ks::Artist> artistsNamed(const QStringList& names, const QList<ks::Artist>& artists);

} // namespace app
