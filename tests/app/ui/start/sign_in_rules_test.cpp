// What the sign-in screen and the server picker show and do, from the facts of the app state.
#include "app/ui/shell/sign_in/server_picker_model.h"
#include "app/ui/shell/sign_in/sign_in_model.h"

#include "ks_core/base/clock_wait.h"
#include "ks_core/base/signal_wait.h"
#include "platform/url_opener.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTemporaryDir>

using app::AppStage;
using app::PickerFacts;
using app::PlexServer;
using app::ServerPickerModel;
using app::SignInFacts;
using app::SignInModel;

namespace {

// Keeps each address it is handed, in call order, and reports success every time. An empty list
// therefore shows that the model refused a link before it reached the browser.
class RecordingOpener : public platform::UrlOpener {
public:
    bool open(const QUrl& address) override {
        opened.append(address);
        return true;
    }
    QList<QUrl> opened;
};

// Owned is the default because the picker ticks owned servers by itself; a shared server is made
// by passing false.
PlexServer server(const char* id, const char* name, bool owned = true) {
    PlexServer made;
    made.clientIdentifier = QString::fromLatin1(id);
    made.name = QString::fromLatin1(name);
    made.owned = owned;
    return made;
}

} // namespace

// The account name has three forms when signed in: a name, no value and an empty string. The last
// two must give the same text, so that the card never reads "Signed in as ." with a gap.
TEST(SignInCards, thePlexCardFollowsTheSignInAndTheOtherCardsStayAsTheyAre) {
    struct Case {
        const char* name;
        bool signedIn;
        std::optional<QString> account;
        QString title, text, action, link;
    };
    const Case cases[] = {
        {"signed out", false, std::nullopt, QStringLiteral("Plex"),
         QStringLiteral("Sign in with your Plex account. Libraries, playlists and play counts come along."),
         QStringLiteral("Sign in"), QString()},
        {"signed in as ada", true, QStringLiteral("ada"), QStringLiteral("Continue with Plex"),
         QStringLiteral("Signed in as ada. Pick a server and go."), QStringLiteral("Continue"), QStringLiteral("Switch account")},
        {"signed in, no name", true, std::nullopt, QStringLiteral("Continue with Plex"),
         QStringLiteral("Signed in. Pick a server and go."), QStringLiteral("Continue"), QStringLiteral("Switch account")},
        {"signed in, empty name", true, QString(), QStringLiteral("Continue with Plex"),
         QStringLiteral("Signed in. Pick a server and go."), QStringLiteral("Continue"), QStringLiteral("Switch account")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignInFacts facts;
        facts.signedIn = c.signedIn;
        facts.account = c.account;
        const QList<app::SourceCard> cards = app::sourceCards(facts);
        // Asserted, not expected, because the lines below index cards 0 to 3 directly.
        ASSERT_EQ(cards.size(), 4);
        EXPECT_EQ(cards[0].title, c.title);
        EXPECT_EQ(cards[0].text, c.text);
        EXPECT_EQ(cards[0].actionLabel, c.action);
        EXPECT_EQ(cards[0].linkLabel, c.link);
        EXPECT_EQ(cards[0].connected, c.signedIn);
        // The order matters as much as the kinds, since this test finds each card by its position.
        QStringList kinds;
        for (const auto& card : cards) kinds << card.kind;
        EXPECT_EQ(kinds, (QStringList{QStringLiteral("plex"), QStringLiteral("folder"), QStringLiteral("subsonic"), QStringLiteral("jellyfin")}));
        EXPECT_EQ(cards[1].linkLabel, QStringLiteral("On a NAS or another PC?"));
        EXPECT_EQ(cards[2].title, QStringLiteral("Navidrome"));
        EXPECT_EQ(cards[3].marks, (QStringList{QStringLiteral("jellyfin"), QStringLiteral("emby")}));
    }
}

// One model is carried through all the states, so each show() also has to clear what the state
// before it displayed.
TEST(SignInScreenRules, theWaitingPanelAndTheRetryRowFollowTheState) {
    SignInModel model;
    SignInFacts facts;
    facts.stage = AppStage::awaitingPin;
    model.show(facts);
    EXPECT_TRUE(model.waiting());
    EXPECT_EQ(model.kicker(), QStringLiteral("Plex"));
    EXPECT_EQ(model.headline(), QStringLiteral("Sign in to Plex"));
    EXPECT_FALSE(model.linkKnown());
    EXPECT_EQ(model.panelLine(), QStringLiteral("Opening Plex in your browser…"));
    // With no link yet, copyLink() answers false instead of claiming a copy.
    EXPECT_FALSE(model.copyLink());
    facts.link = QUrl(QStringLiteral("https://app.plex.tv/auth#?clientID=c&code=ab12"));
    model.show(facts);
    EXPECT_EQ(model.panelLine(), QStringLiteral("If the browser did not open, use the link."));
    EXPECT_FALSE(model.showRetry()); // never while waiting

    // Two saved servers, one offline and one connecting.
    SignInFacts saved;
    // This is a fresh set of facts, without the awaitingPin stage, so the screen returns from the
    // waiting panel to its ordinary headline.
    saved.savedNames = {QStringLiteral("Den"), QStringLiteral("Loft")};
    saved.anyOffline = true;
    saved.anyConnecting = true;
    model.show(saved);
    EXPECT_EQ(model.headline(), QStringLiteral("Where is your music?"));
    // The offline server makes the row visible while the connecting one disables it: visibility
    // and the enabled state follow separate facts.
    EXPECT_TRUE(model.showRetry());
    EXPECT_EQ(model.retryLabel(), QStringLiteral("Connecting…"));
    EXPECT_FALSE(model.retryEnabled());
    EXPECT_EQ(model.serverNames(), QStringLiteral("Den, Loft"));
    int retries = 0;
    model.actions.retryOffline = [&] { ++retries; };
    // retry() has to check for itself that a connection is under way. A disabled button alone
    // would not stop a direct call, and the count would become 1 here.
    model.retry();
    EXPECT_EQ(retries, 0);
    // With nothing connecting and one server still offline, the same call now gets through, so the
    // count goes from 0 to 1.
    saved.anyConnecting = false;
    model.show(saved);
    EXPECT_EQ(model.retryLabel(), QStringLiteral("Try again"));
    model.retry();
    EXPECT_EQ(retries, 1);
    saved.anyOffline = false;
    model.show(saved);
    EXPECT_FALSE(model.showRetry());
}

// First the link rule alone, then the model applying it. A link passes when it is https, has the
// page's host and port, and carries no user name or password. The path and fragment are free to
// differ from the page's.
TEST(SignInScreenRules, onlyAnHttpsLinkToTheSignInPageIsOpenedInTheBrowser) {
    const QUrl page(QStringLiteral("https://app.plex.tv"));
    const struct {
        const char* link;
        bool opens;
    } cases[] = {
        {"https://app.plex.tv/auth#?clientID=c&code=ab12", true},
        {"https://APP.PLEX.TV/auth#?code=1", true},
        {"https://app.plex.tv:443/auth", true},
        {"http://app.plex.tv/auth", false},
        {"https://app.plex.tv:8443/auth", false},
        {"https://app.plex.tv.example.com/auth", false},
        {"https://app.plex.tv@example.com/auth", false},
        {"https://user:pw@app.plex.tv/auth", false},
        {"https://example.com/auth?next=https://app.plex.tv", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"app.plex.tv/auth", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(app::isPlexSignInLink(QUrl(QString::fromLatin1(c.link)), page), c.opens);
    }

    // Declared before the model, which holds a plain pointer to it, so it is destroyed after the
    // model.
    RecordingOpener browser;
    SignInModel model;
    model.browser = &browser;
    model.signInPage = page;
    SignInFacts facts;
    facts.stage = AppStage::awaitingPin;
    facts.link = QUrl(QStringLiteral("https://evil.example/auth"));
    model.show(facts);
    // The refusal has two visible effects: the opener hears nothing, and error() holds a sentence
    // for the user.
    model.openLink();
    EXPECT_TRUE(browser.opened.isEmpty());
    EXPECT_EQ(model.error(), QStringLiteral("The sign-in link does not lead to the Plex sign-in page, so it was not opened."));
    facts.link = QUrl(QStringLiteral("https://app.plex.tv/auth#?code=ab12"));
    model.show(facts);
    model.openLink();
    ASSERT_EQ(browser.opened.size(), 1);
    // The whole link must arrive, fragment included, because the code sits after the # sign.
    EXPECT_EQ(browser.opened[0], *facts.link);
    EXPECT_TRUE(model.copyLink());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://app.plex.tv/auth#?code=ab12"));
}

// The folder picker opens where music is kept, never in the folder the program was started in.
TEST(SignInScreenRules, theFolderPickerOpensInTheMusicFolderElseTheHomeFolder) {
    // A temporary home gives the test a place where it decides whether a music folder exists. It
    // is deleted when the test ends.
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // On Linux, Qt's standard paths read the user's folder names from user-dirs.dirs in the config
    // folder. Pointing that at an empty place keeps the real user's music folder out of the
    // result.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    // A failed ASSERT_TRUE returns from the test body at once, so the variables are written back
    // by a guard and not by lines at the end.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
    });
    SignInModel model;
    QDir above(home.path());
    ASSERT_TRUE(above.cdUp());
    // Without a music folder the home folder itself is offered, and the parent moves up with it,
    // to the folder that holds the home.
    EXPECT_EQ(model.pickerFolder(), QUrl::fromLocalFile(home.path())) << "no music folder yet";
    EXPECT_EQ(model.pickerParent(), QUrl::fromLocalFile(above.absolutePath()));
    // The same model is asked again with no show() between, so the folder has to be looked up at
    // each call and not remembered from the first.
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Music")));
    EXPECT_EQ(model.pickerFolder(), QUrl::fromLocalFile(home.filePath(QStringLiteral("Music"))));
    EXPECT_EQ(model.pickerParent(), QUrl::fromLocalFile(home.path())) << "the picker opens above the folder it offers";
}

// The count in the label is of ticked servers not yet added: three owned with two unticked leaves
// one, hence "Add server" with no number. With nothing ticked the wording follows the length of
// the list, plural for two or more, and the button is disabled. Once every listed server is added
// there is nothing to choose, and the button turns into an enabled "Continue".
TEST(ServerPickerRules, theChoiceAndTheButtonFollowTheAccountsServers) {
    struct Case {
        const char* name;
        QList<PlexServer> servers;
        QSet<QString> added;
        // toggle() flips a tick, so only ids that start ticked belong here; a shared server's id
        // would be ticked instead.
        QStringList untick;
        QString label;
        bool enabled;
    };
    const QList<PlexServer> three{server("a", "Den"), server("b", "Loft"), server("c", "Attic")};
    const Case cases[] = {
        {"three owned, none added", three, {}, {}, QStringLiteral("Add 3 servers"), true},
        {"two unticked", three, {}, {QStringLiteral("a"), QStringLiteral("c")}, QStringLiteral("Add server"), true},
        {"all unticked", three, {}, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, QStringLiteral("Add servers"), false},
        {"every server added", three, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {}, QStringLiteral("Continue"), true},
        {"one added, one to add", {server("a", "Den"), server("b", "Loft")}, {QStringLiteral("a")}, {}, QStringLiteral("Add server"), true},
        {"shared servers are not chosen", {server("a", "Den", false), server("b", "Loft", false)}, {}, {}, QStringLiteral("Add servers"), false},
        {"no server listed", {}, {}, {}, QStringLiteral("Add server"), false},
        {"one shared server", {server("a", "Den", false)}, {}, {}, QStringLiteral("Add server"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerPickerModel model;
        PickerFacts facts;
        facts.servers = c.servers;
        facts.added = c.added;
        // This has to come before the toggles, because showing the servers is what fills in the
        // first choice.
        model.show(facts);
        for (const QString& id : c.untick) model.toggle(id);
        EXPECT_EQ(model.buttonLabel(), c.label);
        EXPECT_EQ(model.buttonEnabled(), c.enabled);
    }
}

TEST(ServerPickerRules, rowsShowWhatIsAddedAndNothingTakesTapsWhileAServerIsAdded) {
    ServerPickerModel model;
    PickerFacts facts;
    // One row of each kind: already added, owned and not added, and shared.
    facts.servers = {server("a", "Den"), server("b", "Loft"), server("c", "Friend's", false)};
    facts.added = {QStringLiteral("a")};
    model.show(facts);
    EXPECT_EQ(model.title(), QStringLiteral("Choose your servers"));
    EXPECT_EQ(model.subText(), QStringLiteral("Select the ones to add. Each adds its libraries to your collection."));
    const QVariantList rows = model.rows();
    ASSERT_EQ(rows.size(), 3);
    const auto field = [&](int row, const char* name) { return rows[row].toMap().value(QString::fromLatin1(name)); };
    EXPECT_EQ(field(0, "subtitle"), QStringLiteral("In your collection"));
    // An added row is drawn as checked yet is not part of chosen(), which holds only what a press
    // would add. That is why the set below is just "b".
    EXPECT_EQ(field(0, "checked"), true);
    EXPECT_EQ(field(0, "enabled"), false);
    EXPECT_EQ(field(1, "subtitle"), QStringLiteral("Your server"));
    EXPECT_EQ(field(1, "chosen"), true);
    EXPECT_EQ(field(2, "subtitle"), QStringLiteral("Shared with you"));
    EXPECT_EQ(field(2, "checked"), false);
    model.toggle(QStringLiteral("a")); // added rows ignore taps
    EXPECT_EQ(model.chosen(), (QSet<QString>{QStringLiteral("b")}));

    // Adding: the picker's flag, then the state's server being added.
    QList<QList<QString>> asked;
    // Holds the fake add open until the test signals it, so the busy state can be examined at
    // leisure.
    ks::OneShot release;
    // This lambda is a coroutine: its captures live in the function object kept in model.actions,
    // which must stay in place while it is suspended. The check before the wait matters because a
    // signal that has already fired would not come again.
    model.actions.addServers = [&](QList<PlexServer> servers) -> QCoro::Task<void> {
        QList<QString> ids;
        for (const auto& s : servers) ids << s.clientIdentifier;
        asked.append(ids);
        if (!release.signalled()) co_await ks::nextSignal(&release, &ks::OneShot::fired);
    };
    // A shared server starts unticked but can still be chosen by hand, which brings the choice to
    // "b" and "c".
    model.toggle(QStringLiteral("c"));
    EXPECT_EQ(model.buttonLabel(), QStringLiteral("Add 2 servers"));
    model.press();
    // No event loop has run since press(), so the action must start within the call and record its
    // ids before it first suspends.
    ASSERT_EQ(asked.size(), 1);
    // The ids come in the order of the list, although chosen() is a set with no order of its own.
    EXPECT_EQ(asked[0], (QList<QString>{QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_TRUE(model.busy());
    EXPECT_EQ(model.buttonLabel(), QStringLiteral("Adding…"));
    EXPECT_FALSE(model.buttonEnabled());
    // From here the state reports the adding too, as well as the picker's own flag, and it names
    // the row that shows progress.
    facts.addingId = QStringLiteral("b");
    facts.stateAdding = true;
    model.show(facts);
    for (const QVariant& row : model.rows()) EXPECT_FALSE(row.toMap().value(QStringLiteral("enabled")).toBool());
    EXPECT_TRUE(model.rows()[1].toMap().value(QStringLiteral("adding")).toBool());
    // Were this tap taken, "b" would lose its tick, so its presence afterwards shows that the tap
    // was ignored.
    model.toggle(QStringLiteral("b"));
    EXPECT_TRUE(model.chosen().contains(QStringLiteral("b")));
    release.signal();
    facts.addingId.reset();
    facts.stateAdding = false;
    model.show(facts);
    // The suspended action may need turns of the event loop to finish, so the end of busy() is
    // waited for and not read at once.
    ASSERT_TRUE(kstest::runUntil([&] { return !model.busy(); }));
    // The list never fills the choice again: a server added meanwhile keeps its tick.
    EXPECT_EQ(model.chosen(), (QSet<QString>{QStringLiteral("b"), QStringLiteral("c")}));
}
