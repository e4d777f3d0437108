/*
 * Turns the app state into the texts, cards and buttons of the sign-in screen, and turns presses
 * there into calls. SignInFacts::of copies what the screen needs out of AppState, and the texts
 * and flags are worked out from that copy. After AppState::changed, read() takes a new copy and
 * emits changed, on which the bound properties are read again. Calls run the other way through the
 * function slots in actions, which setAppState fills; an empty slot makes its button do nothing. A
 * card is known by its kind string throughout, from sourceCards to runCard and runCardLink.
 */
#include "app/ui/shell/sign_in/sign_in_model.h"

#include "app/backends/plex/plex_auth.h"
#include "app/sources/app_state.h"
#include "app/sources/server_source.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/log.h"
#include "platform/url_opener.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QVariantMap>

namespace app {

// Takes a copy of values, so the getters give one consistent picture until the next read, even if
// the state moves on in between. anyConnecting becomes true as soon as one saved server is
// connecting; offline servers come from a list of their own.
SignInFacts SignInFacts::of(const AppState& state) {
    SignInFacts facts;
    facts.stage = state.stage();
    facts.signedIn = state.hasPlexToken();
    facts.account = state.plexAccount();
    facts.link = state.signInUrl();
    facts.error = state.error();
    for (const ServerSource* source : state.servers()) {
        facts.savedNames.append(source->name());
        if (source->connecting) facts.anyConnecting = true;
    }
    facts.anyOffline = !state.offlineServers().isEmpty();
    return facts;
}

QList<SourceCard> sourceCards(const SignInFacts& facts) {
    // The braces fill SourceCard by position (kind, marks, title, text, actionLabel, linkLabel,
    // connected), so a new or moved field in the struct shifts the values here and in the cards
    // below.
    SourceCard plex{QStringLiteral("plex"), {QStringLiteral("plex")}, {}, {}, {}, {}, facts.signedIn};
    if (facts.signedIn) {
        plex.title = QStringLiteral("Continue with Plex");
        // A missing and an empty account name are treated alike. With "listener1" the text reads
        // "Signed in as listener1. Pick a server and go.", without a name "Signed in. Pick a
        // server and go."
        const bool named = facts.account && !facts.account->isEmpty();
        plex.text = (named ? QStringLiteral("Signed in as ") + *facts.account : QStringLiteral("Signed in")) +
                    QStringLiteral(". Pick a server and go.");
        plex.actionLabel = QStringLiteral("Continue");
        plex.linkLabel = QStringLiteral("Switch account");
    } else {
        plex.title = QStringLiteral("Plex");
        plex.text = QStringLiteral("Sign in with your Plex account. Libraries, playlists and play counts come along.");
        plex.actionLabel = QStringLiteral("Sign in");
    }
    // The kind strings here must match those tested in cardActionable, cardLinkActionable, runCard
    // and runCardLink: a kind unknown there counts as actionable, yet runs nothing.
    return {
        plex,
        SourceCard{QStringLiteral("folder"), {}, QStringLiteral("A folder"),
                   QStringLiteral("A folder on this computer or on your network. Indexed here, nothing is moved."),
                   QStringLiteral("Choose folder"), QStringLiteral("On a NAS or another PC?"), false},
        SourceCard{QStringLiteral("subsonic"), {QStringLiteral("subsonic")}, QStringLiteral("Navidrome"),
                   QStringLiteral("Navidrome, Gonic, LMS or any other Subsonic-compatible server."),
                   QStringLiteral("Connect"), {}, false},
        SourceCard{QStringLiteral("jellyfin"), {QStringLiteral("jellyfin"), QStringLiteral("emby")},
                   QStringLiteral("Jellyfin or Emby"),
                   QStringLiteral("Sign in to your Jellyfin or Emby server. Playlists, ratings and play counts come along."),
                   QStringLiteral("Connect"), {}, false},
    };
}

bool isPlexSignInLink(const QUrl& link, const QUrl& signInPage) {
    if (!link.isValid() || link.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0) return false;
    if (!link.userInfo().isEmpty() || link.host().isEmpty()) return false;
    if (link.host().compare(signInPage.host(), Qt::CaseInsensitive) != 0) return false;
    // 443 stands in where a URL names no port, so an address without a port equals the same one
    // with ":443", while ":8443" differs from both.
    return link.port(443) == signInPage.port(443);
}

SignInModel::SignInModel(QObject* parent) : QObject(parent), signInPage(PlexAccountSites::standard().signInPage) {}

QObject* SignInModel::appState() const { return state_.data(); }

void SignInModel::setAppState(QObject* state) {
    // An object of another type casts to null and so counts as no state.
    auto* given = qobject_cast<AppState*>(state);
    if (given == state_) return;
    // Cuts the old state's signals to this model, so that a state no longer shown cannot trigger
    // read().
    if (state_) disconnect(state_, nullptr, this, nullptr);
    state_ = given;
    if (given) {
        // The slots hold a guarded pointer of their own, not the model's state_. Once the AppState
        // is destroyed it turns null and a late press does nothing.
        const QPointer<AppState> s(given);
        actions.continueWithPlex = [s] { if (s) ks::runDetached(s->continueWithPlex(), QStringLiteral("plex: ")); };
        actions.startSignIn = [s] { if (s) ks::runDetached(s->startSignIn(), QStringLiteral("plex sign-in: ")); };
        actions.cancel = [s] { if (s) s->cancelSignIn(); };
        actions.retryOffline = [s] { if (s) ks::runDetached(s->retryOffline(), QStringLiteral("retry: ")); };
        actions.addFolder = [s](QString path) { if (s) ks::runDetached(s->addFolder(path), QStringLiteral("adding a folder failed: ")); };
        connect(given, &AppState::changed, this, &SignInModel::read);
        // The signal reports later changes only, so the facts the state already holds are fetched
        // here. This also emits changed, the notify signal of appState.
        read();
    }
}

void SignInModel::read() {
    if (!state_) return;
    facts_ = SignInFacts::of(*state_);
    // The refusal text belongs to a link; when the sign-in ends or is cancelled and the link goes,
    // the text must go with it.
    if (!facts_.link) linkRefused_.reset();
    Q_EMIT changed();
}

// Facts given here last until the next read() replaces them. The refusal text follows the same
// rule as there.
void SignInModel::show(SignInFacts facts) {
    facts_ = std::move(facts);
    if (!facts_.link) linkRefused_.reset();
    Q_EMIT changed();
}

QString SignInModel::kicker() const { return waiting() ? QStringLiteral("Plex") : QStringLiteral("Source"); }

QString SignInModel::headline() const {
    return waiting() ? QStringLiteral("Sign in to Plex") : QStringLiteral("Where is your music?");
}

QString SignInModel::subText() const {
    return waiting() ? QStringLiteral("Plex opened in your browser. Once you approve Kestrand there, this moves on by itself.")
                     : QStringLiteral("Pick one to start. You can add more servers and folders later, in Settings.");
}

QVariantList SignInModel::cards() const {
    QVariantList list;
    // The cards are built anew on each call, and whether a dialog hook is set is looked up at that
    // moment. A tip stays empty while its button can be used.
    for (const SourceCard& card : sourceCards(facts_)) {
        QVariantMap map;
        map.insert(QStringLiteral("kind"), card.kind);
        map.insert(QStringLiteral("marks"), card.marks);
        map.insert(QStringLiteral("title"), card.title);
        map.insert(QStringLiteral("text"), card.text);
        map.insert(QStringLiteral("actionLabel"), card.actionLabel);
        map.insert(QStringLiteral("linkLabel"), card.linkLabel);
        map.insert(QStringLiteral("connected"), card.connected);
        const bool actionable = cardActionable(card.kind);
        const bool linkActionable = cardLinkActionable(card.kind);
        map.insert(QStringLiteral("actionable"), actionable);
        map.insert(QStringLiteral("actionTip"), actionable ? QString() : SourceDialogs::serverDialogMissing());
        map.insert(QStringLiteral("linkActionable"), linkActionable);
        map.insert(QStringLiteral("linkTip"),
                   linkActionable || card.linkLabel.isEmpty() ? QString() : SourceDialogs::shareDialogMissing());
        list.append(map);
    }
    return list;
}

QString SignInModel::panelLine() const {
    return linkKnown() ? QStringLiteral("If the browser did not open, use the link.")
                       : QStringLiteral("Opening Plex in your browser…");
}

QString SignInModel::error() const {
    // An error from the app state goes before the refusal kept by openLink(); an empty string
    // counts as no error.
    if (facts_.error && !facts_.error->isEmpty()) return *facts_.error;
    return linkRefused_.value_or(QString());
}

QString SignInModel::retryLabel() const {
    return facts_.anyConnecting ? QStringLiteral("Connecting…") : QStringLiteral("Try again");
}

bool SignInModel::cardActionable(const QString& kind) const {
    // Both kinds go through the same add-server dialog, which is a hook that may be unset; the
    // button is usable only when it is set.
    if (kind == QStringLiteral("subsonic") || kind == QStringLiteral("jellyfin")) return bool(SourceDialogs::showAddServerDialog);
    return true;
}

bool SignInModel::cardLinkActionable(const QString& kind) const {
    if (kind == QStringLiteral("folder")) return bool(SourceDialogs::showAddShareDialog);
    return true;
}

// Signed in or not, the plex card makes the same call; only its label differs. The folder card
// starts nothing itself: it emits folderAsked, and the picker's answer comes back through
// addFolder(). An unknown kind is ignored.
void SignInModel::runCard(const QString& kind) {
    if (kind == QStringLiteral("plex")) {
        if (actions.continueWithPlex) actions.continueWithPlex();
    } else if (kind == QStringLiteral("folder")) {
        Q_EMIT folderAsked();
    } else if (kind == QStringLiteral("subsonic")) {
        if (SourceDialogs::showAddServerDialog) SourceDialogs::showAddServerDialog({QStringLiteral("subsonic")});
    } else if (kind == QStringLiteral("jellyfin")) {
        if (SourceDialogs::showAddServerDialog)
            SourceDialogs::showAddServerDialog({QStringLiteral("jellyfin"), QStringLiteral("emby")});
    }
}

void SignInModel::runCardLink(const QString& kind) {
    // Tests signedIn because the "Switch account" link exists on the card only then.
    if (kind == QStringLiteral("plex") && facts_.signedIn) {
        if (actions.startSignIn) actions.startSignIn();
    } else if (kind == QStringLiteral("folder")) {
        if (SourceDialogs::showAddShareDialog) SourceDialogs::showAddShareDialog();
    }
}

QUrl SignInModel::pickerFolder() const {
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    // The music location can be empty or name a folder that does not exist, so it is used only if
    // it is a directory.
    return QUrl::fromLocalFile(!music.isEmpty() && QFileInfo(music).isDir() ? music : QDir::homePath());
}

QUrl SignInModel::pickerParent() const {
    QDir above(pickerFolder().toLocalFile());
    // For /home/user/Music this gives /home/user. At a root cdUp() fails, and the folder itself is
    // returned.
    return above.cdUp() ? QUrl::fromLocalFile(above.absolutePath()) : pickerFolder();
}

void SignInModel::addFolder(const QUrl& folder) {
    const QString path = folder.isLocalFile() ? folder.toLocalFile() : folder.toString();
    if (!path.isEmpty() && actions.addFolder) actions.addFolder(path);
}

void SignInModel::openLink() {
    if (!facts_.link) return;
    if (!isPlexSignInLink(*facts_.link, signInPage)) {
        // Only the sign-in page of the account service is opened, whatever the link says.
        ks::debugLog(QStringLiteral("plex sign-in: a link to another place was not opened"));
        linkRefused_ = QStringLiteral("The sign-in link does not lead to the Plex sign-in page, so it was not opened.");
        // The refusal is not part of the facts, so the screen must be told separately to read
        // error() again.
        Q_EMIT changed();
        return;
    }
    platform::UrlOpener& opener = browser ? *browser : platform::UrlOpener::system();
    // A browser that fails to start is only logged; the waiting panel goes on offering the link.
    if (!opener.open(*facts_.link)) ks::debugLog(QStringLiteral("plex sign-in: the browser could not be opened"));
}

bool SignInModel::copyLink() {
    if (!facts_.link) return false;
    // Fully encoded, so the pasted text is plain ASCII: "é" in the link comes out as "%C3%A9".
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(facts_.link->toString(QUrl::FullyEncoded));
    return true;
}

void SignInModel::cancel() {
    if (actions.cancel) actions.cancel();
}

void SignInModel::retry() {
    // Checks retryEnabled() again, so a call that does not come from the enabled button cannot
    // start a second round while a server is still connecting.
    if (retryEnabled() && actions.retryOffline) actions.retryOffline();
}

} // namespace app
