/*
 * Takes the merging of same-titled albums from the question to the result. run() finds the source
 * that owns the page album, stops with an alert if that source cannot merge, and otherwise asks
 * for confirmation with the texts from consequences() and lines(). Only a yes reaches
 * mergeAlbums(); the outcome goes back through the page callbacks, and report() turns what was
 * left undone into a short message. The class keeps no state of its own: run() takes its arguments
 * by value, so the coroutine still holds them after waiting for a dialog.
 */
#include "app/ui/info/album_merging.h"

#include "app/backends/plex/plex_backend.h"
#include "app/core/combined/combined_backend.h"
#include "ks_core/base/error.h"

namespace app {

QString AlbumMerging::confirmFile() { return QStringLiteral("qrc:/Kestrand/ui/info/MergeAlbumsDialog.qml"); }

QString AlbumMerging::unavailableFile() { return QStringLiteral("qrc:/Kestrand/ui/info/EditingNotAvailable.qml"); }

// Plex is tested first because its text names Plex's own apps; then comes a source that writes
// tags, and last every other source. The values go into one arg() call, which fills all places in
// a single pass, so an album name that itself contains %3 is left as it is.
QString AlbumMerging::consequences(const ks::Album& album, qsizetype count, const ks::MusicBackend& owner) {
    const QString n = QString::number(count);
    if (dynamic_cast<const PlexBackend*>(&owner))
        return QStringLiteral("The %1 albums called %2 become this one, with all their tracks. This changes the library on "
                              "%3, so Plexamp and other apps show one album too. You can split them again from Plex Web.")
            .arg(n, album.name(), owner.displayName());
    if (owner.writesTags())
        return QStringLiteral("The %1 albums called %2 become one. This writes %3 as the album artist, and %2 as the album, "
                              "into the tags of every one of their tracks.")
            .arg(n, album.name(), QStringLiteral("Various Artists"));
    return QStringLiteral("The %1 albums called %2 become this one, with all their tracks. This changes the library on %3, "
                          "so other apps show one album too.")
        .arg(n, album.name(), owner.displayName());
}

QString AlbumMerging::described(const ks::Album& album) {
    const QString artist = album.artistName.trimmed();
    QStringList parts{artist.isEmpty() ? QStringLiteral("No artist") : artist};
    // A missing year or count leaves no gap: no artist, 1999 and one track give "No artist · 1999
    // · 1 track", and without the year "No artist · 1 track".
    if (album.year) parts.append(QString::number(*album.year));
    if (album.trackCount)
        parts.append(QString::number(*album.trackCount) + (*album.trackCount == 1 ? QStringLiteral(" track") : QStringLiteral(" tracks")));
    return parts.join(QStringLiteral(" · "));
}

QStringList AlbumMerging::lines(const ks::Album& album, const QList<ks::Album>& others) {
    QList<ks::Album> all{album};
    all.append(others);
    QStringList shown;
    for (qsizetype i = 0; i < std::min<qsizetype>(all.size(), listedAlbums); ++i)
        shown.append(QStringLiteral("· ") + described(all[i]));
    // With the page album and 7 others there are 8: six are listed and this line says "and 2
    // more". Exactly six albums get no such line.
    if (all.size() > listedAlbums) shown.append(QStringLiteral("· and %1 more").arg(all.size() - listedAlbums));
    return shown;
}

QString AlbumMerging::report(const ks::AlbumMerge& merge) {
    const QString failure = merge.firstFailure ? ks::messageOf(merge.firstFailure) : QString();
    QStringList notes;
    if (merge.notWritten == 1)
        notes.append(QStringLiteral("1 track could not be written, so it stays on its album: ") + failure);
    else if (merge.notWritten > 1)
        notes.append(QStringLiteral("%1 tracks could not be written, so they stay on their albums: ").arg(merge.notWritten) + failure);
    if (merge.libraryOnly == 1)
        notes.append(QStringLiteral("1 track is merged in this library only: its file cannot take an album artist, so other "
                                    "players still show it apart"));
    else if (merge.libraryOnly > 1)
        notes.append(QStringLiteral("%1 tracks are merged in this library only: their files cannot take an album artist, so "
                                    "other players still show them apart")
                         .arg(merge.libraryOnly));
    // The notes carry no full stop of their own; the join and the last append supply them. Without
    // the test for empty, a merge with nothing to report would give a lone full stop, and run()
    // would show it.
    return notes.isEmpty() ? QString() : notes.join(QStringLiteral(". ")) + QStringLiteral(".");
}

QCoro::Task<void> AlbumMerging::run(Services services, ks::Album album, QList<ks::Album> others, Page page) {
    CombinedBackend* combined = services.library ? services.library() : nullptr;
    // Leaves silently, before the page hears of any start.
    if (!combined || others.isEmpty() || !services.show) co_return;
    const ks::MusicBackend* owner = combined->ownerOf(album.id);
    if (!owner) co_return;
    if (!owner->canMergeAlbums()) {
        const QVariantMap alert{
            {QStringLiteral("title"), QStringLiteral("Merging not available")},
            {QStringLiteral("text"), QStringLiteral("%1 does not support merging albums through its API. Give their tracks the "
                                                    "same album artist in the files and rescan.")
                                         .arg(owner->displayName())}};
        QCoro::Task<QVariant> telling = services.show(unavailableFile(), alert);
        co_await std::move(telling);
        co_return;
    }
    // The page album is not among the others, so two others make a count of 3.
    const QVariantMap question{{QStringLiteral("text"), consequences(album, others.size() + 1, *owner)},
                               {QStringLiteral("lines"), lines(album, others)}};
    QCoro::Task<QVariant> asking = services.show(confirmFile(), question);
    const QVariant answer = co_await std::move(asking);
    // A dialog that closes without an answer counts as a no. The page has not been told of a start
    // yet, so no merging(false) is owed here.
    if (!answer.isValid() || !answer.toBool()) co_return;

    // The page's callbacks test that the page is still shown.
    if (page.merging) page.merging(true);
    QStringList otherIds;
    for (const ks::Album& other : others) otherIds.append(other.id);
    try {
        QCoro::Task<ks::AlbumMerge> merging = combined->mergeAlbums(album.id, otherIds);
        const ks::AlbumMerge merge = co_await std::move(merging);
        if (page.merged) page.merged(merge.mergedId);
        if (const QString notes = report(merge); !notes.isEmpty() && services.tell) services.tell(notes);
    } catch (...) {
        // The exception ends here, so the calls below run whether the merge worked or not;
        // otherwise the page would stay in its running state.
        if (services.tell) services.tell(QStringLiteral("Merge failed: ") + ks::messageOf(std::current_exception()));
    }
    if (page.merging) page.merging(false);
    if (services.reloadAll) services.reloadAll();
}

} // namespace app
