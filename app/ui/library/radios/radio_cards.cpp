/*
 * Keeps the list of radio cards in step with the stores and turns card input into actions. A
 * change of the radios, the playlists or the context runs refresh(), which rebuilds list_ and then
 * calls followPlayer(); a player change runs followPlayer() alone. Both compare with the values
 * held before they emit, which spares QML needless updates. Actions look an id up in list_ and
 * hand that radio to RadioActions with the pages' current context.
 */
#include "app/ui/library/radios/radio_cards.h"

#include "app/core/combined/combined_backend.h"
#include "app/playback/player_service.h"
#include "app/state/playlists_store.h"
#include "app/ui/fx/menus/fx_menu_script.h"
#include "app/ui/library/common/library_pages.h"
#include "app/ui/library/radios/radio_actions.h"
#include "ks_core/base/detached_task.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <algorithm>

namespace app {

RadioCards::RadioCards(LibraryPages& pages, Order order, QObject* parent)
    : QObject(parent), pages_(pages), order_(order), clicks_(pages.clock()) {
    const LibraryPages::Stores& stores = pages_.stores();
    if (stores.radios) connect(stores.radios, &SavedRadios::changed, this, &RadioCards::refresh);
    // The playlists matter here because their saved order chooses how the radios are sorted.
    if (stores.playlists) connect(stores.playlists, &PlaylistsStore::changed, this, &RadioCards::refresh);
    if (stores.player) connect(stores.player, &PlayerService::changed, this, &RadioCards::followPlayer);
    connect(&pages_, &LibraryPages::contextChanged, this, &RadioCards::refresh);
    refresh();
}

// Covers are cut to the most a card shows, and a missing thumb becomes an empty text, so each key
// holds a value.
QVariantMap RadioCards::cardOf(const SavedRadio& radio) {
    return {{QStringLiteral("id"), radio.id},
            {QStringLiteral("name"), radio.name},
            {QStringLiteral("kindLine"), RadioActions::kindLine(radio.seed.kind)},
            {QStringLiteral("pinned"), radio.pinned},
            {QStringLiteral("covers"), radio.covers.mid(0, SavedRadios::maxCovers)},
            {QStringLiteral("thumb"), radio.seed.thumb.value_or(QString())}};
}

QString RadioCards::pinTip(bool pinned) { return RadioActions::pinLabel(pinned); }

QVariantList RadioCards::radios() const {
    QVariantList out;
    out.reserve(list_.size());
    for (const SavedRadio& radio : list_) out.append(cardOf(radio));
    return out;
}

void RadioCards::refresh() {
    QList<SavedRadio> fresh;
    const LibraryPages::Stores& stores = pages_.stores();
    // Without a library or a radio store the fresh list stays empty, which clears the cards.
    if (CombinedBackend* library = pages_.library(); library && stores.radios) {
        // Oldest first while the playlists keep an order of the user's own, else by name.
        const bool byDate = order_ == Order::newestFirst || (stores.playlists && stores.playlists->savedOrder());
        fresh = stores.radios->visibleFor(*library, byDate);
        // Radios made at the same time keep the order visibleFor() gave them; times 10, 30, 20
        // become 30, 20, 10.
        if (order_ == Order::newestFirst)
            std::stable_sort(fresh.begin(), fresh.end(), [](const SavedRadio& a, const SavedRadio& b) { return a.made > b.made; });
    }
    if (fresh != list_) {
        list_ = fresh;
        Q_EMIT radiosChanged();
    }
    // Must follow the assignment of list_, since the live radio is looked up there. It runs even
    // for an unchanged list.
    followPlayer();
}

void RadioCards::followPlayer() {
    QString live;
    bool playing = false;
    if (const PlayerService* player = pages_.stores().player) {
        live = RadioActions::liveAmong(*player, list_);
        // This is about the player as a whole: it can be true while liveId_ is empty, when
        // something other than a listed radio plays.
        playing = player->playing() && !player->audiobookLoaded();
    }
    // Only what the cards show makes them change.
    if (live == liveId_ && playing == playing_) return;
    liveId_ = live;
    playing_ = playing;
    Q_EMIT playerStateChanged();
}

std::optional<SavedRadio> RadioCards::find(const QString& radioId) const {
    for (const SavedRadio& radio : list_)
        if (radio.id == radioId) return radio;
    return std::nullopt;
}

// Uses the same clock that clicks_ was built with.
void RadioCards::click(const QString& radioId) { clickAt(radioId, pages_.clock().monotonicUs()); }

bool RadioCards::clickAt(const QString& radioId, qint64 nowUs) {
    // Copied before the click is recorded, because clickAt() replaces the selection. A second
    // click on the same radio can start it without another selectedChanged.
    const QString before = selected();
    const bool twice = clicks_.clickAt(radioId, nowUs);
    if (selected() != before) Q_EMIT selectedChanged();
    if (twice) play(radioId);
    return twice;
}

void RadioCards::play(const QString& radioId) {
    // An id no longer in the list does nothing. The coroutine gets its own copy of the radio, so a
    // later refresh() cannot touch it.
    if (const std::optional<SavedRadio> radio = find(radioId))
        ks::runDetached(RadioActions::play(pages_.context(), *radio), QStringLiteral("radio start failed: "));
}

void RadioCards::togglePin(const QString& radioId) {
    if (const std::optional<SavedRadio> radio = find(radioId)) RadioActions::togglePin(pages_.context(), *radio);
}

QJSValue RadioCards::menu(const QString& radioId) {
    QJSEngine* engine = qjsEngine(this);
    const std::optional<SavedRadio> radio = find(radioId);
    // An object that QML has not taken up has no script engine, and then, as for an unknown id,
    // the result is undefined.
    if (!engine || !radio) return {};
    return FxMenuScript::toScript(*engine, RadioActions::menu(pages_.context(), *radio));
}

} // namespace app
