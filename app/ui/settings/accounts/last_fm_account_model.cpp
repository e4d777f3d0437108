/*
 * Works out from the scrobbler which view the account panel shows and carries out its connect,
 * cancel and disconnect actions. The scrobbler's changed signal leads to follow(), which replaces
 * the form when the view differs and then tells the bindings. connect() checks the fields and
 * hands copies to a coroutine that reports back through a callback. formNumber_ joins the two
 * paths: each replaced form raises it, and a callback carrying an older number is dropped.
 */
#include "app/ui/settings/accounts/last_fm_account_model.h"

#include "app/scrobble/last_fm_scrobbler.h"
#include "app/start/store_tree.h"
#include "app/ui/settings/accounts/scrobble_account_wording.h"
#include "ks_core/base/detached_task.h"
#include "platform/url_opener.h"

#include <QCoroTask>

#include <functional>

namespace app {

namespace {

// Parameters are taken by value because the coroutine outlives the call that starts it, and
// references could dangle after the first suspension. The QPointers turn null if either object is
// destroyed during the wait. The scrobbler must be set on entry, which connect() checks.
QCoro::Task<void> connectingLastFm(QPointer<LastFmAccountModel> model, QPointer<LastFmScrobbler> scrobbler, QString apiKey,
                             QString secret, std::function<void(std::optional<QString>)> finished) {
    std::optional<QString> problem;
    try {
        QCoro::Task<QUrl> asking = scrobbler->connect(apiKey, secret);
        co_await std::move(asking);
        // The page is opened by the scrobbler's own browser; one that does not open is no failure.
        if (scrobbler) scrobbler->openAllowPage();
    } catch (const ScrobbleError& error) {
        problem = lastFmConnectProblem(error.failure());
    } catch (...) {
        // Any other exception becomes the general problem text, so finished still runs and the
        // form does not stay busy.
        problem = lastFmConnectProblem(std::nullopt);
    }
    // The callback uses its model pointer without a check of its own and relies on this one.
    if (model) finished(problem);
}

} // namespace

LastFmAccountModel::LastFmAccountModel(QObject* parent) : QObject(parent) {}

LastFmAccountModel::~LastFmAccountModel() = default;

void LastFmAccountModel::setStores(QObject* stores) {
    auto* tree = qobject_cast<StoreTree*>(stores);
    // An object that is not a StoreTree casts to null and counts as no stores. Setting the same
    // tree again leaves the form as typed.
    if (tree == stores_) return;
    stores_ = tree;
    setScrobbler(tree ? tree->reachAs<LastFmScrobbler>("LastFmScrobbler") : nullptr);
}

void LastFmAccountModel::setScrobbler(LastFmScrobbler* scrobbler) {
    // The class's own connect() and disconnect() hide those of QObject, hence the qualified calls.
    // Dropping the old link first keeps a replaced scrobbler from driving this model.
    if (scrobbler_) QObject::disconnect(scrobbler_, nullptr, this, nullptr);
    scrobbler_ = scrobbler;
    if (scrobbler_) QObject::connect(scrobbler_, &ScrobbleService::changed, this, &LastFmAccountModel::follow);
    // Has to come before startForm(), which reads shownView_ to decide whether to fill the fields.
    shownView_ = view();
    startForm();
    Q_EMIT changed();
}

QString LastFmAccountModel::view() const {
    if (!scrobbler_) return QStringLiteral("form");
    // A pending allowance outranks everything else, even a session key already held.
    if (scrobbler_->pending()) return QStringLiteral("allow");
    const auto& key = scrobbler_->key();
    const bool hasKey = key && !key->apiKey.isEmpty() && !key->secret.isEmpty();
    if (!hasKey || !scrobbler_->sessionKey() || scrobbler_->refused()) return QStringLiteral("form");
    return QStringLiteral("connected");
}

void LastFmAccountModel::follow() {
    const QString now = view();
    // Changes that leave the view alone must not restart the form, or they would wipe what the
    // user is typing.
    if (now != shownView_) {
        shownView_ = now;
        startForm();
    }
    Q_EMIT changed();
}

void LastFmAccountModel::startForm() {
    // Outdates any attempt still running: one begun on form 3 finds 4 here and leaves the new form
    // alone.
    ++formNumber_;
    busy_ = false;
    problem_.clear();
    // A form starts from the key and secret that disconnecting kept.
    const bool filled = shownView_ == QStringLiteral("form") && scrobbler_ && scrobbler_->key();
    // In the other views the fields are emptied, so the model does not hold on to the secret
    // there.
    apiKey_ = filled ? scrobbler_->key()->apiKey : QString();
    secret_ = filled ? scrobbler_->key()->secret : QString();
}

QString LastFmAccountModel::formDesc() const {
    if (scrobbler_ && scrobbler_->refused())
        return QStringLiteral("Last.fm no longer takes this connection, so nothing is being sent. Connect again.");
    return QStringLiteral("Last.fm asks for an API account of your own. Create one (any name will do), paste its API key "
                          "and shared secret, then allow Kestrand on Last.fm.");
}

void LastFmAccountModel::setApiKey(const QString& key) {
    if (key == apiKey_) return;
    apiKey_ = key;
    Q_EMIT changed();
}

void LastFmAccountModel::setSecret(const QString& secret) {
    if (secret == secret_) return;
    secret_ = secret;
    Q_EMIT changed();
}

QString LastFmAccountModel::problem() const {
    if (!problem_.isEmpty()) return problem_;
    return lastFmAllowanceProblem(scrobbler_ ? scrobbler_->connectFailure() : std::nullopt);
}

QString LastFmAccountModel::userText() const { return connectedAs(scrobbler_ ? scrobbler_->user() : std::nullopt); }

int LastFmAccountModel::controlWidth() const { return connectedControlWidth(userText()); }

void LastFmAccountModel::connect() {
    if (busy_ || view() != QStringLiteral("form")) return;
    if (apiKey_.trimmed().isEmpty() || secret_.trimmed().isEmpty()) {
        problem_ = QStringLiteral("Paste both the API key and the shared secret of your Last.fm API account.");
        Q_EMIT changed();
        return;
    }
    if (!scrobbler_) {
        problem_ = lastFmConnectProblem(std::nullopt);
        Q_EMIT changed();
        return;
    }
    // Set before the coroutine starts, because it runs at once up to its first suspension and may
    // even finish there; setting the flag afterwards could leave the form busy for good.
    busy_ = true;
    problem_.clear();
    Q_EMIT changed();
    const quint64 form = formNumber_;
    QPointer<LastFmAccountModel> self(this);
    // The returned task is dropped on purpose: a QCoro task keeps running without its handle, and
    // the result arrives through the callback.
    connectingLastFm(self, scrobbler_, apiKey_, secret_, [self, form](std::optional<QString> problem) {
        // A form that was replaced meanwhile (by the wait for the allowance) keeps nothing of this.
        if (self->formNumber_ != form) return;
        if (problem) self->problem_ = *problem;
        self->busy_ = false;
        Q_EMIT self->changed();
    });
}

void LastFmAccountModel::openAgain() {
    if (scrobbler_) scrobbler_->openAllowPage();
}

void LastFmAccountModel::cancel() {
    if (scrobbler_) scrobbler_->cancelConnect();
}

void LastFmAccountModel::disconnect() {
    if (!scrobbler_) return;
    // Nothing is reset here; the view moves on when the scrobbler's changed signal reaches
    // follow().
    ks::runDetached(scrobbler_->disconnect(), QStringLiteral("lastfm disconnect failed: "));
}

void LastFmAccountModel::openApiAccountPage() {
    if (!scrobbler_) return;
    platform::UrlOpener& opener = opener_ ? *opener_ : platform::UrlOpener::system();
    opener.open(scrobbler_->apiAccountPage());
}

} // namespace app
