/*
 * Drives one headless browser over its DevTools pipe to load a page and pick one parsed response
 * body out of its traffic. Uses queue up in serial; one that finds no connection goes through
 * sharedStart, start, launch and setUp, and catchOnPage then navigates and waits on a latch that
 * an answer, the end of the connection or a stop opens. Meanwhile answerPaused rules on the
 * requests the browser holds back. Teardown is either close, which lets the browser end by itself
 * first, or kill, which is immediate and final. The starting and catching coroutines copy gone_
 * before they suspend, because the object may be destroyed meanwhile.
 */
#include "app/artwork/hidden_browser.h"

#include "ks_core/base/clock_wait.h"
#include "ks_core/base/log.h"
#include "platform/browser_process.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QSet>

namespace app {

namespace {

// Also serves as a mark: start compares a failure's message with this text, so that a stop is not
// remembered as a failed start.
const QString stoppedWithApp = QStringLiteral("Stopped with the app.");
const QString browserClosed = QStringLiteral("The browser closed.");
// The proxy of the connections that may not be made: a name that never resolves.
constexpr const char* sinkHost = "no-such-proxy.invalid";

QString fileNameOf(const QString& program) { return QFileInfo(program).fileName(); }

// No name is looked up: apart from the literal "localhost", the host has to be a loopback address
// itself, such as 127.0.0.1. Another name leaves the address null and is refused.
bool isLoopbackPage(const QUrl& page) {
    const QHostAddress address(page.host());
    return page.host() == QLatin1String("localhost") || (!address.isNull() && address.isLoopback());
}

// A missing key, a value that is no string and an object that is none all give an empty string, so
// callers test for emptiness and need not catch anything.
QString textMember(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// The shared state of one page catch, which the event handlers outlive.
struct Catch {
    // Holds accepted requests until their loading finishes.
    QHash<QString, QString> wanted; // request id → loader id
    // Filled both from the page's events and from the answer to Page.navigate, whichever comes
    // first. While it is empty, no request is turned away for its loader.
    QSet<QString> loaders;          // the loaders of this navigation
    std::optional<nlohmann::json> answer;
    // Opened by an answer, by the end of the connection or by a stop; the waiter tells these apart
    // by looking at the state afterwards.
    Latch woken;
    // Set when the catch is finished; event handlers and body fetches that come late then leave
    // the state alone.
    bool over = false;
};

// Runs detached, with its own copies of everything it needs. Several bodies may be on their way at
// once, and the first that parse accepts becomes the answer; a body that parse declines leaves the
// catch waiting.
QCoro::Task<void> takeBody(QPointer<DevtoolsConnection> connection, QString session, QString requestId,
                           HiddenBrowser::Parse parse, std::shared_ptr<Catch> state) {
    try {
        if (!connection) co_return;
        nlohmann::json params{{"requestId", requestId.toStdString()}};
        const std::optional<QString> onPage = session;
        const nlohmann::json result = co_await connection->send(QStringLiteral("Network.getResponseBody"), params, onPage);
        QByteArray bytes = QByteArray::fromStdString(result.value("body", std::string()));
        const auto encoded = result.find("base64Encoded");
        // The protocol sends a body that is not text as base64, so it is decoded before it is read
        // as UTF-8.
        if (encoded != result.end() && encoded->is_boolean() && encoded->get<bool>()) bytes = QByteArray::fromBase64(bytes);
        if (state->over || state->answer) co_return;
        std::optional<nlohmann::json> taken = parse(QString::fromUtf8(bytes));
        // Asked again because parse is the caller's code and has run since the last look.
        if (taken && !state->answer && !state->over) {
            state->answer = std::move(taken);
            state->woken.open();
        }
    } catch (...) {
        // A body that cannot be had is not the one.
    }
}

} // namespace

// reach_ is built from settings_, no longer from the parameter, which has been moved from by then.
// This relies on settings_ being declared before reach_ in the class.
HiddenBrowser::HiddenBrowser(HiddenBrowserSettings settings, ks::Clock& clock, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), reach_(settings_.reachable), clock_(clock) {}

HiddenBrowser::~HiddenBrowser() {
    *gone_ = true;
    // Comes after gone_ is set, so that a coroutine woken by the kill already sees that the
    // object's members are off limits.
    kill();
}

// The program is the outer loop, so preference among browsers beats the order of the folders:
// "/a:/b" gives /a/google-chrome, /b/google-chrome, then /a/microsoft-edge.
QStringList HiddenBrowser::candidates(const QString& path) {
    static const QStringList programs{QStringLiteral("google-chrome"), QStringLiteral("microsoft-edge"),
                                      QStringLiteral("brave-browser"), QStringLiteral("chromium")};
    const QStringList folders = path.split(u':', Qt::SkipEmptyParts);
    QStringList found;
    for (const QString& program : programs)
        for (const QString& folder : folders) found.append(QDir(folder).filePath(program));
    return found;
}

std::optional<QString> HiddenBrowser::find(const QString& path) {
    for (const QString& candidate : candidates(path)) {
        const QFileInfo file(candidate);
        if (file.isFile() && file.isExecutable()) return candidate;
    }
    return std::nullopt;
}

bool HiddenBrowser::installed() {
    static const bool found = find(QString::fromLocal8Bit(qgetenv("PATH"))).has_value();
    return found;
}

QString HiddenBrowser::profiles(const QString& root) {
    return QDir(root.isEmpty() ? platform::browser_host::privateRoot() : root).filePath(QStringLiteral("ks-hidden-browser"));
}

// The outer optional says whether the search was made, the inner one what it found. A miss is
// therefore remembered too, and a browser installed later is not noticed by this object. A program
// named in the settings that cannot be run gives none; the PATH is not searched in its place.
std::optional<QString> HiddenBrowser::executable() {
    if (!executable_) {
        if (settings_.executable) {
            const QFileInfo given(*settings_.executable);
            executable_ = given.isFile() && given.isExecutable() ? settings_.executable : std::nullopt;
        } else {
            executable_ = find(QString::fromLocal8Bit(qgetenv("PATH")));
        }
    }
    return *executable_;
}

bool HiddenBrowser::mayStart() const {
    return settings_.loopbackPagesOnly || !platform::browser_host::runsAsAdministrator();
}

std::optional<qint64> HiddenBrowser::processId() const {
    if (!process_) return std::nullopt;
    return process_->processId();
}

// Makes up to five tries and sleeps 300 ms after each refusal, so it gives up quietly after about
// 1.5 s. Being static, it can go on after the object is gone.
QCoro::Task<void> HiddenBrowser::remove(QString folder) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (platform::browser_host::removeTree(folder)) co_return;
        co_await ks::Clock::system().sleep(300);
    }
}

QCoro::Task<void> HiddenBrowser::sweep(QString profilesFolder) {
    const QString folder = profilesFolder.isEmpty() ? profiles() : profilesFolder;
    const QFileInfo info(folder);
    // Only a folder of the user's own is swept: nothing in a folder that someone else made.
    if (!info.isDir() || info.isSymLink() || !platform::browser_host::ensurePrivateFolder(folder)) co_return;
    const qint64 own = platform::browser_host::ownProcessId();
    for (const QString& name : platform::browser_host::foldersIn(folder)) {
        bool numbered = false;
        // Profile folders begin with the id of the process that made them: "4711-x" belongs to
        // process 4711. A name without such a number has no owner to ask about and is removed.
        const qint64 owner = name.section(u'-', 0, 0).toLongLong(&numbered);
        // Folders of this very process are left alone, since a browser of this run may be using
        // them.
        if (numbered && owner == own) continue;
        if (numbered && platform::browser_host::alive(owner)) continue;
        co_await remove(QDir(folder).filePath(name));
    }
}

// Gives the browser its word on one paused request. The request hangs in the browser until it is
// continued or failed, so a refusal has to be sent as well.
void HiddenBrowser::answerPaused(const nlohmann::json& params) {
    if (!connection_) return;
    const QString requestId = textMember(params, "requestId");
    if (requestId.isEmpty()) return;
    const auto request = params.find("request");
    const QUrl address(request != params.end() ? textMember(*request, "url") : QString());
    // Frames inside a page load as documents too, so a frame of another origin is refused even if
    // that origin is reachable. Between catches page_ is empty and every document is refused.
    const bool document = textMember(params, "resourceType") == QLatin1String("Document");
    // A document only of the page being caught: a page does not take the tab elsewhere.
    const bool allowed = reach_.allows(address) && (!document || (page_ && BrowserReach::sameOrigin(address, *page_)));
    nlohmann::json answer{{"requestId", requestId.toStdString()}};
    if (!allowed) answer["errorReason"] = "BlockedByClient";
    // Sent without a session, like the event it answers: setUp enables the interception for the
    // browser as a whole, not for the tab.
    QCoro::Task<nlohmann::json> sent =
        connection_->send(allowed ? QStringLiteral("Fetch.continueRequest") : QStringLiteral("Fetch.failRequest"), answer);
    // The task is passed as a parameter, which the coroutine's own frame keeps. A capture would be
    // lost with the lambda when this method returns.
    const auto ignore = [](QCoro::Task<nlohmann::json> pending) -> QCoro::Task<void> {
        try {
            co_await pending;
        } catch (...) {
            // The request or the browser is gone.
        }
    };
    detach(ignore(std::move(sent)));
}

// Starts the idle countdown anew at the end of a use; serial stops it when the next use begins.
// With no process there is nothing to close later, so no timer is started.
void HiddenBrowser::afterUse() {
    if (idle_) idle_->stop();
    if (stopped_ || !process_) return;
    if (!idle_) {
        idle_ = clock_.makeTimer();
        idle_->onTimeout = [this] { detach(close()); };
    }
    idle_->start(settings_.idleMs);
}

// The queue is a chain of latches: each use puts its own latch in tail_ and waits for the one it
// found there. With A, B and C, B waits for A's latch and C for B's. Each way out has to open the
// use's own latch, or every later use would wait forever.
template <typename T>
QCoro::Task<T> HiddenBrowser::serial(std::function<QCoro::Task<T>()> task) {
    const std::shared_ptr<Latch> previous = tail_;
    const auto own = std::make_shared<Latch>();
    tail_ = own;
    const std::shared_ptr<bool> gone = gone_;
    if (previous) {
        auto earlier = previous->wait(); // named: GCC 12 destroys awaited temporaries twice
        co_await earlier;
    }
    // Passes the turn on before failing, so that uses queued behind this one wake up and fail as
    // well.
    if (*gone) {
        own->open();
        throw HiddenBrowserError(stoppedWithApp);
    }
    if (idle_) idle_->stop();
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task();
            // The countdown starts before the latch opens. The other way round, a next use resumed
            // by the latch could stop the timer first and then have it started again underneath
            // it.
            if (!*gone) afterUse();
            own->open();
            co_return;
        } else {
            T value = co_await task();
            if (!*gone) afterUse();
            own->open();
            co_return value;
        }
    } catch (...) {
        if (!*gone) afterUse();
        own->open();
        throw;
    }
}

// Callers that come while a start is under way wait for that same start and share its outcome.
QCoro::Task<void> HiddenBrowser::sharedStart() {
    if (!pendingStart_ || pendingStart_->isDone()) pendingStart_.emplace(start());
    const SharedTask<void> starting = *pendingStart_;
    const std::shared_ptr<bool> gone = gone_;
    try {
        co_await starting.wait();
    } catch (...) {
        // Dropped only if it is done: another waiter may have resumed first and begun a new start,
        // which must stay in place.
        if (!*gone && pendingStart_ && pendingStart_->isDone()) pendingStart_.reset();
        throw;
    }
    if (!*gone && pendingStart_ && pendingStart_->isDone()) pendingStart_.reset();
}

QCoro::Task<void> HiddenBrowser::start() {
    const std::shared_ptr<bool> gone = gone_;
    // A close under way is waited for, so that the old browser is dealt with before a new one is
    // launched.
    if (pendingClose_ && !pendingClose_->isDone()) {
        const SharedTask<void> closing = *pendingClose_;
        co_await closing.wait();
    }
    if (*gone) throw HiddenBrowserError(stoppedWithApp);
    const std::optional<QString> program = executable();
    if (!program) throw HiddenBrowserError(QStringLiteral("No Chrome, Edge, Brave or Chromium is installed."));
    if (!mayStart())
        throw HiddenBrowserError(QStringLiteral("The hidden browser does not run for the system administrator (root)."));
    // Until the retry time is reached, the last failure is thrown again without another launch, so
    // repeated uses do not each wait for a browser that does not come up.
    if (retryAfterMs_ && clock_.monotonicMs() < *retryAfterMs_ && lastFailure_) throw *lastFailure_;
    silentStart_ = false;
    try {
        co_await launch(*program);
    } catch (const HiddenBrowserError& failure) {
        if (*gone) throw;
        if (failure.message() != stoppedWithApp) {
            // A browser that kept running but did not answer may just be slow and is tried again
            // after 60 s; any other failure holds for 300 s. One noted at 10,000 ms on the
            // monotonic clock blocks starts until 310,000 ms.
            retryAfterMs_ = clock_.monotonicMs() + (silentStart_ ? retryAfterSilenceMs : retryAfterFailureMs);
            lastFailure_ = failure;
        }
        throw;
    }
    retryAfterMs_.reset();
    // Gives the first page after a start the longer wait in catchOnPage.
    fresh_ = true;
}

// Sweeps old profiles, makes a new one, starts the process, asks for a sign of life and sets the
// browser up. Until profile_ is assigned, a failure has to remove the new folder by itself; from
// then on close() does so.
QCoro::Task<void> HiddenBrowser::launch(QString program) {
    const std::shared_ptr<bool> gone = gone_;
    const QString folder = profiles(settings_.profilesRoot);
    co_await sweep(folder);
    if (*gone) throw HiddenBrowserError(stoppedWithApp);
    if (!platform::browser_host::ensurePrivateFolder(folder))
        throw HiddenBrowserError(QStringLiteral("The hidden browser was not started: its folder %1 is not yours alone.").arg(folder));
    const QString profile = platform::browser_host::makeUniqueFolder(
        folder, QString::number(platform::browser_host::ownProcessId()) + QLatin1Char('-'));
    if (profile.isEmpty()) throw HiddenBrowserError(QStringLiteral("The hidden browser's profile folder could not be made."));
    // The shared cache is optional: if asking for its folder fails, or the folder cannot be made
    // private, the browser starts with the cache in its profile.
    std::optional<QString> cache;
    if (settings_.diskCache) {
        try {
            cache = co_await settings_.diskCache();
        } catch (...) {
            cache.reset();
        }
        if (*gone) throw HiddenBrowserError(stoppedWithApp);
        if (cache && !platform::browser_host::ensurePrivateFolder(*cache)) cache.reset();
    }
    // kill may have been called while the cache folder was awaited; no process exists yet, so only
    // the profile has to go.
    if (stopped_) {
        co_await remove(profile);
        throw HiddenBrowserError(stoppedWithApp);
    }
    const bool administrator = platform::browser_host::runsAsAdministrator();
    QStringList arguments{QStringLiteral("--headless=new"), QStringLiteral("--remote-debugging-pipe"),
                          QStringLiteral("--user-data-dir=") + profile};
    if (cache) arguments.append(QStringLiteral("--disk-cache-dir=") + *cache);
    arguments << QStringLiteral("--no-first-run") << QStringLiteral("--no-default-browser-check")
              << QStringLiteral("--disable-extensions") << QStringLiteral("--disable-sync")
              << QStringLiteral("--disable-default-apps") << QStringLiteral("--disable-component-update")
              << QStringLiteral("--disable-background-networking") << QStringLiteral("--disable-gpu")
              << QStringLiteral("--use-mock-keychain") << QStringLiteral("--password-store=basic")
              << QStringLiteral("--mute-audio") << QStringLiteral("--window-size=1280,900") << QStringLiteral("--lang=en-US");
    // Its sandbox does not start for the administrator; it then only ever opens pages of this computer.
    if (administrator) arguments << QStringLiteral("--no-sandbox");
    // What the request interception below cannot hold up (WebSockets among them) goes to a proxy
    // that cannot be reached, unless it is for a reachable origin: this computer's own addresses
    // too, which would otherwise bypass any proxy.
    arguments << QStringLiteral("--proxy-server=http://") + QLatin1String(sinkHost) + QStringLiteral(":1")
              << QStringLiteral("--host-resolver-rules=MAP ") + QLatin1String(sinkHost) + QStringLiteral(" ~NOTFOUND")
              << QStringLiteral("--proxy-bypass-list=") + reach_.proxyBypass();
    // An empty first page, because requests are held back only once setUp has enabled the
    // interception.
    arguments << QStringLiteral("about:blank");
    const QString name = fileNameOf(program);
    // The failure is carried out of the handler as text, since C++ allows no co_await inside a
    // catch block and the folder still has to be removed. The flag and the exception pointer
    // further down serve the same end.
    QString notStarted;
    try {
        process_ = platform::BrowserProcess::start(program, arguments);
    } catch (const platform::BrowserStartError& failure) {
        notStarted = QString::fromLocal8Bit(failure.what());
    }
    if (!process_) {
        co_await remove(profile);
        throw HiddenBrowserError(QStringLiteral("Could not start %1: %2").arg(name, notStarted));
    }
    profile_ = profile;
    platform::BrowserProcess* started = process_.get();
    connect(started, &platform::BrowserProcess::exited, this, [this, started] {
        // closeNow moves process_ out before it ends the browser, so an exit it causes itself does
        // not match here and starts no further close.
        if (process_.get() == started) detach(close());
    });
    if (stopped_) {
        kill();
        throw HiddenBrowserError(stoppedWithApp);
    }
    connection_ = std::make_unique<DevtoolsConnection>(*started, clock_);
    DevtoolsConnection* connection = connection_.get();
    // Connected before setUp enables the interception; a request paused with nobody listening
    // would never go on. Events with a session belong to the tab and are left to catchOnPage.
    connect(connection, &DevtoolsConnection::eventArrived, this, [this](const DevtoolsEvent& event) {
        if (!event.session && event.method == QLatin1String("Fetch.requestPaused")) answerPaused(event.params);
    });
    const QPointer<DevtoolsConnection> watched = connection;
    bool answered = true;
    try {
        // The first command doubles as a test that the browser listens. A silent one fails when
        // send gives up waiting.
        co_await connection->send(QStringLiteral("Browser.getVersion"));
    } catch (const HiddenBrowserError&) {
        answered = false;
    }
    if (!answered) {
        if (*gone) throw HiddenBrowserError(stoppedWithApp);
        if (stopped_) {
            kill();
            throw HiddenBrowserError(stoppedWithApp);
        }
        // A browser that closed its pipe has ended, or soon will, whether or not its exit was seen yet.
        silentStart_ = watched && !watched->ended() && process_.get() == started && started->running();
        // Comes after silentStart_ is worked out, because the close empties process_ and
        // connection_, which that question looks at.
        const SharedTask<void> closing(close());
        co_await closing.wait();
        throw HiddenBrowserError(name + QStringLiteral(" did not start."));
    }
    if (*gone) throw HiddenBrowserError(stoppedWithApp);
    std::exception_ptr failure;
    try {
        co_await setUp();
        if (*gone) throw HiddenBrowserError(stoppedWithApp);
        // A close during the set-up leaves connection_ empty or, after a new start, different.
        // What was set up then belongs to a browser that is no longer in use.
        if (stopped_ || connection_.get() != connection) throw HiddenBrowserError(stoppedWithApp);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (*gone) std::rethrow_exception(failure);
    if (stopped_) {
        kill();
        throw HiddenBrowserError(stoppedWithApp);
    }
    const SharedTask<void> closing(close());
    co_await closing.wait();
    // Turns foreign exceptions into HiddenBrowserError, the one type for which start records a
    // retry time; an error that already has it passes unchanged.
    try {
        std::rethrow_exception(failure);
    } catch (const HiddenBrowserError&) {
        throw;
    } catch (const std::exception& other) {
        throw HiddenBrowserError(QStringLiteral("Could not reach the browser: ") + ks::messageOf(other));
    }
}

// Each answer is followed by a look at the connection, since a close or kill during the wait
// destroys it and the next send would go through a null pointer.
QCoro::Task<void> HiddenBrowser::setUp() {
    QPointer<DevtoolsConnection> connection = connection_.get();
    // For the whole browser, before any page: no downloads, and every request waits for its word.
    const nlohmann::json deny{{"behavior", "deny"}};
    co_await connection->send(QStringLiteral("Browser.setDownloadBehavior"), deny);
    if (!connection) throw HiddenBrowserError(browserClosed);
    nlohmann::json anyRequest = nlohmann::json::object();
    anyRequest["urlPattern"] = "*";
    anyRequest["requestStage"] = "Request";
    nlohmann::json everyRequest = nlohmann::json::object();
    everyRequest["patterns"] = nlohmann::json::array();
    everyRequest["patterns"].push_back(anyRequest);
    co_await connection->send(QStringLiteral("Fetch.enable"), everyRequest);
    if (!connection) throw HiddenBrowserError(browserClosed);
    const nlohmann::json blank{{"url", "about:blank"}};
    const nlohmann::json target = co_await connection->send(QStringLiteral("Target.createTarget"), blank);
    if (!connection) throw HiddenBrowserError(browserClosed);
    const QString targetId = textMember(target, "targetId");
    // With "flatten", messages of the tab travel over the same pipe marked with its session id,
    // which is what the sessions in send and in the events refer to.
    const nlohmann::json attach{{"targetId", targetId.toStdString()}, {"flatten", true}};
    const nlohmann::json attached = co_await connection->send(QStringLiteral("Target.attachToTarget"), attach);
    if (!connection) throw HiddenBrowserError(browserClosed);
    const QString session = textMember(attached, "sessionId");
    if (session.isEmpty()) throw HiddenBrowserError(QStringLiteral("The browser gave no page session."));
    targetId_ = targetId;
    const std::optional<QString> onPage = session;
    const nlohmann::json none = nlohmann::json::object();
    co_await connection->send(QStringLiteral("Network.enable"), none, onPage);
    if (!connection) throw HiddenBrowserError(browserClosed);
    nlohmann::json blocked{{"urls", nlohmann::json::array()}};
    for (const QString& pattern : settings_.blockedUrls) blocked["urls"].push_back(pattern.toStdString());
    co_await connection->send(QStringLiteral("Network.setBlockedURLs"), blocked, onPage);
    if (!connection) throw HiddenBrowserError(browserClosed);
    // Set last, so that catchOnPage finds a session only when the tab is fully prepared.
    session_ = session;
}

QCoro::Task<void> HiddenBrowser::warm() {
    std::function<QCoro::Task<void>()> use = [this]() -> QCoro::Task<void> {
        // Goes through serial like any use, so the idle countdown begins after the warm-up: a
        // browser started ahead and then not needed is closed again.
        if (stopped_ || connection_ || !available()) co_return;
        try {
            co_await sharedStart();
        } catch (const HiddenBrowserError&) {
            // The search tries again when it needs the browser.
        }
    };
    co_await serial<void>(std::move(use));
}

QCoro::Task<std::optional<nlohmann::json>> HiddenBrowser::catchResponse(QUrl page, Accept accept, Parse parse,
                                                                        std::shared_ptr<ArtworkStop> stop) {
    // This lambda is a coroutine and reads its captures while it runs. serial keeps the function
    // in its own frame until the task is over, which keeps them alive.
    std::function<QCoro::Task<std::optional<nlohmann::json>>()> use =
        [this, page, accept, parse, stop]() -> QCoro::Task<std::optional<nlohmann::json>> {
        // The stop may have fired while this use stood in the queue; the browser is then not
        // started for it.
        if (stop && stop->stopped()) co_return std::nullopt;
        co_return co_await catchOnPage(page, accept, parse, stop);
    };
    co_return co_await serial<std::optional<nlohmann::json>>(std::move(use));
}

QCoro::Task<std::optional<nlohmann::json>> HiddenBrowser::catchOnPage(QUrl page, Accept accept, Parse parse,
                                                                      std::shared_ptr<ArtworkStop> stop) {
    const std::shared_ptr<bool> gone = gone_;
    if (stopped_) throw HiddenBrowserError(stoppedWithApp);
    // Without its sandbox the browser opens nothing but pages of this computer.
    if (settings_.loopbackPagesOnly && !isLoopbackPage(page))
        throw HiddenBrowserError(QStringLiteral("The hidden browser only opens pages of this computer here."));
    if (!connection_) co_await sharedStart();
    if (*gone) throw HiddenBrowserError(stoppedWithApp);
    if (stop && stop->stopped()) co_return std::nullopt;
    if (!connection_ || !session_) throw HiddenBrowserError(browserClosed);
    QPointer<DevtoolsConnection> connection = connection_.get();
    const QString session = *session_;
    const QString target = targetId_;
    auto state = std::make_shared<Catch>();
    // Connected before the navigation is sent, because the page's first requests can be reported
    // before Page.navigate is answered.
    const QMetaObject::Connection events = connect(
        connection.data(), &DevtoolsConnection::eventArrived, this,
        [state, connection, session, target, accept, parse](const DevtoolsEvent& event) {
            if (state->over || event.session != session) return;
            if (event.method == QLatin1String("Network.requestWillBeSent")) {
                // Only a document loaded by the tab's own frame adds its loader; a frame inside
                // the page has a different frameId.
                const QString loader = textMember(event.params, "loaderId");
                if (textMember(event.params, "type") == QLatin1String("Document") && textMember(event.params, "frameId") == target &&
                    !loader.isEmpty())
                    state->loaders.insert(loader);
                const auto request = event.params.find("request");
                if (request != event.params.end()) {
                    const QString url = textMember(*request, "url");
                    const QString requestId = textMember(event.params, "requestId");
                    // A request sent on elsewhere by a redirect is no longer the one.
                    if (!url.isEmpty() && accept(url))
                        state->wanted.insert(requestId, loader);
                    else
                        state->wanted.remove(requestId);
                }
            } else if (event.method == QLatin1String("Network.loadingFinished")) {
                const QString requestId = textMember(event.params, "requestId");
                const auto found = state->wanted.constFind(requestId);
                if (found == state->wanted.cend()) return;
                // Copied first, because the removal leaves the iterator invalid. Removing the
                // request also keeps its body from being fetched twice.
                const QString loader = *found;
                state->wanted.remove(requestId);
                // Turns away what a previous page still had loading in the tab. If the request's
                // loader or those of the navigation are unknown, the request is let through.
                if (!loader.isEmpty() && !state->loaders.isEmpty() && !state->loaders.contains(loader)) return;
                detach(takeBody(connection, session, requestId, parse, state));
            }
        });
    const QMetaObject::Connection ended =
        connect(connection.data(), &DevtoolsConnection::endedNow, this, [state] { state->woken.open(); });
    QMetaObject::Connection stopping;
    if (stop) stopping = connect(stop.get(), &ArtworkStop::fired, this, [state] { state->woken.open(); });
    // Ends the catch on every path where the object still exists. Marking it over comes first, so
    // late events change nothing; sending the tab to an empty page then ends the old page's
    // activity. That navigation is not waited for.
    const auto finish = [this, gone, state, events, ended, stopping, connection, session] {
        state->over = true;
        if (*gone) return;
        page_.reset();
        disconnect(events);
        disconnect(ended);
        disconnect(stopping);
        if (connection) {
            const nlohmann::json blank{{"url", "about:blank"}};
            const std::optional<QString> onPage = session;
            QCoro::Task<nlohmann::json> leaving = connection->send(QStringLiteral("Page.navigate"), blank, onPage);
            const auto ignore = [](QCoro::Task<nlohmann::json> sent) -> QCoro::Task<void> {
                try {
                    co_await sent;
                } catch (...) {
                }
            };
            detach(ignore(std::move(leaving)));
        }
    };
    nlohmann::json navigated;
    std::exception_ptr notOpened;
    bool browserFailed = false;
    // Set before navigating: the page's own document is paused while Page.navigate is pending, and
    // answerPaused would refuse it without this.
    page_ = page;
    try {
        const nlohmann::json where{{"url", page.toString(QUrl::FullyEncoded).toStdString()}};
        const std::optional<QString> onPage = session;
        navigated = co_await connection->send(QStringLiteral("Page.navigate"), where, onPage);
    } catch (const HiddenBrowserError&) {
        notOpened = std::current_exception();
        // A failed command counts against the browser itself, so it is closed below and the next
        // use starts another.
        browserFailed = true;
    } catch (...) {
        notOpened = std::current_exception();
    }
    if (notOpened) {
        finish();
        if (browserFailed && !*gone) {
            const SharedTask<void> closing(close());
            co_await closing.wait();
        }
        std::rethrow_exception(notOpened);
    }
    if (*gone) throw HiddenBrowserError(stoppedWithApp);
    const QString errorText = textMember(navigated, "errorText");
    // The page could not be loaded, but the browser did answer, so it is kept running.
    if (!errorText.isEmpty()) {
        finish();
        throw HiddenBrowserError(QStringLiteral("Could not open %1: %2").arg(page.host(), errorText));
    }
    if (const QString loader = textMember(navigated, "loaderId"); !loader.isEmpty()) state->loaders.insert(loader);
    // An answer, the end or a stop may have come during the navigation. Otherwise the wait lasts
    // up to 45 s for the first page after a start and 15 s for later ones; running out of time is
    // no error and gives no answer.
    if (!state->answer && !(connection && connection->ended()) && !(stop && stop->stopped())) {
        auto woken = state->woken.waitAtMost(clock_, fresh_ ? firstPageWaitMs : pageWaitMs); // named, as above
        co_await woken;
    }
    if (*gone) throw HiddenBrowserError(stoppedWithApp);
    const std::optional<nlohmann::json> answer = state->answer;
    // An answer that arrived before the browser ended still counts.
    const bool closed = !answer && (!connection || connection->ended());
    finish();
    if (closed) throw HiddenBrowserError(browserClosed);
    // A catch that was stopped does not use up the longer first wait, as its page may not have
    // finished loading.
    if (!stop || !stop->stopped()) fresh_ = false;
    co_return answer;
}

// Does not queue in serial, so it can come in the middle of a use, which then finds its connection
// ended. Callers that overlap share one closing.
QCoro::Task<void> HiddenBrowser::close() {
    if (!pendingClose_ || pendingClose_->isDone()) pendingClose_.emplace(closeNow());
    const SharedTask<void> closing = *pendingClose_;
    co_await closing.wait();
}

// Moves the process, connection and profile path into locals before the first wait. From then on
// the object looks closed, and the rest can finish without touching its members.
QCoro::Task<void> HiddenBrowser::closeNow() {
    if (idle_) idle_->stop();
    std::unique_ptr<platform::BrowserProcess> process = std::move(process_);
    std::unique_ptr<DevtoolsConnection> connection = std::move(connection_);
    const QString profile = std::exchange(profile_, QString());
    session_.reset();
    targetId_.clear();
    // Each step has its limit: 1 s for the answer to Browser.close, 2 s for the process to exit,
    // then a kill and 2 s more, about 5 s at worst before the profile is removed.
    ks::Clock& clock = ks::Clock::system();
    if (connection) {
        const SharedTask<nlohmann::json> closing(connection->send(QStringLiteral("Browser.close")));
        const auto late = [] { return std::make_exception_ptr(HiddenBrowserError(QStringLiteral("Browser.close went unanswered."))); };
        try {
            co_await closing.waitAtMost(clock, 1'000, late);
        } catch (...) {
        }
        connection->close();
    }
    if (process) {
        platform::BrowserProcess* raw = process.get();
        const std::function<bool()> ended = [raw] { return !raw->running(); };
        if (!co_await ks::waitUntil(raw, &platform::BrowserProcess::exited, ended, clock, 2'000)) {
            raw->kill();
            co_await ks::waitUntil(raw, &platform::BrowserProcess::exited, ended, clock, 2'000);
        }
    }
    // Comes last, because a browser that is still running goes on using its profile folder.
    if (!profile.isEmpty()) co_await remove(profile);
}

// stopped_ is never reset, so a later catch fails and a later warm does nothing. The profile
// folder stays on disk, only its path is forgotten; a sweep by a later run removes it once this
// process has ended.
void HiddenBrowser::kill() {
    stopped_ = true;
    if (idle_) idle_->stop();
    if (process_) process_->kill();
    if (connection_) connection_->close();
    connection_.reset();
    process_.reset();
    session_.reset();
    targetId_.clear();
    profile_.clear();
}

} // namespace app
