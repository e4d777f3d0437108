#pragma once

#include "app/artwork/artwork_errors.h"
#include "app/artwork/browser_reach.h"
#include "app/artwork/devtools_connection.h"
#include "app/core/lyrics/shared_task.h"
#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class BrowserProcess;
}

namespace app {

struct HiddenBrowserSettings {
    // After a use, the browser is closed when no other use begins within this time.
    qint64 idleMs = 180'000;
    // Requests the browser does not make, in the wildcard form of "Network.setBlockedURLs".
    QStringList blockedUrls;
    // The only origins the browser may reach, in the form BrowserReach reads; none: it reaches
    // nothing. A page navigates only within its own origin, and nothing is downloaded.
    QStringList reachable;
    // The folder of the browser's disk cache, kept across launches; none: the profile's own.
    std::function<QCoro::Task<std::optional<QString>>()> diskCache;
    // The browser program; none: the first installed one found on the PATH.
    std::optional<QString> executable;
    // Where the folder of profiles is made; empty: the user's private runtime or cache folder.
    QString profilesRoot;
    // Every page it opens is on this computer: only then may it run without its sandbox, as the
    // system administrator's browser must.
    bool loopbackPagesOnly = false;
};

// One invisible browser of the Chromium family that the user has installed, driven over its
// DevTools pipe: it opens a page in its one tab and hands back the body of the first response of
// the page that the caller takes. Started on first need and reused; closed after an idle time;
// bound to the program's life; its profile folder is private to the user and removed again, as
// are those that earlier runs left. Its uses run one after another. Used on the UI thread only.
//
// Whatever a page's script asks, the browser reaches only its settings' origins: every request
// of every tab and worker waits for this program's word over the pipe, which lets through only
// those (and a document only of the page's own origin); the connections that cannot be held up
// so, such as WebSockets, go to a proxy that does not exist unless they are for those origins;
// and downloads are refused.
class HiddenBrowser : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 startWaitMs = 15'000;
    static constexpr qint64 pageWaitMs = 15'000;
    static constexpr qint64 firstPageWaitMs = 45'000;
    static constexpr qint64 retryAfterSilenceMs = 60'000;
    static constexpr qint64 retryAfterFailureMs = 300'000;

    using Accept = std::function<bool(const QString& requestUrl)>;
    using Parse = std::function<std::optional<nlohmann::json>(const QString& body)>;

    HiddenBrowser(HiddenBrowserSettings settings, ks::Clock& clock, QObject* parent = nullptr);
    ~HiddenBrowser() override;

    // The programs looked for, in order: each of google-chrome, microsoft-edge, brave-browser and
    // chromium in every folder of `path` (folders separated by ":").
    static QStringList candidates(const QString& path);
    // The first candidate that is a file that can be run.
    static std::optional<QString> find(const QString& path);
    // Whether a browser is installed on this computer; read once.
    static bool installed();
    // "ks-hidden-browser" in the user's private runtime or cache folder.
    static QString profiles(const QString& root = {});
    // Removes the profile folders of programs that have ended; never fails.
    static QCoro::Task<void> sweep(QString profilesFolder = {});

    std::optional<QString> executable();
    bool available() { return executable().has_value(); }
    // Whether it may start here: not for the system administrator, unless it opens only pages of
    // this computer.
    bool mayStart() const;

    // Starts the browser ahead of need; a failure to start is swallowed.
    QCoro::Task<void> warm();
    // Opens `page` and answers what `parse` makes of the first response whose request `accept`s
    // and that it takes; none when none came in time or `stop` fired.
    QCoro::Task<std::optional<nlohmann::json>> catchResponse(QUrl page, Accept accept, Parse parse,
                                                             std::shared_ptr<ArtworkStop> stop = {});
    // Closes the browser; a later use starts it again.
    QCoro::Task<void> close();
    // Ends the browser at once and refuses every later use.
    void kill();

    bool running() const { return process_ != nullptr; }
    QString profileFolder() const { return profile_; }
    std::optional<qint64> processId() const;

private:
    template <typename T>
    QCoro::Task<T> serial(std::function<QCoro::Task<T>()> task);
    QCoro::Task<void> sharedStart();
    QCoro::Task<void> start();
    QCoro::Task<void> launch(QString program);
    QCoro::Task<void> setUp();
    QCoro::Task<void> closeNow();
    QCoro::Task<std::optional<nlohmann::json>> catchOnPage(QUrl page, Accept accept, Parse parse,
                                                           std::shared_ptr<ArtworkStop> stop);
    void answerPaused(const nlohmann::json& params);
    void afterUse();
    void failIfGone() const;
    // Removes a folder, trying again a few times while the file system refuses; never fails.
    static QCoro::Task<void> remove(QString folder);

    HiddenBrowserSettings settings_;
    BrowserReach reach_;
    // The page of the catch under way, whose origin documents may be loaded from.
    std::optional<QUrl> page_;
    ks::Clock& clock_;
    std::optional<std::optional<QString>> executable_;
    std::unique_ptr<platform::BrowserProcess> process_;
    std::unique_ptr<DevtoolsConnection> connection_;
    QString profile_;
    QString targetId_;
    std::optional<QString> session_;
    std::optional<SharedTask<void>> pendingStart_;
    std::optional<SharedTask<void>> pendingClose_;
    std::unique_ptr<ks::ClockTimer> idle_;
    std::shared_ptr<Latch> tail_;
    bool stopped_ = false;
    std::optional<qint64> retryAfterMs_;
    std::optional<HiddenBrowserError> lastFailure_;
    bool silentStart_ = false;
    bool fresh_ = false;
    std::shared_ptr<bool> gone_ = std::make_shared<bool>(false);
};

} // namespace app
