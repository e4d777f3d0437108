/*
 * Loads the accounts and join codes of one server and turns them into a single sorted list of rows
 * with finished texts. Loads and actions are coroutines that hand a job to run, which keeps the
 * busy and error state and remakes the rows when the job ends. session_ moves on when the server
 * changes or the panel closes; jobs compare it after waiting, so a late answer is not stored.
 */
#include "app/ui/settings/ks/ks_server_people_model.h"

#include "app/backends/ksserver/ks_server_backend.h"
#include "app/backends/ksserver/ks_server_exception.h"
#include "app/ui/settings/ks/ks_access_value.h"
#include "app/ui/settings/ks/ks_copy_flag.h"
#include "app/ui/settings/ks/ks_day.h"
#include "app/ui/settings/ks/ks_detached.h"

#include <QHash>

#include <algorithm>

namespace app {

KsServerPeopleModel::KsServerPeopleModel(QObject* parent)
    : QObject(parent), copied_(std::make_unique<KsCopyFlag>(copiedMs, [this] { Q_EMIT changed(); })) {}

KsServerPeopleModel::~KsServerPeopleModel() = default;

QObject* KsServerPeopleModel::server() const { return server_.data(); }

void KsServerPeopleModel::setServer(QObject* server) {
    auto* backend = qobject_cast<KsServerBackend*>(server);
    // Setting the same server again neither reloads nor reopens a closed model; only a different
    // one clears closed_.
    if (backend == server_.data()) return;
    ++session_;
    server_ = backend;
    invites_.reset();
    users_.reset();
    error_.reset();
    // A job of the previous session returns from run without touching busy_, so the flag has to be
    // cleared here.
    busy_ = false;
    closed_ = false;
    copied_->stop();
    remakeRows();
    Q_EMIT changed();
    if (server_) load();
}

void KsServerPeopleModel::setClock(ks::Clock& clock) {
    clock_ = &clock;
    copied_->setClock(clock);
    // The rows hold texts that depend on the time, such as whether a code ran out, so a new clock
    // makes them out of date.
    remakeRows();
}

QDateTime KsServerPeopleModel::now() const { return QDateTime::fromMSecsSinceEpoch(clock_->nowMs()); }

bool KsServerPeopleModel::has(const char* feature) const {
    return server_ && server_->features().contains(QLatin1String(feature));
}

QString KsServerPeopleModel::title() const {
    return server_ ? QStringLiteral("People on ") + server_->displayName() : QString();
}

void KsServerPeopleModel::setSortByName(bool byName) {
    if (byName == sortByName_) return;
    sortByName_ = byName;
    remakeRows();
    Q_EMIT changed();
}

QString KsServerPeopleModel::sortLabel() const {
    return sortByName_ ? QStringLiteral("Name") : QStringLiteral("Date added");
}

QString KsServerPeopleModel::subtitle() const {
    // The copy notice stands in for the counts while the flag is up; the flag's callback emits
    // changed, so the line is read again.
    if (copied_->up()) return QStringLiteral("Copied.");
    if (!loaded()) return {};
    const qsizetype people = users_->size();
    // A code that ran out unused still counts, as it still has a row: three accounts, two unused
    // codes and one used code give "3 people · 2 codes".
    const qsizetype codes = std::count_if(invites_->begin(), invites_->end(), [](const KsInvite& invite) { return !invite.used; });
    QString line = people == 1 ? QStringLiteral("1 person") : QStringLiteral("%1 people").arg(people);
    if (codes == 1) line += QStringLiteral(" · 1 code");
    else if (codes > 1) line += QStringLiteral(" · %1 codes").arg(codes);
    return line;
}

void KsServerPeopleModel::order(QList<Entry>& entries, bool byName) {
    if (!byName) {
        // Newest first. The sort is stable, so at equal times accounts stay ahead of codes, in the
        // order madeRows added them.
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.time > b.time; });
        return;
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Names compare in lower case, so "anna" comes before "Ben", while "Émile" comes after
        // "Zoe" because é has a higher code unit than z.
        const std::optional<QString> left = a.name ? std::optional(a.name->toLower()) : std::nullopt;
        const std::optional<QString> right = b.name ? std::optional(b.name->toLower()) : std::nullopt;
        if (left && right && *left != *right) return *left < *right; // by UTF-16 code units
        // Reached when the names are equal or at least one is missing: entries with a name go
        // first, and the rest are ordered newest first.
        if (left.has_value() != right.has_value()) return left.has_value();
        return a.time > b.time;
    });
}

// Row keys. Both kinds: kind, id, title, line (the second line), accessLine (empty when none),
// access (the opaque access), accessTitle (of the access dialog), showAccess.
// Accounts: owner, showReset, showTakeAway. Codes: code (empty when not shown), copyLabel, deleteLabel.
QVariantMap KsServerPeopleModel::userRow(const KsUser& user, const QHash<QString, QString>& codeFor,
                                         const QDateTime& now) const {
    QString line;
    if (user.owner) {
        line = QStringLiteral("Owner");
    } else {
        line = user.created ? QStringLiteral("Joined ") + ksDay(*user.created) : QStringLiteral("Joined with a code");
        const auto madeFor = codeFor.constFind(user.id);
        // The note appears only when the name on the code differs by more than case: a code for
        // "Mum" used by "mum" adds nothing, but used by "Anna" it adds "code made for Mum".
        if (madeFor != codeFor.constEnd() && madeFor->compare(user.name, Qt::CaseInsensitive) != 0)
            line += QStringLiteral(" · code made for ") + *madeFor;
        // A reset code whose time is over is not mentioned, though the account still carries its
        // expiry.
        if (user.resetExpires && *user.resetExpires > now)
            line += QStringLiteral(" · reset code until ") + ksDay(*user.resetExpires);
    }
    const bool access = has("access");
    return {
        {QStringLiteral("kind"), QStringLiteral("user")},
        {QStringLiteral("id"), user.id},
        {QStringLiteral("title"), user.name},
        {QStringLiteral("line"), line},
        {QStringLiteral("accessLine"), !user.owner && access ? user.access.summary() : QString()},
        {QStringLiteral("access"), ksAccessValue(user.access)},
        {QStringLiteral("accessTitle"), QStringLiteral("What %1 can do and see").arg(user.name)},
        {QStringLiteral("owner"), user.owner},
        {QStringLiteral("showAccess"), !user.owner && access},
        {QStringLiteral("showReset"), !user.owner && has("recovery")},
        {QStringLiteral("showTakeAway"), !user.owner},
    };
}

QVariantMap KsServerPeopleModel::inviteRow(const KsInvite& invite, const QDateTime& now) const {
    const QString title = invite.forName ? *invite.forName : QStringLiteral("Code made ") + ksDay(invite.made);
    const bool ranOut = invite.expiredAt(now);
    QString line;
    // Reading expires without a test relies on expiredAt being true only for a code that has an
    // expiry.
    if (ranOut) line = QStringLiteral("Code · ran out ") + ksDay(*invite.expires);
    else if (!invite.expires) line = QStringLiteral("Code · not used · never runs out");
    else line = QStringLiteral("Code · not used · works until ") + ksDay(*invite.expires);
    // The access summary and the access dialog hang on two different features, so a server with
    // "access" but not "code-access" shows the summary alone. A code that ran out has an empty
    // "code" and no dialog, but can still be deleted.
    return {
        {QStringLiteral("kind"), QStringLiteral("invite")},
        {QStringLiteral("id"), invite.id},
        {QStringLiteral("title"), title},
        {QStringLiteral("line"), line},
        {QStringLiteral("accessLine"), has("access") ? invite.access.summary() : QString()},
        {QStringLiteral("access"), ksAccessValue(invite.access)},
        {QStringLiteral("accessTitle"), invite.forName ? QStringLiteral("What %1 can do and see").arg(*invite.forName)
                                                       : QStringLiteral("What they can do and see")},
        {QStringLiteral("showAccess"), has("code-access") && !ranOut},
        {QStringLiteral("code"), invite.code && !ranOut ? *invite.code : QString()},
        {QStringLiteral("copyLabel"), QStringLiteral("Copy the code for ") + title},
        {QStringLiteral("deleteLabel"), QStringLiteral("Delete the code for ") + title},
    };
}

void KsServerPeopleModel::remakeRows() {
    QVariantList made = madeRows();
    // Going from empty to empty is silent; otherwise rowsChanged is emitted even if the new rows
    // equal the old ones.
    if (made.isEmpty() && rows_.isEmpty()) return;
    rows_ = std::move(made);
    Q_EMIT rowsChanged();
}

QVariantList KsServerPeopleModel::madeRows() const {
    if (!loaded()) return {};
    // The clock is read once for the whole list, so no two rows judge expiry by different times.
    const QDateTime at = now();
    QHash<QString, QString> codeFor;
    // Used codes get no row of their own, but they still tell which name an account's code was
    // made for. If several codes point to one account, the last in the list wins.
    for (const KsInvite& invite : *invites_)
        if (invite.userId && invite.forName) codeFor.insert(*invite.userId, *invite.forName);
    QList<Entry> entries;
    entries.reserve(users_->size() + invites_->size());
    // An account without a creation time counts as made in 1970, which puts it at the end when
    // sorting by date added.
    for (const KsUser& user : *users_)
        entries.append({user.created.value_or(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)), user.name,
                        userRow(user, codeFor, at)});
    for (const KsInvite& invite : *invites_)
        if (!invite.used) entries.append({invite.made, invite.forName, inviteRow(invite, at)});
    order(entries, sortByName_);
    QVariantList list;
    list.reserve(entries.size());
    for (Entry& entry : entries) list.append(std::move(entry.row));
    return list;
}

QString KsServerPeopleModel::takeAwayTitle(const QString& name) const {
    return QStringLiteral("Take %1’s access away?").arg(name);
}

QString KsServerPeopleModel::takeAwayText(const QString& name) const {
    // Both values go in with one arg call, which fills each place of %1 and leaves any "%2" inside
    // the name as it is.
    return QStringLiteral("%1 can no longer sign in to %2, and every device signed in as %1 is signed out.")
        .arg(name, server_ ? server_->displayName() : QString());
}

QCoro::Task<bool> KsServerPeopleModel::run(Job job) {
    // Without a server, or after closing, the job is never started and the error of an earlier one
    // stays.
    if (!server_ || closed_) co_return false;
    QPointer<KsServerPeopleModel> self(this);
    const int session = session_;
    const QString name = server_->displayName();
    busy_ = true;
    error_.reset();
    Q_EMIT changed();
    std::optional<QString> failure;
    try {
        // The job is taken by value because its coroutine reads the lambda's captures after each
        // wait; they live in the job object, which this frame keeps until the job is done.
        QCoro::Task<void> running = job();
        co_await std::move(running);
    } catch (const KsServerException& refused) {
        failure = ks::messageOf(refused);
    } catch (const std::exception&) {
        failure = QStringLiteral("Can’t reach ") + name + QStringLiteral(".");
    }
    // self comes first, as the other tests read members. After a close or a change of server the
    // busy flag and the error belong to the new state, so they are left alone.
    if (!self || closed_ || session != session_) co_return false;
    busy_ = false;
    error_ = failure;
    // Also done after a failure, because a job may have stored one list before the next request
    // failed.
    remakeRows();
    Q_EMIT changed();
    co_return !failure;
}

QCoro::Task<bool> KsServerPeopleModel::loading() {
    const int session = session_;
    QPointer<KsServerPeopleModel> self(this);
    Job job = [this, self, session]() -> QCoro::Task<void> {
        // A local guarded pointer can be tested after the wait, even when the model that holds
        // server_ is gone.
        QPointer<KsServerBackend> server = server_;
        QList<KsInvite> invites = co_await server->invites();
        // The server is tested as well, because it is asked again for the accounts below.
        if (!self || session != session_ || !server) co_return;
        invites_ = std::move(invites);
        QList<KsUser> users = co_await server->users();
        if (!self || session != session_) co_return;
        users_ = std::move(users);
    };
    QCoro::Task<bool> running = run(std::move(job));
    co_return co_await std::move(running);
}

QCoro::Task<bool> KsServerPeopleModel::reloadingInvites() {
    const int session = session_;
    QPointer<KsServerPeopleModel> self(this);
    Job job = [this, self, session]() -> QCoro::Task<void> {
        QList<KsInvite> invites = co_await server_->invites();
        // A failed request throws before this point, so the earlier list stays and only the error
        // changes.
        if (self && session == session_) invites_ = std::move(invites);
    };
    QCoro::Task<bool> running = run(std::move(job));
    co_return co_await std::move(running);
}

QCoro::Task<bool> KsServerPeopleModel::reloadingUsers() {
    const int session = session_;
    QPointer<KsServerPeopleModel> self(this);
    Job job = [this, self, session]() -> QCoro::Task<void> {
        QList<KsUser> users = co_await server_->users();
        if (self && session == session_) users_ = std::move(users);
    };
    QCoro::Task<bool> running = run(std::move(job));
    co_return co_await std::move(running);
}

QCoro::Task<bool> KsServerPeopleModel::deleting(QString id) {
    const int session = session_;
    QPointer<KsServerPeopleModel> self(this);
    Job job = [this, self, session, id]() -> QCoro::Task<void> {
        QPointer<KsServerBackend> server = server_;
        // The list is read again after the delete and not edited here. A refused delete throws
        // past that, so its row stays.
        co_await server->deleteInvite(id);
        if (!self || session != session_ || !server) co_return;
        QList<KsInvite> invites = co_await server->invites();
        if (self && session == session_) invites_ = std::move(invites);
    };
    QCoro::Task<bool> running = run(std::move(job));
    co_return co_await std::move(running);
}

QCoro::Task<bool> KsServerPeopleModel::resetting(QString userId) {
    const int session = session_;
    QPointer<KsServerPeopleModel> self(this);
    std::optional<KsResetCode> made;
    // made is captured by reference, which holds because this coroutine waits for run, and run
    // waits for the job.
    Job job = [this, self, session, userId, &made]() -> QCoro::Task<void> {
        QPointer<KsServerBackend> server = server_;
        KsResetCode code = co_await server->makeResetCode(userId);
        if (!self || session != session_ || !server) co_return;
        QList<KsUser> users = co_await server->users();
        if (!self || session != session_) co_return;
        users_ = std::move(users);
        // Stored last, so a code is announced only once the reloaded accounts are in place too.
        made = std::move(code);
    };
    QCoro::Task<bool> running = run(std::move(job));
    const bool done = co_await std::move(running);
    // A job that ended early also counts as done for run, so made is tested as well; without a
    // code no signal is sent.
    if (!done || !made || !self || closed_) co_return done;
    QString userName;
    // The name comes from the list just reloaded, and stays empty if the account is no longer in
    // it.
    for (const KsUser& user : *users_)
        if (user.id == userId) userName = user.name;
    Q_EMIT resetCodeMade(server_ ? server_->displayName() : QString(), userName, made->code, ksDay(made->expires));
    co_return done;
}

QCoro::Task<bool> KsServerPeopleModel::takingAway(QString userId) {
    const int session = session_;
    QPointer<KsServerPeopleModel> self(this);
    Job job = [this, self, session, userId]() -> QCoro::Task<void> {
        QPointer<KsServerBackend> server = server_;
        co_await server->removeUser(userId);
        if (!self || session != session_ || !server) co_return;
        // Both lists are read again, since account rows also draw on the codes. The codes are
        // stored first, so they stay updated even if the request for the accounts fails.
        QList<KsInvite> invites = co_await server->invites();
        if (!self || session != session_ || !server) co_return;
        invites_ = std::move(invites);
        QList<KsUser> users = co_await server->users();
        if (self && session == session_) users_ = std::move(users);
    };
    QCoro::Task<bool> running = run(std::move(job));
    co_return co_await std::move(running);
}

// Loads and reloads do not test busy_, so they can start while another job runs. Their result is
// not used here; a failure reaches the view through error_.
void KsServerPeopleModel::load() { ksDetached(loading(), QStringLiteral("people load: ")); }
void KsServerPeopleModel::reloadUsers() { ksDetached(reloadingUsers(), QStringLiteral("people load: ")); }
void KsServerPeopleModel::reloadInvites() { ksDetached(reloadingInvites(), QStringLiteral("people load: ")); }
void KsServerPeopleModel::deleteInvite(const QString& id) {
    // A second action is ignored, not queued, while a job runs; the same holds for the two methods
    // below.
    if (busy_) return;
    ksDetached(deleting(id), QStringLiteral("code delete: "));
}
void KsServerPeopleModel::resetPassword(const QString& userId) {
    if (busy_) return;
    ksDetached(resetting(userId), QStringLiteral("reset code: "));
}
void KsServerPeopleModel::takeAway(const QString& userId) {
    if (busy_) return;
    ksDetached(takingAway(userId), QStringLiteral("access removal: "));
}

void KsServerPeopleModel::copy(const QString& code) {
    if (closed_) return;
    copied_->copy(code);
}

void KsServerPeopleModel::closed() {
    closed_ = true;
    // The jobs test the session and not closed_ before they store an answer, so moving it on keeps
    // a late one from refilling the lists cleared below.
    ++session_;
    copied_->stop();
    invites_.reset();
    users_.reset();
    busy_ = false;
    // With the lists gone this empties the rows, and the view hears of it only if there were some.
    remakeRows();
    Q_EMIT changed();
}

} // namespace app
