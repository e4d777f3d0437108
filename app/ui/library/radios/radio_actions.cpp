/*
 * Runs the commands on a saved radio and supplies the texts that go with them, with no state of
 * its own. menu() binds togglePin(), rename() and remove() to copies of one context and one radio.
 * Where work ends later, after the rename prompt or on an undo, the store is held through a
 * QPointer and checked again before use.
 */
#include "app/ui/library/radios/radio_actions.h"

#include "app/playback/player_service.h"
#include "app/playback/radio_mix.h"
#include "app/ui/library/common/play_actions.h"
#include "ks_core/base/detached_task.h"

#include <QPointer>

namespace app {

QString RadioActions::kindLine(ks::RadioKind kind) {
    switch (kind) {
    case ks::RadioKind::track: return QStringLiteral("Track radio");
    case ks::RadioKind::album: return QStringLiteral("Album radio");
    case ks::RadioKind::artist: return QStringLiteral("Artist radio");
    case ks::RadioKind::genre: return QStringLiteral("Genre radio");
    }
    // Reached only by a value outside the four kinds. Leaving out a default case lets the compiler
    // warn when a new kind has no text.
    return {};
}

// The parameters are taken by value because the coroutine can outlive the caller's own objects.
QCoro::Task<void> RadioActions::play(LibraryContext context, SavedRadio radio) {
    co_await PlayActions::startRadio(std::move(context), radio.seed, std::nullopt, radio.name);
}

bool RadioActions::live(const PlayerService& player, const SavedRadio& radio) {
    if (!player.endless()) return false;
    const std::shared_ptr<const RadioMix> mix = player.radio();
    // A mix may still be held while the queue's context is something else, so the labels must
    // agree before the seeds are compared.
    if (!mix || player.contextLabel() != mix->label()) return false;
    return mix->seed().kind == radio.seed.kind && mix->seed().id == radio.seed.id;
}

QString RadioActions::liveAmong(const PlayerService& player, const QList<SavedRadio>& radios) {
    // Radios grown from the same seed are live together; the order of the list decides which id is
    // returned.
    for (const SavedRadio& radio : radios)
        if (live(player, radio)) return radio.id;
    return QString();
}

QString RadioActions::pinLabel(bool pinned) {
    return pinned ? QStringLiteral("Unpin from sidebar") : QStringLiteral("Pin to sidebar");
}

QString RadioActions::deletedText(const QString& name) { return QStringLiteral("Deleted \"%1\"").arg(name); }

QList<FxMenuEntry> RadioActions::menu(const LibraryContext& context, const SavedRadio& radio) {
    FxMenuEntry pin;
    pin.label = pinLabel(radio.pinned);
    pin.icon = radio.pinned ? QStringLiteral("pinFilled") : QStringLiteral("pin");
    pin.onTap = [context, radio] { togglePin(context, radio); };
    FxMenuEntry rename;
    rename.label = QStringLiteral("Rename");
    rename.icon = QStringLiteral("pencil");
    rename.onTap = [context, radio] {
        // A tap handler cannot await, so the prompt runs detached, and the text is the prefix for
        // a failure.
        ks::runDetached(RadioActions::rename(context, radio), QStringLiteral("radio rename failed: "));
    };
    FxMenuEntry remove;
    remove.label = QStringLiteral("Delete");
    remove.icon = QStringLiteral("trash");
    remove.destructive = true;
    remove.onTap = [context, radio] { RadioActions::remove(context, radio); };
    return {pin, FxMenuEntry::dividerLine(), rename, remove};
}

void RadioActions::togglePin(const LibraryContext& context, const SavedRadio& radio) {
    if (context.radios) context.radios->setPinned(radio.id, !radio.pinned);
}

QCoro::Task<void> RadioActions::rename(LibraryContext context, SavedRadio radio) {
    // Taken before the context is moved into the prompt. It turns null if the store is destroyed
    // while the prompt is open.
    QPointer<SavedRadios> radios = context.radios;
    const std::optional<QString> name =
        co_await PlayActions::promptForName(std::move(context), QStringLiteral("Rename radio"), radio.name);
    if (name && radios) radios->rename(radio.id, *name);
}

void RadioActions::remove(const LibraryContext& context, const SavedRadio& radio) {
    SavedRadios* radios = context.radios;
    if (!radios) return;
    radios->remove(radio.id);
    // Without a toast callback the removal stands and no undo is offered.
    if (!context.undoToast) return;
    // A point on the monotonic clock, not a duration: removed at 12000 ms, the radio can be put
    // back until 17000 ms.
    const qint64 deadline = (context.clock ? *context.clock : ks::Clock::system()).monotonicMs() + undoMs;
    QPointer<SavedRadios> kept = radios;
    context.undoToast(deadline, deletedText(radio.name), [kept, radio] {
        if (kept) kept->restore(radio);
    });
}

} // namespace app
