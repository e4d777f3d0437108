/*
 * Carries out the actions on a saved radio through the stores and callbacks of a LibraryContext.
 * menu() wraps pinning, renaming and deleting in closures that hold copies of the context and the
 * radio, so an entry acts on the radio as it was when the menu was built. Renaming waits for a
 * prompt, while pinning and deleting take effect at once.
 */
#include "app/ui/library/radio_actions.h"

#include "app/playback/player_service.h"
#include "app/ui/library/play_actions.h"
#include "ks_core/base/detached_task.h"

#include <QPointer>

namespace app {

QCoro::Task<void> RadioActions::play(LibraryContext context, SavedRadio radio) {
    co_await PlayActions::startRadio(std::move(context), radio.seed, std::nullopt, radio.name);
}

bool RadioActions::live(const PlayerService& player, const SavedRadio& radio) {
    const std::shared_ptr<const RadioMix> mix = player.radio();
    if (!player.endless() || !mix) return false;
    // The label ties the mix to the queue's current context, the seed ties it to this radio. The
    // radio's own name is not compared, so a rename does not stop it from counting as live.
    return player.contextLabel() == mix->label() && mix->seed().kind == radio.seed.kind && mix->seed().id == radio.seed.id;
}

QList<FxMenuEntry> RadioActions::menu(const LibraryContext& context, const SavedRadio& radio) {
    const FxMenuEntry pin{.label = radio.pinned ? QStringLiteral("Unpin from sidebar") : QStringLiteral("Pin to sidebar"),
                          .icon = radio.pinned ? QStringLiteral("pinFilled") : QStringLiteral("pin"),
                          .onTap = [context, radio] { togglePin(context, radio); }};
    const FxMenuEntry rename{.label = QStringLiteral("Rename"), .icon = QStringLiteral("pencil"), .onTap = [context, radio] {
        ks::runDetached(RadioActions::rename(context, radio), QStringLiteral("radio rename failed: "));
    }};
    const FxMenuEntry remove{.label = QStringLiteral("Delete"), .icon = QStringLiteral("trash"),
                             .onTap = [context, radio] { RadioActions::remove(context, radio); }, .destructive = true};
    return {pin, FxMenuEntry::dividerLine(), rename, remove};
}

void RadioActions::togglePin(const LibraryContext& context, const SavedRadio& radio) {
    // The new value comes from the copy, so a second tap on the same old menu sets the same value
    // again.
    if (context.radios) context.radios->setPinned(radio.id, !radio.pinned);
}

QCoro::Task<void> RadioActions::rename(LibraryContext context, SavedRadio radio) {
    const std::optional<QString> name = co_await PlayActions::promptForName(context, QStringLiteral("Rename radio"), radio.name);
    if (name && context.radios) context.radios->rename(radio.id, *name);
}

void RadioActions::remove(const LibraryContext& context, const SavedRadio& radio) {
    SavedRadios* radios = context.radios;
    if (!radios) return;
    radios->remove(radio.id);
    if (!context.undoToast) return;
    const qint64 deadline = (context.clock ? *context.clock : ks::Clock::system()).monotonicMs() + undoMs;
    // The closure keeps the whole radio for restore(), and the store may be gone by the time it
    // runs.
    context.undoToast(deadline, QStringLiteral("Deleted \"%1\"").arg(radio.name), [radios = QPointer<SavedRadios>(radios), radio] {
        if (radios) radios->restore(radio);
    });
}

} // namespace app
