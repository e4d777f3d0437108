/*
 * Edits the genres of all albums of one artist in a dialog, as pending changes that are written
 * only on save. The constructor counts the genres the albums carry; toggle(), drop() and add()
 * then change just two collections, the keys to take off and the genres to add, and the chips,
 * suggestions and save state are all worked out from those. save() starts writeAll(), which gets
 * each album's new list from newGenres() and sends an edit where the set of keys differs. The
 * static show() checks that every album can be edited, owns the model while the dialog is open and
 * returns whether it saved.
 */
#include "app/ui/info/artist_genres.h"

#include "app/core/combined/combined_backend.h"
#include "app/core/combined/combined_ids.h"
#include "app/ui/fx/controls/tag_field_rules.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/genre_graph.h"

#include <QHash>
#include <QPointer>
#include <QQmlEngine>

#include <algorithm>
#include <map>

namespace app {

using ks::GenreGraph;
using ks::ItemKind;
using ks::MetadataField;

ArtistGenresModel::ArtistGenresModel(Services services, QString artist, QList<ks::Album> albums, QStringList known,
                                     QObject* parent)
    : QObject(parent), services_(std::move(services)), artist_(std::move(artist)), albums_(std::move(albums)),
      known_(std::move(known)) {
    // For each key: the albums that carry it, and how many carry each spelling.
    struct Tally {
        int albums = 0;
        std::vector<std::pair<QString, int>> spellings;
    };
    // A vector searched by key rather than a hash, so that genres stay in the order they are first
    // met; the stable sort at the end relies on that order for ties.
    std::vector<std::pair<QString, Tally>> tallies;
    for (const ks::Album& album : albums_) {
        QSet<QString> seenKeys;
        QSet<QString> seenNames;
        for (const QString& genre : album.genres) {
            const QString name = genre.trimmed();
            const QString key = GenreGraph::genreKey(name);
            if (key.isEmpty() || seenNames.contains(name)) continue;
            seenNames.insert(name);
            auto tally = std::find_if(tallies.begin(), tallies.end(), [&key](const auto& t) { return t.first == key; });
            if (tally == tallies.end()) {
                tallies.emplace_back(key, Tally{});
                tally = std::prev(tallies.end());
            }
            // An album counts once per key, however many spellings it has. If "Hip Hop" and
            // "Hip-Hop" share a key, an album with both and an album with only "Hip-Hop" give
            // albums = 2, with spelling counts 1 and 2, so the name shown is "Hip-Hop".
            if (!seenKeys.contains(key)) ++tally->second.albums;
            seenKeys.insert(key);
            auto spelling = std::find_if(tally->second.spellings.begin(), tally->second.spellings.end(),
                                         [&name](const auto& s) { return s.first == name; });
            if (spelling == tally->second.spellings.end()) tally->second.spellings.emplace_back(name, 1);
            else ++spelling->second;
        }
    }
    for (const auto& [key, tally] : tallies) {
        // The first spelling met wins a tie.
        const auto most = std::max_element(tally.spellings.begin(), tally.spellings.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        // A tally is created only when a spelling is about to go into it, so there is always an
        // element for most to point at.
        present_.push_back({key, most->first, tally.albums});
    }
    std::stable_sort(present_.begin(), present_.end(), [](const Present& a, const Present& b) { return a.albums > b.albums; });
}

// writeAll() holds its own reference to this flag, so the flag can still be read when the model is
// gone.
ArtistGenresModel::~ArtistGenresModel() { *alive_ = false; }

QString ArtistGenresModel::dialogFile() { return QStringLiteral("qrc:/Kestrand/ui/info/ArtistGenresDialog.qml"); }

QCoro::Task<bool> ArtistGenresModel::show(Services services, std::function<QCoro::Task<QVariant>(QString, QVariantMap)> show,
                                          QList<ks::Album> albums, QString artist, QStringList known) {
    CombinedBackend* combined = services.library ? services.library() : nullptr;
    if (!combined || !show || albums.isEmpty()) co_return false;
    QStringList refusing;
    for (const ks::Album& album : albums) {
        // All albums are checked before anything opens, and each refusing source is named once.
        // One refusing album is enough to keep the dialog closed, since a change is meant for
        // every album.
        if (combined->editableFieldsFor(album.id, ItemKind::album).contains(MetadataField::genres)) continue;
        const ks::MusicBackend* owner = combined->ownerOf(album.id);
        const QString name = owner ? owner->displayName() : combined->displayName();
        if (!refusing.contains(name)) refusing.append(name);
    }
    if (!refusing.isEmpty()) {
        const QVariantMap alert{
            {QStringLiteral("title"), QStringLiteral("Editing not available")},
            {QStringLiteral("text"), QStringLiteral("%1 cannot change genres through its API. Edit the tags in the files and rescan.")
                                         .arg(refusing.join(QStringLiteral(" and ")))}};
        QCoro::Task<QVariant> telling = show(QStringLiteral("qrc:/Kestrand/ui/info/EditingNotAvailable.qml"), alert);
        co_await std::move(telling);
        co_return false;
    }
    auto* model = new ArtistGenresModel(std::move(services), std::move(artist), std::move(albums), std::move(known));
    // The model has no parent, so its ownership is fixed to C++: the QML engine's garbage
    // collector must not delete it while the dialog is open. The deleteLater() below ends its
    // life.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    const QPointer<ArtistGenresModel> shown = model;
    const QVariantMap properties{{QStringLiteral("model"), QVariant::fromValue<QObject*>(model)}};
    QCoro::Task<QVariant> showing = show(dialogFile(), properties);
    co_await std::move(showing);
    // The pointer is tested because the model may have been destroyed during the wait; that counts
    // as not saved.
    const bool saved = shown && shown->saved();
    if (shown) shown->deleteLater();
    co_return saved;
}

QString ArtistGenresModel::title() const { return QStringLiteral("Genres for ") + artist_; }

QString ArtistGenresModel::scope() const {
    const QString scope = albums_.size() == 1 ? QStringLiteral("their album")
                                              : QStringLiteral("all %1 of their albums").arg(albums_.size());
    return QStringLiteral("Changes apply to %1. Each album keeps its other genres.").arg(scope);
}

// The pointer leads into present_, which is filled in the constructor and not changed afterwards,
// so it stays valid as long as the model.
const ArtistGenresModel::Present* ArtistGenresModel::presentFor(const QString& key) const {
    const auto found = std::find_if(present_.begin(), present_.end(), [&key](const Present& p) { return p.key == key; });
    return found == present_.end() ? nullptr : &*found;
}

QVariantList ArtistGenresModel::presentChips() const {
    const qsizetype n = albums_.size();
    QVariantList chips;
    for (const Present& genre : present_) {
        const bool kept = !takeOff_.contains(genre.key);
        const bool adding = std::any_of(toAdd_.begin(), toAdd_.end(), [&genre](const auto& a) { return a.first == genre.key; });
        QString count;
        // Shows the reach after a save: a genre on 2 of 5 albums reads "2/5", and "5/5" once it is
        // also to be added. With a single album the count would say nothing, so it stays empty.
        if (n > 1) count = QStringLiteral("%1/%2").arg(adding ? n : genre.albums).arg(n);
        chips.append(QVariantMap{{QStringLiteral("key"), genre.key},
                                 {QStringLiteral("name"), genre.name},
                                 {QStringLiteral("kept"), kept},
                                 {QStringLiteral("count"), count},
                                 {QStringLiteral("icon"), kept ? QStringLiteral("x") : QStringLiteral("undo")},
                                 {QStringLiteral("tip"), kept ? QStringLiteral("Take off every album") : QStringLiteral("Keep")}});
    }
    return chips;
}

QVariantList ArtistGenresModel::addedChips() const {
    QVariantList chips;
    // toAdd_ also holds present genres that are to spread to the remaining albums; those already
    // have a chip in presentChips() and would otherwise appear twice.
    for (const auto& [key, name] : toAdd_)
        if (!presentFor(key)) chips.append(QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("name"), name}});
    return chips;
}

QSet<QString> ArtistGenresModel::taken() const {
    QSet<QString> keys;
    for (const auto& [key, name] : toAdd_) keys.insert(key);
    // A genre on only some albums is not taken, so suggestions() still offers it and picking it
    // spreads it to the rest. One marked to be taken off is offered again too.
    for (const Present& genre : present_)
        if (genre.albums >= albums_.size() && !takeOff_.contains(genre.key)) keys.insert(genre.key);
    return keys;
}

QStringList ArtistGenresModel::suggestions() const {
    const QSet<QString> leftOut = taken();
    QStringList offered;
    for (const QString& name : known_)
        if (!leftOut.contains(tagKey(name))) offered.append(name);
    return offered;
}

void ArtistGenresModel::toggle(const QString& key) {
    if (saving_ || !presentFor(key)) return;
    if (takeOff_.contains(key)) {
        takeOff_.remove(key);
    } else {
        // A key is never both taken off and added. Taking off cancels a pending add, and toggling
        // back does not restore it: a genre that went from "2/5" to "5/5" returns as "2/5".
        takeOff_.insert(key);
        std::erase_if(toAdd_, [&key](const auto& a) { return a.first == key; });
    }
    Q_EMIT changed();
}

void ArtistGenresModel::drop(const QString& key) {
    if (saving_) return;
    std::erase_if(toAdd_, [&key](const auto& a) { return a.first == key; });
    Q_EMIT changed();
}

// Typing a genre that the albums already carry first cancels its removal. If it is on every album
// that is all; if on 2 of 5, it is queued under the spelling already in use rather than the typed
// one. An unknown genre is queued as typed. Repeating a queued genre adds nothing but still
// returns true.
bool ArtistGenresModel::add(const QString& text) {
    if (saving_) return false;
    const QString name = text.trimmed();
    const QString key = GenreGraph::genreKey(name);
    if (key.isEmpty()) return false;
    const bool adding = std::any_of(toAdd_.begin(), toAdd_.end(), [&key](const auto& a) { return a.first == key; });
    if (const Present* genre = presentFor(key)) {
        takeOff_.remove(key);
        if (genre->albums < albums_.size() && !adding) toAdd_.emplace_back(key, genre->name);
    } else if (!adding) {
        toAdd_.emplace_back(key, name);
    }
    error_.clear();
    Q_EMIT changed();
    return true;
}

// Keeps the album's own order and spellings, drops keys marked for removal and later repeats of a
// key, then appends the additions it lacks. An album with Rock and Jazz, with Jazz taken off and
// Soul added, gets Rock, Soul.
QStringList ArtistGenresModel::newGenres(const ks::Album& album) const {
    QStringList genres;
    QSet<QString> keys;
    for (const QString& genre : album.genres) {
        const QString key = GenreGraph::genreKey(genre);
        if (takeOff_.contains(key) || keys.contains(key)) continue;
        keys.insert(key);
        genres.append(genre);
    }
    for (const auto& [key, name] : toAdd_) {
        if (keys.contains(key)) continue;
        keys.insert(key);
        genres.append(name);
    }
    return genres;
}

// A QCoro task runs at once up to its first wait, so saving_ is already set when this returns, and
// a second call fails canSave().
void ArtistGenresModel::save() {
    if (!canSave()) return;
    ks::runDetached(writeAll(), QStringLiteral("genres not saved: "));
}

QCoro::Task<void> ArtistGenresModel::writeAll() {
    const std::shared_ptr<bool> alive = alive_;
    saving_ = true;
    error_.clear();
    Q_EMIT changed();
    CombinedBackend* combined = services_.library ? services_.library() : nullptr;
    const QPointer<CombinedBackend> library = combined;
    QStringList written;
    std::optional<QString> failure;
    try {
        if (!combined) throw ks::Error(QStringLiteral("No library is open."));
        for (const ks::Album& album : albums_) {
            const QStringList genres = newGenres(album);
            QSet<QString> before;
            for (const QString& genre : album.genres)
                if (const QString key = GenreGraph::genreKey(genre); !key.isEmpty()) before.insert(key);
            QSet<QString> after;
            for (const QString& genre : genres) after.insert(GenreGraph::genreKey(genre));
            // Keys are compared, not texts: an album whose list would only lose a second spelling
            // of the same genre is not written.
            if (before == after) continue;
            // The library can close while an earlier album's write is awaited, so it is tested
            // before each further one.
            if (!library) throw ks::Error(QStringLiteral("The library closed."));
            ks::MetadataEdit edit{ItemKind::album, {album.id}, album.library.id, {{MetadataField::genres, genres}}, album.genres};
            QCoro::Task<void> writing = library->updateMetadata(std::move(edit));
            co_await std::move(writing);
            written.append(album.id);
        }
    } catch (...) {
        // The first failure ends the loop, so the albums after it are not tried.
        failure = ks::messageOf(std::current_exception());
    }
    // The albums written before a failure keep their genres: every view hears of them either way.
    if (library && services_.announce && !written.isEmpty()) {
        const QStringList told = savedOnSource(*library, ItemKind::album, written, {MetadataField::genres});
        services_.announce(QSet<QString>(told.begin(), told.end()));
    }
    // Once the destructor has cleared the flag, the closing state changes and signals are skipped.
    if (!*alive) co_return;
    saving_ = false;
    if (failure) {
        // The pending changes are kept, so canSave() holds again and the user can retry.
        error_ = QStringLiteral("Save failed: ") + *failure;
        Q_EMIT changed();
        co_return;
    }
    // Set before finished() is emitted, so that a handler which closes the dialog lets show() read
    // the right result.
    saved_ = true;
    Q_EMIT changed();
    Q_EMIT finished();
}

} // namespace app
