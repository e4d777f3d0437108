#pragma once

#include "app/sources/app_stage.h"
#include "app/ui/settings/sources/source_dialogs.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace platform {
class UrlOpener;
}

namespace app {

class AppState;

// What the sign-in screen shows, read from the app state.
struct SignInFacts {
    AppStage stage = AppStage::chooseSource;
    bool signedIn = false; // a Plex token is held
    std::optional<QString> account;
    std::optional<QUrl> link; // the browser link of the PIN sign-in, once the PIN exists
    std::optional<QString> error;
    QStringList savedNames; // every saved server's display name, in saved order
    bool anyConnecting = false;
    bool anyOffline = false;

    static SignInFacts of(const AppState& state);
};

// One card of the sign-in screen.
struct SourceCard {
    QString kind; // "plex", "folder", "subsonic", "jellyfin"
    QStringList marks; // source marks; empty: the folder icon
    QString title;
    QString text;
    QString actionLabel;
    QString linkLabel; // empty: no link
    bool connected = false;
};

// The four cards, in their order.
QList<SourceCard> sourceCards(const SignInFacts& facts);

// Whether a link may be opened as the Plex sign-in: an https address on the host (and port) of
// the sign-in page.
bool isPlexSignInLink(const QUrl& link, const QUrl& signInPage);

// The sign-in screen's texts and actions: "Where is your music?" with the four kinds of source,
// and the waiting panel of the Plex PIN sign-in. It only reads the app state and calls it.
class SignInModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* appState READ appState WRITE setAppState NOTIFY changed)
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
    Q_PROPERTY(QString kicker READ kicker NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(QString subText READ subText NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(bool linkKnown READ linkKnown NOTIFY changed)
    Q_PROPERTY(QString panelLine READ panelLine NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool showRetry READ showRetry NOTIFY changed)
    Q_PROPERTY(QString retryLabel READ retryLabel NOTIFY changed)
    Q_PROPERTY(bool retryEnabled READ retryEnabled NOTIFY changed)
    Q_PROPERTY(QString serverNames READ serverNames NOTIFY changed)
    // The folder the picker offers: the user's music folder, else the home folder (never the
    // folder the program was started in). The picker opens in the folder above it with it
    // highlighted, so that "Open" at once takes it, not the first folder inside it.
    Q_PROPERTY(QUrl pickerFolder READ pickerFolder NOTIFY changed)
    Q_PROPERTY(QUrl pickerParent READ pickerParent NOTIFY changed)

public:
    explicit SignInModel(QObject* parent = nullptr);

    // The calls of the screen; set from the app state, or by a test.
    struct Actions {
        std::function<void()> continueWithPlex;
        std::function<void()> startSignIn;
        std::function<void()> cancel;
        std::function<void()> retryOffline;
        std::function<void(QString path)> addFolder;
    };
    Actions actions;
    // Where the Plex sign-in page lives; the build's unless a test gives another.
    QUrl signInPage;
    platform::UrlOpener* browser = nullptr; // this machine's when none

    QObject* appState() const;
    void setAppState(QObject* state);
    // Shows these facts (and no app state's).
    void show(SignInFacts facts);
    const SignInFacts& facts() const { return facts_; }

    bool waiting() const { return facts_.stage == AppStage::awaitingPin; }
    QString kicker() const;
    QString headline() const;
    QString subText() const;
    QVariantList cards() const;
    bool linkKnown() const { return facts_.link.has_value(); }
    QString panelLine() const;
    QString error() const;
    bool showRetry() const { return !waiting() && (facts_.anyOffline || facts_.anyConnecting); }
    QString retryLabel() const;
    bool retryEnabled() const { return showRetry() && !facts_.anyConnecting; }
    QString serverNames() const { return facts_.savedNames.join(QStringLiteral(", ")); }
    QUrl pickerFolder() const;
    QUrl pickerParent() const;

    // The card's action (its button and the card itself), and the action of its link.
    Q_INVOKABLE void runCard(const QString& kind);
    Q_INVOKABLE void runCardLink(const QString& kind);
    Q_INVOKABLE bool cardActionable(const QString& kind) const;
    Q_INVOKABLE bool cardLinkActionable(const QString& kind) const;
    // The folder picker of the folder card answered.
    Q_INVOKABLE void addFolder(const QUrl& folder);
    // "Open link": opens the sign-in link in the browser, only when it is the Plex sign-in page.
    Q_INVOKABLE void openLink();
    // "Copy link": puts the link on the clipboard; true when there was one.
    Q_INVOKABLE bool copyLink();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void retry();

Q_SIGNALS:
    void changed();
    // The folder card asks the screen for its folder picker.
    void folderAsked();

private:
    void read();

    QPointer<AppState> state_;
    SignInFacts facts_;
    std::optional<QString> linkRefused_;
};

} // namespace app
