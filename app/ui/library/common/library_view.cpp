/*
 * Gives QML the ratings, playlist drops and track menus of one fixed LibraryContext. Maps from QML
 * are first turned into records, and input that gives no record is ignored or yields an undefined
 * menu. Work that takes time is started detached, so these calls return without its result; rating
 * changes come back through the store's changed signal.
 */
#include "app/ui/library/common/library_view.h"

#include "app/playback/player_service.h"
#include "app/state/ratings_store.h"
#include "app/ui/fx/menus/fx_menu_script.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/playlist/playlist_drop.h"
#include "app/ui/library/common/rating_actions.h"
#include "app/ui/library/track_lists/track_menus.h"
#include "ks_core/base/detached_task.h"

#include <QJSEngine>

namespace app {

LibraryView::LibraryView(LibraryContext context, QObject* parent) : QObject(parent), actions_(std::move(context)) {
    if (RatingsStore* ratings = actions_.context().menu.ratings)
        connect(ratings, &RatingsStore::changed, this, [this] {
            // Raised before the signal, so a slot that reads the count sees the new value.
            ++ratingsVersion_;
            Q_EMIT ratingsChanged();
        });
}

// A null or invalid fallback means no own rating. Without a ratings store, a fallback of 8 gives 8
// and none gives 0.
double LibraryView::ratingOf(const QString& itemId, const QVariant& fallback) const {
    std::optional<double> own;
    if (fallback.isValid() && !fallback.isNull()) own = fallback.toDouble();
    if (RatingsStore* ratings = context().menu.ratings) return ratings->ratingOf(itemId, own);
    return own.value_or(0);
}

void LibraryView::rate(const QString& itemId, double rating) {
    ks::runDetached(rateItem(context(), itemId, rating), QStringLiteral("rating failed: "));
}

bool LibraryView::acceptsDrop(const QVariantMap& playlist) const {
    const std::optional<ks::Playlist> target = playlistFrom(playlist);
    return target && acceptsDrops(context(), *target);
}

void LibraryView::drop(const QVariantMap& playlist, PlaylistDrop* payload) {
    const std::optional<ks::Playlist> target = playlistFrom(playlist);
    // Checked again here, because acceptsDrop() is a separate call and its answer may no longer
    // hold.
    if (!target || !payload || !acceptsDrops(context(), *target)) return;
    ks::runDetached(dropOnPlaylist(context(), *target, payload->loader()), QStringLiteral("playlist drop failed: "));
}

QJSValue LibraryView::script(const QList<FxMenuEntry>& entries) const {
    // An object not yet known to a QML engine has none, and the result is then undefined.
    QJSEngine* engine = qjsEngine(this);
    return engine ? FxMenuScript::toScript(*engine, entries) : QJSValue();
}

QJSValue LibraryView::trackMenu(const QVariantMap& track) {
    const std::optional<ks::Track> record = trackFrom(track);
    if (!record) return QJSValue();
    const LibraryContext& own = context();
    // Captures copies of the context and the track, since the menu entry may be chosen after this
    // call has returned.
    const auto play = [own, track = *record] {
        if (own.player) ks::runDetached(own.player->playNow(own.library(), track), QStringLiteral("play failed: "));
    };
    return script(app::trackMenu(own, *record, play));
}

QJSValue LibraryView::selectionMenu(const QVariantList& tracks) {
    QList<ks::Track> records;
    // Entries that give no track are skipped and the order is kept: three entries with one
    // unreadable make a menu for two.
    for (const QVariant& track : tracks)
        if (const std::optional<ks::Track> record = trackFrom(track.toMap())) records.append(*record);
    return script(selectionMenuFor(context(), records));
}

} // namespace app
