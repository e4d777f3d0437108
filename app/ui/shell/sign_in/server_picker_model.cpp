/*
 * Lets the user pick which Plex servers to add during sign-in. Each change of the app state is
 * copied into a `PickerFacts`, and the rows, texts and button are worked out from those facts and
 * the user's choice alone. The free functions hold the rules, so the button's label, its enabled
 * state and what a press does come from the same answer. `press` runs the add in the background
 * through `actions`, which `setAppState` fills in.
 */
#include "app/ui/shell/sign_in/server_picker_model.h"

#include "app/sources/app_state.h"
#include "ks_core/base/detached_task.h"

#include <QVariantMap>

#include <algorithm>

namespace app {

// Takes a full copy, so the picker does not read the state between two changes. `added` holds only
// servers that are also in the account's list.
PickerFacts PickerFacts::of(const AppState& state) {
    PickerFacts facts;
    facts.servers = state.plexServers();
    for (const PlexServer& server : facts.servers)
        if (state.hasPlexServer(server)) facts.added.insert(server.clientIdentifier);
    facts.addingId = state.addingPlex();
    facts.stateAdding = facts.addingId.has_value();
    facts.addError = state.addError();
    facts.error = state.error();
    facts.refreshing = state.refreshingPlex();
    return facts;
}

QSet<QString> preselected(const PickerFacts& facts) {
    QSet<QString> chosen;
    // Servers shared by others start unchosen and wait for a tap.
    for (const PlexServer& server : facts.servers)
        if (server.owned && !facts.added.contains(server.clientIdentifier)) chosen.insert(server.clientIdentifier);
    return chosen;
}

// Going through the listed servers also drops chosen ids that have left the list. The check on
// `added` is needed because a server stays in the choice after it has been added.
QList<PlexServer> toAdd(const PickerFacts& facts, const QSet<QString>& chosen) {
    QList<PlexServer> list;
    for (const PlexServer& server : facts.servers)
        if (chosen.contains(server.clientIdentifier) && !facts.added.contains(server.clientIdentifier)) list.append(server);
    return list;
}

// With three servers, one already added and two chosen, the result is "Add 2 servers". With
// nothing left to add it is "Continue" if any server is in the collection, else a button that does
// nothing. Busy comes first, which keeps a second press from starting another add.
PickerButton pickerButton(const PickerFacts& facts, const QSet<QString>& chosen, bool busy) {
    if (busy) return {QStringLiteral("Adding…"), PickerButton::Does::nothing};
    const qsizetype count = toAdd(facts, chosen).size();
    if (count == 0) {
        if (!facts.added.isEmpty()) return {QStringLiteral("Continue"), PickerButton::Does::leave};
        return {facts.servers.size() > 1 ? QStringLiteral("Add servers") : QStringLiteral("Add server"), PickerButton::Does::nothing};
    }
    if (count == 1) return {QStringLiteral("Add server"), PickerButton::Does::add};
    return {QStringLiteral("Add ") + QString::number(count) + QStringLiteral(" servers"), PickerButton::Does::add};
}

ServerPickerModel::ServerPickerModel(QObject* parent) : QObject(parent) {}

// Tells a running `add` that the model is gone; the coroutine shares this flag and can read it
// after the model's members no longer exist.
ServerPickerModel::~ServerPickerModel() { *alive_ = false; }

QObject* ServerPickerModel::appState() const { return state_.data(); }

void ServerPickerModel::setAppState(QObject* state) {
    auto* given = qobject_cast<AppState*>(state);
    if (given == state_) return;
    // Without this, changes of the former state would still trigger `read`.
    if (state_) disconnect(state_, nullptr, this, nullptr);
    state_ = given;
    if (!given) return;
    const QPointer<AppState> s(given);
    // The state is held weakly, so both actions do nothing once it is destroyed.
    actions.addServers = [s](QList<PlexServer> servers) -> QCoro::Task<void> {
        if (s) co_await s->addPlexServers(std::move(servers));
    };
    actions.leaveSetup = [s] { if (s) s->leaveSetup(); };
    connect(given, &AppState::changed, this, &ServerPickerModel::read);
    read();
}

void ServerPickerModel::read() {
    if (state_) take(PickerFacts::of(*state_));
}

void ServerPickerModel::show(PickerFacts facts) { take(std::move(facts)); }

void ServerPickerModel::take(PickerFacts facts) {
    facts_ = std::move(facts);
    // Only the first facts fill the choice. Doing it on later ones would undo the user's taps at
    // each change of the state.
    if (!filled_) {
        filled_ = true;
        chosen_ = preselected(facts_);
    }
    Q_EMIT changed();
}

QString ServerPickerModel::title() const {
    return several() ? QStringLiteral("Choose your servers") : QStringLiteral("Choose a server");
}

QString ServerPickerModel::subText() const {
    return several() ? QStringLiteral("Select the ones to add. Each adds its libraries to your collection.") : QString();
}

QString ServerPickerModel::error() const {
    // An error from adding comes before the general one; an empty text counts as none.
    if (facts_.addError && !facts_.addError->isEmpty()) return *facts_.addError;
    return facts_.error.value_or(QString());
}

QVariantList ServerPickerModel::rows() const {
    QVariantList list;
    const bool tappable = !busy();
    for (const PlexServer& server : facts_.servers) {
        const bool added = facts_.added.contains(server.clientIdentifier);
        const bool chosen = chosen_.contains(server.clientIdentifier);
        QVariantMap row;
        row.insert(QStringLiteral("id"), server.clientIdentifier);
        row.insert(QStringLiteral("name"), server.name);
        row.insert(QStringLiteral("owned"), server.owned);
        row.insert(QStringLiteral("added"), added);
        // An added server is shown as checked but not as chosen, even if its id is still in
        // `chosen_`: it gives added true, chosen false, checked true and enabled false.
        row.insert(QStringLiteral("chosen"), chosen && !added);
        row.insert(QStringLiteral("checked"), added || chosen);
        row.insert(QStringLiteral("enabled"), !added && tappable);
        // With no server being added the optional is empty and equals no identifier, so every row
        // gets false.
        row.insert(QStringLiteral("adding"), facts_.addingId == server.clientIdentifier);
        row.insert(QStringLiteral("subtitle"), added ? QStringLiteral("In your collection")
                                               : server.owned ? QStringLiteral("Your server")
                                                              : QStringLiteral("Shared with you"));
        list.append(row);
    }
    return list;
}

void ServerPickerModel::toggle(const QString& clientIdentifier) {
    if (busy() || facts_.added.contains(clientIdentifier)) return;
    // Keeps ids that are not in the list out of the choice.
    const bool listed = std::any_of(facts_.servers.begin(), facts_.servers.end(),
                                    [&](const PlexServer& server) { return server.clientIdentifier == clientIdentifier; });
    if (!listed) return;
    // `remove` returns false when the id was not chosen, and only then is it inserted, so one line
    // covers both directions.
    if (!chosen_.remove(clientIdentifier)) chosen_.insert(clientIdentifier);
    Q_EMIT changed();
}

// Works the button out again from the present facts, so a press acts on what holds now.
void ServerPickerModel::press() {
    const PickerButton button = pickerButton(facts_, chosen_, busy());
    if (button.does == PickerButton::Does::leave) {
        if (actions.leaveSetup) actions.leaveSetup();
    } else if (button.does == PickerButton::Does::add) {
        ks::runDetached(add(toAdd(facts_, chosen_)), QStringLiteral("adding servers failed: "));
    }
}

// `adding_` marks the picker busy at once, before the app state reports an add of its own. It must
// be reset on success and on failure alike, or the picker would stay locked.
QCoro::Task<void> ServerPickerModel::add(QList<PlexServer> servers) {
    // A copy of the shared pointer in the coroutine's frame, which outlives the model.
    const auto alive = alive_;
    adding_ = true;
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        if (actions.addServers) {
            QCoro::Task<void> adding = actions.addServers(std::move(servers));
            co_await std::move(adding);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Must come before any member is touched after the wait. If the model is gone, a failure is
    // dropped too.
    if (!*alive) co_return;
    adding_ = false;
    Q_EMIT changed();
    // Thrown again only after the picker is unlocked, so that the failure reaches `runDetached`.
    if (failure) std::rethrow_exception(failure);
}

// Works while an add is running too, unlike `press`, and does not stop that add.
void ServerPickerModel::back() {
    if (actions.leaveSetup) actions.leaveSetup();
}

} // namespace app
