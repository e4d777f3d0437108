/*
 * Parses the maps QML hands back into records and acts on them through the shared menu context: it
 * builds menus as script values, starts an album or opens an artist. Each entry point parses
 * first, and a map that gives no record ends in an empty menu, false, an empty string or no
 * action. Track loading and artist lookups are asynchronous, so their callbacks capture copies
 * instead of this object or its locals.
 */
#include "app/ui/fx/menus/fx_item_menus.h"

#include "app/core/combined/combined_backend.h"
#include "app/ui/fx/menus/fx_menu_script.h"
#include "app/ui/fx/models/record_maps.h"
#include "ks_core/base/detached_task.h"

#include <QJSEngine>
#include <QtQml/qqml.h>

namespace app {

namespace {

// The id is taken by value so that the coroutine frame owns it across the co_await; a reference
// could dangle once the caller's string is gone.
QCoro::Task<QList<ks::Track>> menuAlbumTracks(CombinedBackend* library, QString albumId) {
    co_return co_await library->tracksForAlbum(albumId);
}

// A missing id and a null id both leave ref.id unset, which keeps "no id known" apart from an id
// that is an empty string.
ks::ArtistRef refFrom(const QVariantMap& map) {
    ks::ArtistRef ref{map.value(QStringLiteral("name")).toString(), std::nullopt};
    if (map.contains(QStringLiteral("id")) && !map.value(QStringLiteral("id")).isNull())
        ref.id = map.value(QStringLiteral("id")).toString();
    return ref;
}

} // namespace

FxItemMenus::FxItemMenus(MenuContext context, QObject* parent) : QObject(parent), context_(std::move(context)) {
    // With `this` as the connection's context, the connection ends when this object is destroyed.
    if (context_.turnedOff)
        connect(context_.turnedOff, &TurnedOff::changed, this, [this] {
            // The version moves before the signal, so a binding that reads offVersion in response
            // sees a changed number.
            ++offVersion_;
            Q_EMIT offChanged();
        });
}

QJSValue FxItemMenus::script(const QList<FxMenuEntry>& entries) const {
    // An object that no QML engine knows yet has no script engine, and its menus are then
    // undefined instead of an array.
    QJSEngine* engine = qjsEngine(this);
    return engine ? FxMenuScript::toScript(*engine, entries) : QJSValue();
}

QJSValue FxItemMenus::albumMenu(const QVariantMap& album) const {
    const std::optional<ks::Album> record = albumFrom(album);
    return script(record ? app::albumMenu(context_, *record) : QList<FxMenuEntry>{});
}

QJSValue FxItemMenus::artistMenu(const QVariantMap& artist, bool composer) const {
    const std::optional<ks::Artist> record = artistFrom(artist);
    return script(record ? app::artistMenu(context_, *record, composer) : QList<FxMenuEntry>{});
}

QJSValue FxItemMenus::playlistMenu(const QVariantMap& playlist) const {
    const std::optional<ks::Playlist> record = playlistFrom(playlist);
    return script(record ? app::playlistMenu(context_, *record) : QList<FxMenuEntry>{});
}

QJSValue FxItemMenus::nowPlayingMenu(const QVariantMap& track) const {
    const std::optional<ks::Track> record = trackFrom(track);
    return script(record ? app::nowPlayingMenu(context_, *record) : QList<FxMenuEntry>{});
}

void FxItemMenus::playAlbum(const QVariantMap& album) const {
    const std::optional<ks::Album> record = albumFrom(album);
    if (!record || !context_.services || !context_.library) return;
    // Books leave here, before any track list is asked for.
    if (context_.services->isBook(*record)) return context_.services->playBook(*record);
    // The callback owns a copy of the id and does not refer to `record`, which ends with this
    // call.
    context_.services->run(PlayAction::play,
                           [library = context_.library, id = record->id] { return menuAlbumTracks(library, id); },
                           record->name(), record->thumb, albumPick(*record));
}

bool FxItemMenus::albumOff(const QVariantMap& album) const {
    const std::optional<ks::Album> record = albumFrom(album);
    return record && context_.turnedOff && context_.turnedOff->albumOff(*record);
}

QString FxItemMenus::albumPicture(const QVariantMap& album) const {
    const std::optional<ks::Album> record = albumFrom(album);
    if (!record || !record->thumb || !context_.library) return {};
    const std::optional<QUrl> address = context_.library->imageUri(*record->thumb, 400);
    return address ? address->toString() : QString();
}

void FxItemMenus::openAlbumArtist(const QVariantMap& album, const QVariantMap& ref) const {
    const std::optional<ks::Album> record = albumFrom(album);
    if (!record) return;
    LibraryServices* services = context_.services;
    // The callback holds the services pointer and not `this`, because the detached lookup may
    // finish after this object is gone.
    const ArtistOpen open = [services](const ks::Artist& artist) {
        if (services) services->openArtist(artist);
    };
    ks::runDetached(openArtistRef(context_, record->library, refFrom(ref), open, filedUnderArtist(*record)),
                    QStringLiteral("artist lookup failed: "));
}

void FxItemMenus::openTrackArtist(const QVariantMap& track, const QVariantMap& ref) const {
    const std::optional<ks::Track> record = trackFrom(track);
    if (!record) return;
    LibraryServices* services = context_.services;
    const ArtistOpen open = [services](const ks::Artist& artist) {
        if (services) services->openArtist(artist);
    };
    ks::runDetached(openArtistCredit(context_, *record, refFrom(ref), open), QStringLiteral("artist lookup failed: "));
}

} // namespace app
