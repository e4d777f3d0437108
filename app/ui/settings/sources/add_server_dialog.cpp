#include "app/ui/settings/sources/add_server_dialog.h"

#include "app/backends/jellyfin/jellyfin_backend.h"
#include "app/backends/ksserver/dns_sd_browser.h"
#include "app/backends/ksserver/ks_server_backend.h"
#include "app/sources/app_state.h"
#include "app/sources/server_source.h"
#include "app/ui/settings/ks/ks_add_flow.h"
#include "ks_core/base/detached_task.h"

#include <QVariantMap>

namespace app {
namespace {

ks::Clock*& addServerClock() {
    static ks::Clock* clock = &ks::Clock::system();
    return clock;
}

std::function<std::unique_ptr<DnsSdBrowser>()>& ksBrowser() {
    static std::function<std::unique_ptr<DnsSdBrowser>()> make;
    return make;
}

const QString unreachableQuick = QStringLiteral("Can’t reach the server to check the code. Try again.");

// The actions the dialog closes with. They are coroutines of their own, taking their arguments by
// value, so that nothing they use lives in the function object that starts them. The edited
// source is looked up when the action runs: it may have gone meanwhile.
QCoro::Task<void> plexSignIn(QPointer<AppState> state) {
    if (state) co_await state->startSignIn();
}

QCoro::Task<void> connectTyped(QPointer<AppState> state, QString kind, QString address, QString user, QString password,
                               QString editing) {
    if (!state) co_return;
    ServerSource* replacing = editing.isEmpty() ? nullptr : state->serverByTag(editing);
    if (kind == QStringLiteral("subsonic")) co_await state->connectSubsonic(address, user, password, replacing);
    else co_await state->connectJellyfin(address, user, password, replacing);
}

QCoro::Task<void> connectKs(QPointer<AppState> state, QString address, QString token, QString editing,
                            std::optional<QString> key, std::optional<QString> name) {
    if (!state) co_return;
    ServerSource* replacing = editing.isEmpty() ? nullptr : state->serverByTag(editing);
    co_await state->connectKsServer(address, token, replacing, key, name);
}

QCoro::Task<void> finishQuick(QPointer<AppState> state, std::shared_ptr<JellyfinQuickConnect> quick, QString editing) {
    if (!state) co_return;
    ServerSource* replacing = editing.isEmpty() ? nullptr : state->serverByTag(editing);
    co_await state->finishJellyfinQuickConnect(quick, replacing);
}

} // namespace

AddServerModel::AddServerModel(QObject* parent) : QObject(parent) {}

AddServerModel::~AddServerModel() {
    *alive_ = false;
    closed();
}

void AddServerModel::setClock(ks::Clock& clock) { addServerClock() = &clock; }

void AddServerModel::setKsBrowser(std::function<std::unique_ptr<DnsSdBrowser>()> make) { ksBrowser() = std::move(make); }

QObject* AddServerModel::ks() const { return ks_.get(); }

void AddServerModel::setOwnerSetup(bool ownerSetup) {
    if (ownerSetup == ownerSetup_) return;
    ownerSetup_ = ownerSetup;
    renewKs();
    Q_EMIT changed();
}

void AddServerModel::setPairLink(const QString& link) {
    if (link == pairLink_) return;
    pairLink_ = link;
    url_ = link;
    renewKs();
    Q_EMIT changed();
}

void AddServerModel::renewKs() {
    if (ks_) {
        ks_->disconnect(this);
        ks_->closed();
        ks_.reset();
    }
    if (picked_ != QStringLiteral("ksserver") || !open_) return;
    KsAddFlow::Options options;
    options.state = state_;
    options.editing = editing_;
    if (ownerSetup_) {
        // The access token this device holds for a server without owner is the code it was added with.
        if (const ServerSource* source = edited())
            if (const auto* backend = qobject_cast<const KsServerBackend*>(source->backend())) options.setupCode = backend->token();
    }
    if (!pairLink_.isEmpty()) options.pairLink = pairLink_;
    options.makeBrowser = ksBrowser();
    options.clock = addServerClock();
    ks_ = std::make_unique<KsAddFlow>(std::move(options));
    connect(ks_.get(), &KsAddFlow::changed, this, &AddServerModel::changed);
    connect(ks_.get(), &KsAddFlow::handedOver, this,
            [this](QString address, QString token, std::optional<QString> key, std::optional<QString> name) {
                QPointer<AppState> state = state_;
                const QString editing = editing_;
                action_ = [state, address, token, editing, key, name] {
                    return connectKs(state, address, token, editing, key, name);
                };
                Q_EMIT closeAsked();
            });
    ks_->listen();
}

const QList<ServerKind>& AddServerModel::table() {
    static const QList<ServerKind> kinds{
        {QStringLiteral("plex"), QStringLiteral("Plex"), QStringLiteral("Sign in with your Plex account, in your browser."), {}},
        {QStringLiteral("subsonic"), QStringLiteral("Navidrome"),
         QStringLiteral("Or Gonic, LMS or any other Subsonic-compatible server."), QStringLiteral("http://music-box:4533")},
        {QStringLiteral("jellyfin"), QStringLiteral("Jellyfin"), QStringLiteral("With your password, or a Quick Connect code."),
         QStringLiteral("http://music-box:8096")},
        {QStringLiteral("emby"), QStringLiteral("Emby"), QStringLiteral("With your username and password."),
         QStringLiteral("http://music-box:8096")},
        {QStringLiteral("ksserver"), QStringLiteral("KS Server"),
         QStringLiteral("With a code, your name and password, or a pairing link."), QStringLiteral("music-box:3650")},
    };
    return kinds;
}

QString AddServerModel::spacedCode(const QString& code) {
    return code.size() == 6 ? code.left(3) + QLatin1Char(' ') + code.mid(3) : code;
}

QObject* AddServerModel::appState() const { return state_.data(); }

void AddServerModel::setAppState(QObject* state) {
    state_ = qobject_cast<AppState*>(state);
    setEditing(editing_);
}

ServerSource* AddServerModel::edited() const {
    return state_ && !editing_.isEmpty() ? state_->serverByTag(editing_) : nullptr;
}

void AddServerModel::setEditing(const QString& tag) {
    editing_ = tag;
    if (const ServerSource* source = edited()) {
        picked_ = source->saved.kind;
        url_ = source->saved.url.value_or(QString());
        user_ = source->saved.user.value_or(QString());
    }
    pickFirst();
    renewKs();
    Q_EMIT changed();
}

void AddServerModel::setKinds(const QStringList& kinds) {
    kinds_ = kinds;
    const QString before = picked_;
    pickFirst();
    if (picked_ != before) renewKs();
    Q_EMIT changed();
}

void AddServerModel::setPlexOffered(bool offered) {
    plexOffered_ = offered;
    pickFirst();
    Q_EMIT changed();
}

QVariantList AddServerModel::offered() const {
    QVariantList list;
    for (const ServerKind& kind : table()) {
        if (kind.kind == QStringLiteral("plex") && !plexOffered_) continue;
        if (!kinds_.isEmpty() && !kinds_.contains(kind.kind)) continue;
        list.append(QVariantMap{{QStringLiteral("kind"), kind.kind},
                                {QStringLiteral("name"), kind.name},
                                {QStringLiteral("desc"), kind.desc},
                                {QStringLiteral("hint"), kind.hint}});
    }
    return list;
}

// One kind offered is picked at once (a Plex one too would close the dialog before it showed,
// so only a kind with a form is).
void AddServerModel::pickFirst() {
    if (!picked_.isEmpty()) return;
    const QVariantList kinds = offered();
    if (kinds.size() == 1) {
        const QString only = kinds.first().toMap().value(QStringLiteral("kind")).toString();
        if (only != QStringLiteral("plex")) picked_ = only;
    }
}

bool AddServerModel::canUnpick() const {
    return editing_.isEmpty() && offered().size() > 1 && !busy_ && !(ks_ && ks_->busy());
}

QString AddServerModel::title() const {
    if (quick_) return QStringLiteral("Quick Connect");
    if (ks_) return ks_->title();
    return editing_.isEmpty() ? QStringLiteral("Add a server") : QStringLiteral("Edit connection");
}

void AddServerModel::setUrl(const QString& url) {
    if (url == url_) return;
    url_ = url;
    Q_EMIT changed();
}

void AddServerModel::setUser(const QString& user) {
    if (user == user_) return;
    user_ = user;
    Q_EMIT changed();
}

QString AddServerModel::note() const {
    if (!error_.isEmpty()) return error_;
    if (picked_ == QStringLiteral("jellyfin"))
        return QStringLiteral("Quick Connect signs you in with a code instead, from another Jellyfin app where you are signed in.");
    return {};
}

QString AddServerModel::quickCode() const { return quick_ ? spacedCode(quick_->code()) : QString(); }

void AddServerModel::pick(const QString& kind) {
    if (busy_) return;
    error_.clear();
    if (kind == QStringLiteral("plex")) {
        picked_ = kind;
        QPointer<AppState> state = state_;
        action_ = [state] { return plexSignIn(state); };
        Q_EMIT changed();
        Q_EMIT closeAsked();
        return;
    }
    picked_ = kind;
    renewKs();
    Q_EMIT changed();
}

void AddServerModel::unpick() {
    if (!canUnpick()) return;
    picked_.clear();
    error_.clear();
    renewKs();
    Q_EMIT changed();
}

void AddServerModel::connectServer(const QString& password) {
    if (ks_) {
        ks_->go(password);
        return;
    }
    if (busy_ || !state_ || picked_.isEmpty() || picked_ == QStringLiteral("plex")) return;
    QPointer<AppState> state = state_;
    const QString address = url_.trimmed();
    const QString user = user_.trimmed();
    const QString kind = picked_;
    const QString editing = editing_;
    action_ = [state, kind, address, user, password, editing] {
        return connectTyped(state, kind, address, user, password, editing);
    };
    Q_EMIT closeAsked();
}

void AddServerModel::startQuick() { ks::runDetached(starting(), QStringLiteral("Quick Connect: ")); }

QCoro::Task<void> AddServerModel::starting() {
    if (busy_ || !state_ || quick_) co_return;
    auto alive = alive_;
    busy_ = true;
    error_.clear();
    Q_EMIT changed();
    QCoro::Task<QuickConnectStart> asking = state_->startJellyfinQuickConnect(url_.trimmed(), edited());
    QuickConnectStart start = co_await std::move(asking);
    if (!*alive || !open_) {
        // The dialog went while the server answered: the code is of no use.
        if (start.pending) start.pending->close();
        co_return;
    }
    busy_ = false;
    error_ = start.message.value_or(QString());
    quick_ = start.pending;
    if (quick_) {
        quickSinceMs_ = addServerClock()->monotonicMs();
        lastAnswerMs_ = quickSinceMs_;
        poll_ = addServerClock()->makeTimer();
        poll_->setRepeating(true);
        poll_->onTimeout = [this] { tick(); };
        poll_->start(pollMs);
    }
    Q_EMIT changed();
}

void AddServerModel::tick() {
    if (!quick_) return;
    const qint64 now = addServerClock()->monotonicMs();
    // A server that stopped answering, or a code never entered, does not keep the dialog waiting.
    if (now - quickSinceMs_ >= quickCapMs || now - lastAnswerMs_ >= quickSilenceMs) {
        back(unreachableQuick);
        return;
    }
    ks::runDetached(ask(quick_), QStringLiteral("Quick Connect poll: "));
}

QCoro::Task<void> AddServerModel::ask(std::shared_ptr<JellyfinQuickConnect> quick) {
    if (!quick || polling_ == quick) co_return;
    auto alive = alive_;
    polling_ = quick;
    std::optional<bool> approved;
    std::optional<int> status;
    try {
        QCoro::Task<bool> asking = quick->approved();
        approved = co_await std::move(asking);
    } catch (const JellyfinHttpException& failure) {
        status = failure.status();
    } catch (...) {
        // No answer: the next tick asks again, until the silence runs out.
    }
    if (!*alive) co_return;
    if (polling_ == quick) polling_.reset();
    if (!open_ || quick_ != quick) {
        // Left while this poll ran: the code is closed now that its request is done.
        if (quick != handed_) quick->close();
        co_return;
    }
    if (approved || status) lastAnswerMs_ = addServerClock()->monotonicMs();
    if (approved && *approved) {
        stopPoll();
        handed_ = quick;
        QPointer<AppState> state = state_;
        const QString editing = editing_;
        action_ = [state, quick, editing] { return finishQuick(state, quick, editing); };
        Q_EMIT closeAsked();
        co_return;
    }
    if (status == 404) back(QStringLiteral("The code expired before it was entered. Start again for a new one."));
    else if (status == 401) back(QStringLiteral("The server stopped taking Quick Connect. Sign in with your password."));
}

void AddServerModel::stopPoll() {
    if (poll_) poll_->stop();
    poll_.reset();
}

// A poll still waiting for its answer closes the code itself when the answer comes: closing it
// now would pull its connection from under the request.
void AddServerModel::release() {
    if (quick_ && quick_ != handed_ && polling_ != quick_) quick_->close();
    quick_.reset();
}

void AddServerModel::back(const QString& message) {
    stopPoll();
    release();
    error_ = message;
    Q_EMIT changed();
}

void AddServerModel::closed() {
    if (!open_) return;
    open_ = false;
    stopPoll();
    release();
    if (ks_) {
        ks_->disconnect(this);
        ks_->closed();
    }
}

void AddServerModel::runAction() {
    if (!action_) return;
    std::function<QCoro::Task<void>()> action = std::move(action_);
    action_ = {};
    ks::runDetached(action(), QStringLiteral("server add: "));
}

} // namespace app
