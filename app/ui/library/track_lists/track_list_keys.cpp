/*
 * Acts on one key press in a track list and reports whether it was taken. Selecting all is tried
 * first because it works with nothing selected; the rating key and the menu shortcuts after it
 * need a selection.
 */
#include "app/ui/library/track_lists/track_list_keys.h"

#include "app/state/ratings_store.h"
#include "app/ui/library/common/rating_actions.h"
#include "ks_core/base/detached_task.h"

#include <algorithm>

namespace app {

namespace {

// The modifiers that count: the keypad flag only tells the two Enter keys apart.
Qt::KeyboardModifiers held(Qt::KeyboardModifiers modifiers) { return modifiers & ~Qt::KeypadModifier; }

} // namespace

bool TrackListKeys::handle(const LibraryContext& context, TrackSelection& selection, const QList<ks::Track>& tracks,
                           const std::optional<QList<ks::Track>>& rows, const MenuAt& menuAt,
                           const std::function<void()>& onChanged, const Press& press) {
    if (press.release) return false;
    const Qt::KeyboardModifiers mods = held(press.modifiers);
    // The modifiers must match exactly, so Ctrl+Shift+A is not taken here.
    if (press.key == Qt::Key_A && (mods == Qt::ControlModifier || mods == Qt::MetaModifier)) {
        selection.selectAll(tracks);
        if (onChanged) onChanged();
        return true;
    }
    const QList<ks::Track> selected = selection.of(tracks);
    if (selected.isEmpty()) return false;

    if (press.key == Qt::Key_L && mods == Qt::NoModifier) {
        // Taken but ignored: otherwise a held key would keep rating and clearing in turn.
        if (press.repeat) return true;
        QStringList ids;
        bool allFive = true;
        for (const ks::Track& track : selected) {
            ids.append(track.id);
            const double rating =
                context.menu.ratings ? context.menu.ratings->ratingOf(track.id, track.rating) : track.rating.value_or(0);
            // One lower rating decides for the whole selection: 10, 10 and 6 give 10 to the three,
            // while 10, 10 and 10 give 0.
            if (rating < fiveStars) allFive = false;
        }
        ks::runDetached(rateItems(context, ids, allFive ? 0 : fiveStars), QStringLiteral("rating failed: "));
        return true;
    }

    const QList<ks::Track>& inOrder = rows ? *rows : tracks;
    const auto first = std::find_if(inOrder.begin(), inOrder.end(),
                                    [&selection](const ks::Track& track) { return selection.contains(track); });
    if (first == inOrder.end() || !menuAt) return false;
    // The position found is an index into the row order, as menuAt expects. The modifiers go in
    // unmasked, so the keypad flag reaches the lookup.
    const std::optional<FxMenuEntry> entry = fxMenuLineFor(menuAt(first - inOrder.begin()), press.key, press.modifiers);
    if (!entry) return false;
    if (!press.repeat && entry->onTap) entry->onTap();
    return true;
}

} // namespace app
