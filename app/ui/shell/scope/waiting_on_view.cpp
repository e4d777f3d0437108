/*
 * Works out which servers the library waits on and gives QML their names, message and actions.
 * setAppState and setFilter lead to follow, which renews the connections and calls rebuild; later
 * `changed` signals from either object reach rebuild directly. There waiting_ and text_ are
 * replaced together before `changed` goes out, so bindings read a matching pair.
 */
#include "app/ui/shell/scope/waiting_on_view.h"

#include "app/core/combined/combined_ids.h"
#include "app/sources/app_state.h"
#include "app/state/library_filter.h"
#include "app/ui/shell/scope/scope_model.h"
#include "app/ui/shell/scope/scope_texts.h"
#include "ks_core/base/detached_task.h"

namespace app {

WaitingText waitingText(const QList<ServerSource*>& waiting) {
    WaitingText text;
    QStringList names, addresses;
    // An empty list must not count as signed out, hence the start value. With A signed out and B
    // merely unreachable the flag ends false, and the title is the "Can't reach" one.
    bool allSignedOut = !waiting.isEmpty();
    for (const ServerSource* source : waiting) {
        names.append(source->name());
        if (source->saved.url && !source->saved.url->isEmpty()) addresses.append(shownAddress(*source->saved.url));
        allSignedOut = allSignedOut && source->signedOut;
    }
    text.signedOut = allSignedOut;
    text.title = (allSignedOut ? QStringLiteral("Signed out of ") : QStringLiteral("Can't reach ")) + andList(names);
    text.addresses = addresses.join(QStringLiteral("  \u00b7  "));
    return text;
}

QObject* WaitingOnView::appState() const { return state_; }
void WaitingOnView::setAppState(QObject* state) {
    if (state_ == state) return;
    // An object of another type casts to null, which rebuild treats like an object that was not
    // set.
    state_ = qobject_cast<AppState*>(state);
    follow();
}
QObject* WaitingOnView::filter() const { return filter_; }
void WaitingOnView::setFilter(QObject* filter) {
    if (filter_ == filter) return;
    filter_ = qobject_cast<LibraryFilter*>(filter);
    follow();
}

void WaitingOnView::follow() {
    // The old connections go first, or a replaced object would still cause rebuilds and an
    // unchanged one would cause two for each signal.
    for (const QMetaObject::Connection& watch : watches_) disconnect(watch);
    watches_.clear();
    if (state_) watches_.append(connect(state_, &AppState::changed, this, &WaitingOnView::rebuild));
    if (filter_) watches_.append(connect(filter_, &LibraryFilter::changed, this, &WaitingOnView::rebuild));
    rebuild();
}

void WaitingOnView::rebuild() {
    waiting_ = state_ && filter_ ? waitingOn(*state_, *filter_) : QList<ServerSource*>();
    // waitingText would still write "Can't reach " for an empty list, so that case gets a blank
    // text instead.
    text_ = waiting_.isEmpty() ? WaitingText{} : waitingText(waiting_);
    Q_EMIT changed();
}

QString WaitingOnView::signInMissing() { return signInAgainMissing(); }

QStringList WaitingOnView::names() const {
    QStringList list;
    for (const ServerSource* source : waiting_) list.append(source->name());
    return list;
}

bool WaitingOnView::retrying() const {
    for (const ServerSource* source : waiting_)
        if (source->connecting) return true;
    return false;
}

void WaitingOnView::retry() {
    // One source still connecting blocks the retry of all of them, so repeated presses do not
    // stack up attempts.
    if (!state_ || retrying()) return;
    // The loop runs over a copy because a change signalled while a retry starts makes rebuild
    // replace waiting_.
    for (ServerSource* source : QList<ServerSource*>(waiting_))
        ks::runDetached(state_->retryServer(source), QStringLiteral("retrying a server failed: "));
}

void WaitingOnView::showAll() {
    if (filter_) filter_->selectAll();
}

void WaitingOnView::signIn() {
    if (!waiting_.isEmpty()) Q_EMIT signInRequested(waiting_.front()->saved.tag);
}

} // namespace app
