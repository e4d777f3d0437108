/*
 * Loads one home page row of albums and reads its state back from the shared HomeMemory, where the
 * row's entry lies under its title. ensure() claims the entry for a key and starts run(), which
 * writes the answer into the memory; rowDone() then leads back to changed() through the rowChanged
 * signal. The getters hold no result of their own, so they have to check that the entry still
 * belongs to this row's key.
 */
#include "app/ui/library/listings/album_row.h"

#include "app/ui/fx/models/record_maps.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"

namespace app {

AlbumRow::AlbumRow(HomeMemory& memory, QString title, QString emptyText, QObject* parent)
    : QObject(parent), memory_(memory), title_(std::move(title)), emptyText_(std::move(emptyText)) {
    // The memory is shared between rows, so its signal names a title and other rows' news is
    // dropped.
    connect(&memory_, &HomeMemory::rowChanged, this, [this](const QString& title) {
        if (title == title_) Q_EMIT changed();
    });
}

const HomeRow* AlbumRow::row() const {
    const auto found = memory_.rows.constFind(title_);
    // An entry that was since claimed for another key counts as no entry, and the row reads as
    // loading.
    return found != memory_.rows.constEnd() && found->key == key_ ? &*found : nullptr;
}

void AlbumRow::ensure(const QString& key, Loader loader) {
    const bool same = key == key_;
    key_ = key;
    HomeRow& kept = memory_.rows[title_];
    // An entry that is running or done for this key is reused. A failed one is left alone when
    // this row asks again with the same key, but a newly made row, whose key_ is still empty,
    // tries it once more.
    if (kept.key == key && (kept.load != HomeRow::Load::failed || same)) {
        if (!same) Q_EMIT changed();
        return;
    }
    kept.key = key;
    kept.load = HomeRow::Load::running;
    kept.error.clear();
    // The number marks this load as the latest for the title, so a slower, earlier one can be told
    // apart when it answers.
    const quint64 mine = ++kept.run;
    Q_EMIT changed();
    ks::runDetached(AlbumRow::run(&memory_, title_, mine, std::move(loader)), QStringLiteral("home row failed: "));
}

// Static, with a guarded pointer to the memory, so the load may outlive the row that started it
// and still be kept for the next visit.
QCoro::Task<void> AlbumRow::run(QPointer<HomeMemory> memory, QString title, quint64 which, Loader loader) {
    QList<ks::Album> albums;
    std::exception_ptr failure;
    try {
        albums = co_await loader();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!memory) co_return;
    const auto found = memory->rows.find(title);
    // With run 1 still loading when a new key starts run 2, the answer of run 1 ends here and
    // cannot overwrite the newer entry.
    if (found == memory->rows.end() || found->run != which) co_return;
    if (failure) {
        found->load = HomeRow::Load::failed;
        found->error = ks::messageOf(failure);
    } else {
        found->load = HomeRow::Load::done;
        found->albumsKey = found->key;
        found->albums = std::move(albums);
    }
    memory->rowDone(title);
}

QList<ks::Album> AlbumRow::shownAlbums() const {
    const HomeRow* kept = row();
    if (!kept || !kept->albumsKey || *kept->albumsKey != key_ || kept->load == HomeRow::Load::failed) return {};
    return kept->albums;
}

QString AlbumRow::state() const {
    const HomeRow* kept = row();
    if (!kept) return QStringLiteral("loading");
    if (kept->load == HomeRow::Load::failed) return QStringLiteral("error");
    // albumsKey names the key the kept albums were loaded for. Going from key A to B and back to A
    // before B answers shows A's albums at once, although A is being loaded again.
    if (!kept->albumsKey || *kept->albumsKey != key_) return QStringLiteral("loading");
    return kept->albums.isEmpty() ? QStringLiteral("empty") : QStringLiteral("albums");
}

QVariantList AlbumRow::albums() const {
    QVariantList out;
    for (const ks::Album& album : shownAlbums()) out.append(albumMap(album));
    return out;
}

QString AlbumRow::errorText() const {
    const HomeRow* kept = row();
    return kept && kept->load == HomeRow::Load::failed ? kept->error : QString();
}

} // namespace app
