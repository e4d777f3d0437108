/*
 * Takes the user from a typed or discovered address to a signed-in server, through steps for a
 * code, sign-in, owner account, joining and new password. going() runs the current step against a
 * door kept between steps, then moves on, sets an error or emits handedOver with the token.
 * Pairing links take their own path through pairWith(). busy_ keeps requests from overlapping, and
 * its setter emits changed, which also publishes an error or step set before it. Coroutines hold a
 * copy of alive_ and test it after waiting, because closed() may have ended the flow meanwhile.
 */
#include "app/ui/settings/ks/ks_add_flow.h"

#include "app/backends/ksserver/ks_discovery.h"
#include "app/backends/ksserver/ks_server_backend.h"
#include "app/backends/ksserver/ks_server_door.h"
#include "app/backends/ksserver/ks_server_exception.h"
#include "app/sources/app_state.h"
#include "app/sources/server_reopening.h"
#include "app/sources/server_source.h"
#include "ks_core/base/clock_wait.h"
#include "ks_core/base/detached_task.h"

#include <QLocale>
#include <QVariantMap>

namespace app {

namespace {

const QString notAnAddress = QStringLiteral("That does not look like a server address.");
const QString linkUsed = QStringLiteral("That link has been used, or has run out. Make another on your other device.");
const QString noPairing = QStringLiteral("That server can’t pair devices yet. Update it, then try again.");

// Rethrows to see the type inside the exception_ptr. Anything but a KsServerException gives
// nullopt; a null pointer must not be passed, as rethrowing one is undefined.
std::optional<QString> codeOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const KsServerException& refused) {
        return refused.code();
    } catch (...) {
    }
    return std::nullopt;
}

// The door asks through this, so that the question holds nothing but what it was given.
QCoro::Task<bool> askAboutKey(std::shared_ptr<bool> alive, QPointer<KsAddFlow> flow, QString key) {
    // The door may ask after the flow was closed or destroyed; that counts as a no.
    if (!*alive || !flow) co_return false;
    co_return co_await flow->confirmKey(std::move(key));
}

} // namespace

// Shared by the flow and the coroutine waiting in confirmKey(), so it lasts until both let go.
// trusted must be set before the shot is signalled, since the waiter reads it on waking.
struct KsAddFlow::KeyAnswer {
    std::shared_ptr<ks::OneShot> shot = std::make_shared<ks::OneShot>();
    bool trusted = false;
};

// stepTo() accepts these same names, so renaming one changes both directions.
QString toString(KsStep step) {
    switch (step) {
    case KsStep::code: return QStringLiteral("code");
    case KsStep::signIn: return QStringLiteral("signIn");
    case KsStep::owner: return QStringLiteral("owner");
    case KsStep::join: return QStringLiteral("join");
    case KsStep::reset: return QStringLiteral("reset");
    }
    return {};
}

namespace {

// Compares with toString() of the listed steps; a step left out of this list can't be reached by
// name.
std::optional<KsStep> stepFromString(const QString& name) {
    for (const KsStep step : {KsStep::code, KsStep::signIn, KsStep::owner, KsStep::join, KsStep::reset})
        if (toString(step) == name) return step;
    return std::nullopt;
}

} // namespace

KsAddFlow::KsAddFlow(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), clock_(options_.clock ? *options_.clock : ks::Clock::system()) {
    const ServerSource* edited =
        options_.state && !options_.editing.isEmpty() ? options_.state->serverByTag(options_.editing) : nullptr;
    if (edited) {
        url_ = edited->saved.url.value_or(QString());
        user_ = edited->saved.user.value_or(QString());
    }
    // A setup code outranks the edited server. An edited server of another kind keeps the initial
    // step.
    if (options_.setupCode) step_ = KsStep::owner;
    else if (edited && edited->saved.kind == QStringLiteral("ksserver")) step_ = KsStep::signIn;
    if (options_.setupCode) {
        code_ = *options_.setupCode;
        user_.clear();
    }
    // Comes last so that it replaces an edited server's address; going() recognises the link in
    // url_ on the code step.
    if (options_.pairLink) url_ = *options_.pairLink;
    // The address field marks the found server it names.
    connect(this, &KsAddFlow::changed, this, &KsAddFlow::showFound);
}

KsAddFlow::~KsAddFlow() { closed(); }

// Prefers the name the server reported, then the edited source's name. title() compares with the
// last text word for word, so the two must change together.
QString KsAddFlow::serverName() const {
    if (facts_ && !facts_->name.isEmpty()) return facts_->name;
    if (options_.state && !options_.editing.isEmpty())
        if (const ServerSource* source = options_.state->serverByTag(options_.editing)) return source->name();
    return QStringLiteral("the server");
}

QString KsAddFlow::title() const {
    const QString server = serverName() == QStringLiteral("the server") ? QStringLiteral("KS Server") : serverName();
    switch (step_) {
    case KsStep::owner: return QStringLiteral("Make the owner account");
    case KsStep::join: return QStringLiteral("Join ") + server;
    case KsStep::reset: return QStringLiteral("New password");
    case KsStep::signIn:
        if (!options_.editing.isEmpty()) return QStringLiteral("Sign in to ") + server;
        break;
    case KsStep::code: break;
    }
    return options_.editing.isEmpty() ? QStringLiteral("Add a server") : QStringLiteral("Edit connection");
}

QString KsAddFlow::primaryLabel() const {
    if (busy_) return step_ == KsStep::code ? QStringLiteral("Asking…") : QStringLiteral("Signing in…");
    switch (step_) {
    case KsStep::code: return QStringLiteral("Next");
    case KsStep::signIn: return QStringLiteral("Sign in");
    case KsStep::owner: return QStringLiteral("Make account");
    case KsStep::join: return QStringLiteral("Join");
    case KsStep::reset: return QStringLiteral("Set password");
    }
    return {};
}

// Only the join step waits for agreed_; going() checks it again before sending.
bool KsAddFlow::canGo() const { return !busy_ && (step_ != KsStep::join || agreed_); }

bool KsAddFlow::showsKinds() const { return step_ == KsStep::code || step_ == KsStep::signIn; }

// A flow opened with a setup code starts at the owner step and has no earlier step to return to.
bool KsAddFlow::hasBack() const { return !showsKinds() && !options_.setupCode; }

// Unlike the switches below, the text fields can change while busy, so going() copies the address
// before it waits. An equal value returns early, so a binding that writes it back doesn't emit
// again.
void KsAddFlow::setUrl(const QString& url) {
    if (url == url_) return;
    url_ = url;
    Q_EMIT changed();
}

void KsAddFlow::setUser(const QString& user) {
    if (user == user_) return;
    user_ = user;
    Q_EMIT changed();
}

void KsAddFlow::setCode(const QString& code) {
    if (code == code_) return;
    code_ = code;
    Q_EMIT changed();
}

void KsAddFlow::setAgreed(bool agreed) {
    if (busy_ || agreed == agreed_) return;
    agreed_ = agreed;
    Q_EMIT changed();
}

void KsAddFlow::setHistoryHidden(bool hidden) {
    if (busy_ || hidden == historyHidden_) return;
    historyHidden_ = hidden;
    Q_EMIT changed();
}

void KsAddFlow::setSignOutOthers(bool signOut) {
    if (busy_ || signOut == signOutOthers_) return;
    signOutOthers_ = signOut;
    Q_EMIT changed();
}

// Emits even when the value is unchanged: callers set error_ or step_ first and rely on this
// signal to show them.
void KsAddFlow::setBusy(bool busy) {
    busy_ = busy;
    Q_EMIT changed();
}

// Without purpose_ no code has been checked yet, so the line asks for both code and password; with
// it, the checked code already names the account.
QString KsAddFlow::resetLine() const {
    const QString server = serverName();
    if (!purpose_) return QStringLiteral("Type the code ") + server + QStringLiteral("’s owner gave you, and a new password.");
    const QString user = purpose_->userName.value_or(QString());
    if (purpose_->owner)
        return QStringLiteral("That’s ") + server + QStringLiteral("’s recovery code. Choose a new password for ") + user +
               QStringLiteral(", its owner.");
    return QStringLiteral("That code sets a new password for ") + user + QLatin1Char('.');
}

// Fixed to US English whatever the system locale, in local time: 15:05 becomes “3:05 PM”.
QString KsAddFlow::clockTime(const QDateTime& time) {
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(time.toLocalTime().time(), QStringLiteral("h:mm AP"));
}

QString KsAddFlow::recoveryLine() const {
    if (!recoveryUntil_) return {};
    const QString server = serverName();
    return QStringLiteral("The recovery code is in identity/recovery-code in ") + server +
           QStringLiteral("’s data folder, and in its log if the server made it. It works once, until ") +
           clockTime(*recoveryUntil_) + QStringLiteral(". On the server’s machine, ks_server recovery-code makes a new one.");
}

QString KsAddFlow::fingerprint(const QString& key) {
    QStringList groups;
    // mid() gives whatever is left at the end, so “abcdefghij” becomes “abcd efgh ij” and an empty
    // key stays empty.
    for (qsizetype i = 0; i < key.size(); i += 4) groups.append(key.mid(i, 4));
    return groups.join(QLatin1Char(' '));
}

// The count is announced when rows come or go; new contents in an existing row don't emit it.
KsFoundRows::KsFoundRows(QObject* parent) : KeyedListModel(parent) {
    connect(this, &QAbstractItemModel::rowsInserted, this, &KsFoundRows::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &KsFoundRows::countChanged);
}

QHash<int, QByteArray> KsFoundRows::roleNames() const {
    return {{nameRole, "foundName"}, {addressRole, "foundAddress"}, {selectedRole, "foundSelected"}, {labelRole, "foundLabel"}};
}

QVariant KsFoundRows::valueOf(const KsFoundRow& row, int, int role) const {
    switch (role) {
    case nameRole: return row.name;
    case addressRole: return row.address;
    case selectedRole: return row.selected;
    case labelRole: return QStringLiteral("Use ") + row.name + QStringLiteral(" at ") + row.address;
    default: return {};
    }
}

// Rebuilds the rows from discovery and marks the one whose address equals the typed text, ignoring
// case and outer spaces. It also runs on the flow's own changed, so it must not emit that signal,
// or it would call itself without end.
void KsAddFlow::showFound() {
    QList<KsFoundRow> rows;
    if (discovery_) {
        const QString typed = url_.trimmed().toLower();
        for (const KsFound& server : discovery_->found())
            rows.append(KsFoundRow{server.name, server.address, typed == server.address.toLower()});
    }
    found_.showRows(std::move(rows));
}

void KsAddFlow::listen() {
    // Discovery starts at most once per flow and not after closing, so repeated calls do nothing.
    if (discovery_ || !open_) return;
    discovery_ = std::make_unique<KsDiscovery>(options_.makeBrowser);
    connect(discovery_.get(), &KsDiscovery::changed, this, [this] {
        if (open_) showFound();
    });
    ks::runDetached(discovery_->start(), QStringLiteral("KS Server discovery: "));
}

// Clears the error of the step being left, so an error meant for the new step has to be set after
// this call.
void KsAddFlow::move(KsStep step) {
    step_ = step;
    error_.clear();
    Q_EMIT changed();
}

void KsAddFlow::stepTo(const QString& name) {
    const std::optional<KsStep> step = stepFromString(name);
    if (!step || busy_) return;
    // Going through toReset() drops the purpose, recovery time and code left from an earlier
    // visit.
    if (*step == KsStep::reset) {
        toReset(std::nullopt);
        return;
    }
    move(*step);
}

void KsAddFlow::back() {
    if (busy_ || !hasBack()) return;
    // A reset without a purpose goes back to sign-in. Owner, join and a reset opened by a checked
    // code go back to the code step.
    move(step_ == KsStep::reset && !purpose_ ? KsStep::signIn : KsStep::code);
}

void KsAddFlow::toReset(std::optional<KsCodeFor> purpose) {
    purpose_ = std::move(purpose);
    recoveryUntil_.reset();
    signOutOthers_ = false;
    // With a purpose, the typed code is the one resetPassword() will send, so it is kept;
    // otherwise the field starts empty for a code still to come.
    if (!purpose_) code_.clear();
    move(KsStep::reset);
}

void KsAddFlow::useFound(const QString& address) {
    if (busy_) return;
    url_ = address;
    error_.clear();
    Q_EMIT changed();
}

// Both sides are trimmed and lower-cased; the first match wins, and nothing is found before
// listen().
std::optional<KsFound> KsAddFlow::foundAt(const QString& address) const {
    if (!discovery_) return std::nullopt;
    const QString wanted = address.trimmed().toLower();
    for (const KsFound& server : discovery_->found())
        if (server.address.trimmed().toLower() == wanted) return server;
    return std::nullopt;
}

// Only the edited server's saved key is known; a key from an announcement on the network is
// anyone's to send, so such a server is asked about before anything private goes to it.
std::optional<QString> KsAddFlow::knownKeyFor(const QString& address) const {
    if (!options_.state || options_.editing.isEmpty()) return std::nullopt;
    const ServerSource* source = options_.state->serverByTag(options_.editing);
    if (!source || source->saved.kind != QStringLiteral("ksserver")) return std::nullopt;
    const std::optional<QUrl> here = ksServerUri(address);
    const std::optional<QUrl> saved = source->saved.url ? ksServerUri(*source->saved.url) : std::nullopt;
    // The saved key says nothing about any other address, so once the user types a different one
    // there is no known key.
    if (!here || !saved || *here != *saved) return std::nullopt;
    // The backend's key comes first; the saved server id stands in only when it has the form of a
    // key.
    if (const auto* backend = qobject_cast<const KsServerBackend*>(source->backend()))
        if (const std::optional<QString> key = backend->key()) return key;
    if (source->saved.serverId && isKsServerKey(*source->saved.serverId)) return source->saved.serverId;
    return std::nullopt;
}

void KsAddFlow::guard(KsServerDoor& door) {
    // Captures alive_ and a QPointer instead of a bare this, since a door held by a running
    // coroutine can outlive the flow.
    door.setKeyConfirmation([alive = alive_, flow = QPointer<KsAddFlow>(this)](QString key) {
        return askAboutKey(alive, flow, std::move(key));
    });
}

void KsAddFlow::hold(std::shared_ptr<KsServerDoor> door, const QString& address) {
    // One door is held at a time, and the replaced one is closed; passing the held door again must
    // not close it.
    if (door_ && door_ != door) door_->close();
    door_ = std::move(door);
    doorAddress_ = address;
}

// Gives the door for an address, or null with error_ set if it can't be opened. Without app state
// it gives null and sets no error.
std::shared_ptr<KsServerDoor> KsAddFlow::doorFor(const QString& address) {
    if (!options_.state) return nullptr;
    KsDoorOpening opening = options_.state->ksServerDoor(address, knownKeyFor(address));
    if (!opening.door) {
        error_ = opening.message.value_or(notAnAddress);
        Q_EMIT changed();
        return nullptr;
    }
    if (door_ && door_->address() == opening.door->address()) {
        // The new door served only to compare addresses, so it is closed and the held one goes on.
        opening.door->close();
        return door_; // it keeps the key it learned and the proofs of codes
    }
    std::shared_ptr<KsServerDoor> door(std::move(opening.door));
    guard(*door);
    hold(door, address);
    return door;
}

// Puts up the key question and waits for answerKey(), closed() or the time limit; the last two
// count as a no.
QCoro::Task<bool> KsAddFlow::confirmKey(QString key) {
    if (!open_) co_return false;
    const std::optional<KsFound> found = foundAt(url_);
    // The question names the server by its announcement, then by its reported facts, then by what
    // was typed.
    QString name = found ? found->name : QString();
    if (name.isEmpty() && facts_ && !facts_->name.isEmpty()) name = facts_->name;
    if (name.isEmpty()) name = url_.trimmed();
    keyAnswer_ = std::make_shared<KeyAnswer>();
    const std::shared_ptr<KeyAnswer> answer = keyAnswer_;
    keyQuestion_ = std::make_pair(name, fingerprint(key));
    Q_EMIT changed();
    auto alive = alive_;
    const bool answered = co_await ks::OneShot::wait(answer->shot, clock_, keyQuestionMs);
    // Another question may have replaced this one during the wait, and its prompt must stay up.
    // alive is read first because members can't be touched once the flow is gone.
    if (*alive && keyAnswer_ == answer) {
        keyQuestion_.reset();
        keyAnswer_.reset();
        Q_EMIT changed();
    }
    co_return answered && answer->trusted;
}

void KsAddFlow::answerKey(bool trusted) {
    // An answer that comes after the time ran out finds no question and is dropped.
    if (!keyAnswer_) return;
    keyAnswer_->trusted = trusted;
    keyAnswer_->shot->signal();
}

void KsAddFlow::hand(const QString& address, const QString& token, const std::optional<QString>& name) {
    // The key comes from the held door, so hold() must run before this, as it does in pairWith().
    const std::optional<QString> key = door_ ? door_->key() : std::nullopt;
    Q_EMIT handedOver(address, token, key, name);
}

QString KsAddFlow::codeRefused(const QString& code) const {
    if (code == QStringLiteral("invite.used"))
        return QStringLiteral("That code has been used. If it made your account, sign in with your name and password.");
    const QString server = facts_ && !facts_->name.isEmpty() ? facts_->name : QStringLiteral("this server");
    return QStringLiteral("That code doesn't work on ") + server +
           QStringLiteral(". The setup code works once, to make the owner account; after that, the owner signs in with "
                          "their name and password, or gets a recovery code with Forgot your password.");
}

// Turns a failed request into an error text and, where a code was refused, a step back. It emits
// nothing itself; going() calls setBusy(false) afterwards, which does.
void KsAddFlow::failed(const std::exception_ptr& failure, KsStep failedStep, bool failedWithPurpose) {
    const QUrl address = door_ ? door_->address() : QUrl();
    error_ = AppState::ksServerFailure(failure, address);
    const QString code = codeOf(failure).value_or(QString());
    const bool inviteCode = code.startsWith(QStringLiteral("invite."));
    // An invite refused on the join step leads back to the code step. A reset without a purpose
    // stays where it is, because its code is typed there, and so does a flow opened with a setup
    // code.
    if ((inviteCode || code == QStringLiteral("setup.code-wrong")) && !options_.setupCode &&
        !(step_ == KsStep::reset && !purpose_))
        step_ = KsStep::code;
    // Example: a reset opened by a checked recovery code fails with invite.used. The step is now
    // code, failedStep is reset, and the recovery text is shown instead of the one from
    // codeRefused().
    if (step_ == KsStep::code && inviteCode && failedStep == KsStep::reset && failedWithPurpose) {
        // purpose_ is the one the reset was entered with
        const QString server = facts_ && !facts_->name.isEmpty() ? facts_->name : QStringLiteral("the server");
        error_ = purpose_ && purpose_->owner
                     ? QStringLiteral("That recovery code doesn't work any more. Make a new one with Forgot your password.")
                     : QStringLiteral("That code doesn't work any more. Ask ") + server + QStringLiteral("'s owner for a new one.");
    } else if (step_ == KsStep::code && (code == QStringLiteral("invite.wrong") || code == QStringLiteral("invite.used"))) {
        error_ = codeRefused(code);
    }
    // Set-up is already done, so making an owner can't go on and sign-in takes over. Placed last
    // so that it overrides the step chosen above.
    if (code == QStringLiteral("setup.done")) step_ = KsStep::signIn;
}

void KsAddFlow::go(const QString& password) { ks::runDetached(going(password), QStringLiteral("KS Server step: ")); }

QCoro::Task<void> KsAddFlow::going(QString password) {
    if (busy_ || !open_) co_return;
    if (step_ == KsStep::code) {
        // pairWith() sets busy_ itself and returns at once if it is already set, so a link is
        // handled before this method's own setBusy(true).
        if (std::optional<KsPairLink> link = KsPairLink::parse(url_.trimmed())) {
            co_await pairWith(std::move(*link));
            co_return;
        }
    }
    const QString address = url_.trimmed();
    const std::shared_ptr<KsServerDoor> door = doorFor(address);
    if (!door) co_return;
    // This copy and the local door live in the coroutine's frame, so both stay valid if the flow
    // is destroyed during a wait.
    auto alive = alive_;
    // The step and purpose can change while the request runs, and failed() needs the ones it began
    // with.
    const KsStep stepAtStart = step_;
    const bool withPurpose = purpose_.has_value();
    error_.clear();
    setBusy(true);
    std::exception_ptr failure;
    std::optional<KsSignedIn> signedIn;
    try {
        switch (stepAtStart) {
        case KsStep::code: {
            const KsServerFacts facts = co_await door->facts();
            // alive is tested before open_, which is a member and can't be read once the flow is
            // gone.
            if (!*alive || !open_) co_return;
            facts_ = facts;
            if (!facts.hasAccounts()) {
                // The code is the token; it goes to a server reached for the first time only
                // once the user knows its key.
                const std::optional<QString> key = door->key();
                // The user is asked only when the door has learned a key and none is known for
                // this address.
                bool trusted = !key || knownKeyFor(address).has_value();
                if (!trusted) {
                    const QString asked = *key;
                    trusted = co_await confirmKey(asked);
                }
                if (!*alive || !open_) co_return;
                if (!trusted) {
                    error_ = AppState::ksServerFailure(
                        std::make_exception_ptr(KsServerException(std::nullopt, QStringLiteral("server.key-unconfirmed"),
                                                                  QStringLiteral("This app doesn't know that server yet, and its "
                                                                                 "key wasn't confirmed, so nothing private was "
                                                                                 "sent to it."))),
                        door->address());
                    // Leaves the switch, not the method, so busy_ is still cleared below.
                    break;
                }
                hand(address, KsServerDoor::keptCode(code_), std::nullopt);
                break;
            }
            if (facts.setUp) {
                // A server that can't check codes keeps this default, so the code is taken as an
                // invitation and first put to the server by accept().
                KsCodeFor purpose = KsCodeFor::notReset();
                if (facts.checksCodes()) {
                    const QString typed = code_;
                    purpose = co_await door->checkCode(typed);
                }
                if (!*alive || !open_) co_return;
                if (purpose.reset) {
                    toReset(purpose);
                } else {
                    const KsRights rights = co_await door->rights();
                    if (!*alive || !open_) co_return;
                    rights_ = rights;
                    // Agreement belongs to the rights just fetched, so an earlier one doesn't
                    // carry over.
                    agreed_ = false;
                    user_.clear();
                    move(KsStep::join);
                }
            } else {
                user_.clear();
                // The server isn't set up yet; the typed code is kept, and setUp() sends it along
                // with the new account.
                move(KsStep::owner);
            }
            break;
        }
        case KsStep::signIn: signedIn = co_await door->signIn(user_, password); break;
        case KsStep::owner: signedIn = co_await door->setUp(code_, user_, password); break;
        case KsStep::join:
            // The version sent is that of the rights fetched on the code step. Without rights or
            // agreement nothing is sent and the step ends with no token.
            if (rights_ && agreed_)
                signedIn = co_await door->accept(code_, user_, password, historyHidden_, rights_->version);
            break;
        case KsStep::reset: signedIn = co_await door->resetPassword(code_, password, signOutOthers_); break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || !open_) co_return;
    if (failure) failed(failure, stepAtStart, withPurpose);
    setBusy(false);
    // Comes last because a listener may close the flow in response, and nothing here touches its
    // members afterwards.
    if (signedIn) hand(address, signedIn->token, signedIn->me.name);
}

void KsAddFlow::forgot() { ks::runDetached(forgetting(), QStringLiteral("KS Server recovery: ")); }

QCoro::Task<void> KsAddFlow::forgetting() {
    if (busy_ || !open_) co_return;
    const QString address = url_.trimmed();
    if (address.isEmpty()) {
        error_ = QStringLiteral("Type the server's address first.");
        Q_EMIT changed();
        co_return;
    }
    // This also leaves the door held in door_, which askRecovery() depends on.
    const std::shared_ptr<KsServerDoor> door = doorFor(address);
    if (!door) co_return;
    auto alive = alive_;
    error_.clear();
    setBusy(true);
    std::exception_ptr failure;
    std::optional<KsServerFacts> facts;
    try {
        facts = co_await door->facts();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || !open_) co_return;
    if (failure) {
        error_ = AppState::ksServerFailure(failure, door->address());
    } else {
        facts_ = facts;
        // toReset() also clears error_ and emits while still busy; the setBusy(false) below then
        // frees the new step.
        if (facts->recovers()) toReset(std::nullopt);
        else error_ = facts->name + QStringLiteral(" can't reset passwords yet. Update it, then try again.");
    }
    setBusy(false);
}

void KsAddFlow::askRecovery() { ks::runDetached(recovering(), QStringLiteral("KS Server recovery: ")); }

QCoro::Task<void> KsAddFlow::recovering() {
    // Uses the door held from an earlier request and does nothing if there is none.
    const std::shared_ptr<KsServerDoor> door = door_;
    if (!door || busy_ || !open_) co_return;
    auto alive = alive_;
    error_.clear();
    setBusy(true);
    std::exception_ptr failure;
    std::optional<QDateTime> until;
    try {
        until = co_await door->askRecovery();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || !open_) co_return;
    if (failure) {
        error_ = AppState::ksServerFailure(failure, door->address());
        // With no owner there is no password to recover; the code step can lead on to making the
        // owner account.
        if (codeOf(failure) == QStringLiteral("recovery.no-owner")) step_ = KsStep::code;
    } else {
        // If no end time comes back, recoveryDefaultSecs is counted from now on the flow's clock.
        recoveryUntil_ = until ? *until : QDateTime::fromMSecsSinceEpoch(clock_.nowMs()).addSecs(recoveryDefaultSecs);
    }
    setBusy(false);
}

// Tries the link's addresses in order until one pairs or a server replies with a refusal. Errors
// are gathered in lastError and shown only if none pairs.
QCoro::Task<void> KsAddFlow::pairWith(KsPairLink link) {
    if (busy_ || !open_) co_return;
    auto alive = alive_;
    error_.clear();
    setBusy(true);
    std::optional<QString> lastError;
    bool paired = false;
    for (const QString& each : link.addresses) {
        const std::optional<QUrl> uri = ksServerUri(each);
        if (!uri) {
            lastError = notAnAddress;
            continue;
        }
        const auto door = std::make_shared<KsServerDoor>(*uri, nullptr, link.id);
        std::exception_ptr failure;
        std::optional<KsSignedIn> signedIn;
        try {
            // The facts request has its own time limit, which decides how long a silent address
            // holds up the next one; pairing then gets 30 seconds.
            door->setTimeoutMs(int(pairingFactsMs));
            const KsServerFacts facts = co_await door->facts();
            door->setTimeoutMs(30'000);
            // Checked before the secret is sent. This exception carries no status, so the loop
            // goes on to the next address.
            if (!facts.features.contains(QStringLiteral("pairing")))
                throw KsServerException(std::nullopt, QStringLiteral("pairing.unknown"), noPairing);
            signedIn = co_await door->pair(link.secret);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!*alive || !open_) {
            door->close();
            co_return;
        }
        if (signedIn) {
            // Held before the handover, as hand() reads the key from door_.
            hold(door, each);
            setBusy(false);
            hand(each, signedIn->token, signedIn->me.name);
            paired = true;
            break;
        }
        door->close();
        bool answered = false;
        try {
            std::rethrow_exception(failure);
        } catch (const KsServerException& refused) {
            lastError = refused.code() == QStringLiteral("pairing.secret-invalid") ? linkUsed : refused.message();
            // A status means a server replied, so the remaining addresses are not tried.
            answered = refused.status().has_value();
        } catch (...) {
            // A failure of another kind doesn't replace an error kept from an earlier address,
            // while a KsServerException does.
            if (!lastError) lastError = couldNot(failure, *uri);
        }
        if (answered) break;
    }
    if (paired) co_return;
    error_ = lastError.value_or(QStringLiteral("None of the link’s addresses answered."));
    setBusy(false);
}

void KsAddFlow::closed() {
    if (!open_) return;
    // Cleared before anything is signalled or closed, so coroutines woken by that see the flow has
    // ended and leave its members alone.
    open_ = false;
    *alive_ = false;
    // Wakes confirmKey() with a no instead of leaving it to its time limit.
    if (keyAnswer_) {
        keyAnswer_->trusted = false;
        keyAnswer_->shot->signal();
    }
    if (door_) door_->close();
    if (discovery_) {
        // Disconnected first, so a change announced during dispose() doesn't reach the flow.
        discovery_->disconnect(this);
        discovery_->dispose();
    }
}

} // namespace app
