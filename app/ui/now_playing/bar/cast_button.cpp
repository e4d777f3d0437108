/*
 * Turns the cast controller's speakers, search and playback state into the button's tooltip and
 * menu lines, and passes the user's choices back to it. Nothing is cached: the getters read the
 * controller afresh, and its changed signal is passed on as the model's own, which tells QML to
 * read them again. `entries` builds typed lines from a controller alone, and `menuLines` turns
 * them into maps for QML. Searching and casting run detached, so those calls return without a
 * result.
 */
#include "app/ui/now_playing/bar/cast_button.h"

#include "app/cast/cast_controller.h"
#include "ks_core/base/detached_task.h"

namespace app {
namespace {

// Compares ids rather than pointers, so the same speaker held as another object still matches. Two
// empty targets don't count as the same.
bool same(const CastController::Target& a, const CastController::Target& b) {
    return a && b && a->id() == b->id();
}

QString kindName(CastButtonModel::Entry::Kind kind) {
    using Kind = CastButtonModel::Entry::Kind;
    switch (kind) {
    case Kind::speaker: return QStringLiteral("speaker");
    case Kind::searching: return QStringLiteral("searching");
    case Kind::noneFound: return QStringLiteral("noneFound");
    case Kind::divider: return QStringLiteral("divider");
    case Kind::computer: return QStringLiteral("computer");
    }
    // With no default in the switch, a compiler can warn about a kind left out. Only a value
    // outside the enum gets here.
    return {};
}

} // namespace

CastButtonModel::CastButtonModel(QObject* parent) : QObject(parent) {}

QString CastButtonModel::iconOf(ks::SpeakerKind kind) {
    switch (kind) {
    case ks::SpeakerKind::speaker: return QStringLiteral("speaker");
    case ks::SpeakerKind::soundbar: return QStringLiteral("speakerCabinet");
    case ks::SpeakerKind::amp:
    case ks::SpeakerKind::receiver: return QStringLiteral("radio");
    case ks::SpeakerKind::tv: return QStringLiteral("tv");
    }
    return {};
}

// The order is speakers, search state, divider, computer. Two speakers during a search give five
// lines, and four once it has ended.
QList<CastButtonModel::Entry> CastButtonModel::entries(const CastController& controller) {
    using Kind = Entry::Kind;
    QList<Entry> lines;
    const CastController::Targets& found = controller.speakers();
    for (const CastController::Target& speaker : found) {
        Entry line;
        line.label = speaker->name();
        line.icon = iconOf(speaker->kind());
        line.current = same(speaker, controller.playingOn());
        line.connecting = same(speaker, controller.connecting());
        line.brand = speaker->brand();
        line.maker = speaker->maker();
        line.speakerId = speaker->id();
        lines.append(line);
    }
    // The searching line stays below speakers already found; "No speakers found" needs both an
    // ended search and an empty list.
    if (controller.searching())
        lines.append(Entry{Kind::searching, QStringLiteral("Looking for speakers")});
    else if (found.isEmpty())
        lines.append(Entry{Kind::noneFound, QStringLiteral("No speakers found")});
    lines.append(Entry{Kind::divider});
    Entry computer{Kind::computer, QStringLiteral("Your computer"), QStringLiteral("monitor")};
    // The computer is marked whenever no speaker plays, even while one is still being connected.
    computer.current = !controller.playingOn();
    lines.append(computer);
    return lines;
}

QObject* CastButtonModel::controller() const { return controller_.data(); }

void CastButtonModel::setController(QObject* controller) {
    // An object of another type casts to null and so clears the controller, just as passing null
    // does.
    auto* given = qobject_cast<CastController*>(controller);
    if (given == controller_) return;
    // The old controller's signals must be cut first, or it would go on triggering updates for a
    // model that no longer reads it.
    if (controller_) disconnect(controller_, nullptr, this, nullptr);
    controller_ = given;
    if (controller_) connect(controller_, &CastController::changed, this, &CastButtonModel::changed);
    Q_EMIT changed();
}

QString CastButtonModel::tooltip() const {
    if (controller_) {
        // Connecting is tested first: while moving from speaker A to B, the tooltip names B even
        // if A still plays.
        if (const CastController::Target connecting = controller_->connecting())
            return QStringLiteral("Connecting to ") + connecting->name();
        if (const CastController::Target playing = controller_->playingOn())
            return QStringLiteral("Playing on ") + playing->name();
    }
    return QStringLiteral("Speakers");
}

// The QPointer turns null when the controller is destroyed, so reads check it before use.
bool CastButtonModel::playingOnSpeaker() const { return controller_ && controller_->playingOn(); }
bool CastButtonModel::connecting() const { return controller_ && controller_->connecting(); }

QVariantList CastButtonModel::menuLines() const {
    QVariantList lines;
    if (!controller_) return lines;
    for (const Entry& entry : entries(*controller_)) {
        QVariantMap line{{QStringLiteral("kind"), kindName(entry.kind)},
                         {QStringLiteral("label"), entry.label},
                         {QStringLiteral("icon"), entry.icon},
                         {QStringLiteral("current"), entry.current},
                         {QStringLiteral("connecting"), entry.connecting},
                         {QStringLiteral("maker"), entry.maker},
                         {QStringLiteral("speakerId"), entry.speakerId}};
        // The key is left out altogether for a speaker without a brand.
        if (entry.brand) line.insert(QStringLiteral("brand"), *entry.brand);
        lines.append(line);
    }
    return lines;
}

void CastButtonModel::search() {
    if (controller_) ks::runDetached(controller_->search(), QStringLiteral("speaker search: "));
}

void CastButtonModel::castTo(const QString& speakerId) {
    if (!controller_) return;
    // The id is looked up in the current list because the menu may have been drawn from an older
    // one. The first match ends the search, so one tap starts one cast.
    for (const CastController::Target& speaker : controller_->speakers())
        if (speaker->id() == speakerId) {
            ks::runDetached(controller_->castTo(speaker), QStringLiteral("casting: "));
            return;
        }
}

void CastButtonModel::backToComputer() {
    if (controller_) ks::runDetached(controller_->backToComputer(), QStringLiteral("back to this computer: "));
}

} // namespace app
