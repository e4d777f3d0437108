#pragma once

#include "app/start/app_info.h"
#include "app/crash/crash_envelope.h"
#include "app/crash/crash_event.h"
#include "app/crash/envelope_sender.h"
#include "app/crash/feedback_error.h"

#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace app {

class AppSettings;
class CrashReportClient;

struct TelemetryConfig {
    // The crash-report service's address; empty: nothing is ever sent.
    QString dsn;
    // Where a crash leaves its marker for the next start; empty: crashes leave none.
    QString markerPath;
    ks::Clock* clock = &ks::Clock::system();
    OsInfo os = OsInfo::ofThisMachine();
    // The package information for the release; none: AppInfo's, or the build's before it has loaded.
    std::optional<PackageInfo> package;
};

// Crash reports and feedback. Crash reporting is decided once, by `run`: with crash reports off
// the client is never started and nothing is reported in this process; feedback is sent either
// way. Every send is bounded by a time-out and `close` ends those under way, so none holds up the
// quit. UI thread only.
class Telemetry {
public:
    // How long a failure that ends the start-up may hold the way out while it is reported.
    static constexpr qint64 fatalReportWaitMs = 2'000;

    explicit Telemetry(TelemetryConfig config);
    ~Telemetry();

    // Runs the rest of the start-up. With crash reports on, first starts the client (release,
    // environment, the scrubbing hooks), installs the crash marker and sends the marker an
    // earlier crash left; a failure escaping the body is reported before it goes on.
    QCoro::Task<void> run(const AppSettings& settings, std::function<QCoro::Task<void>()> body);
    QCoro::Task<void> run(bool crashReports, std::function<QCoro::Task<void>()> body);
    bool reporting() const { return client_ != nullptr && !stopped_; }
    // Crash reports switched off while running: the sends under way end and nothing more is
    // reported in this process.
    void stopReporting();

    // Reports a caught failure under an area ("feature" tag), only the first time the area is
    // reported in this process. Does nothing while crash reports are off.
    void reportOnce(const QString& area, std::exception_ptr error, const QStringList& stack = {});
    void reportOnce(const QString& area, const QString& error, const QStringList& stack = {});

    void addBreadcrumb(CrashBreadcrumb breadcrumb);

    // The kind of library the user plays from: a tag on reports and feedback.
    void setSource(const QString& kind);
    std::optional<QString> source() const { return source_; }

    // Whether the build's address gives the service's endpoint.
    bool canSendFeedback() const;
    QCoro::Task<std::optional<FeedbackError>> sendFeedback(QString message, std::optional<QString> email);

    // Ends every send under way.
    void close();

    // "kestrand@<version>", and "+<build number>" when there is one.
    static QString releaseOf(const std::optional<PackageInfo>& package);

private:
    void start();
    void report(CrashEvent event);
    QString release() const;

    TelemetryConfig config_;
    std::unique_ptr<CrashReportClient> client_;
    bool stopped_ = false;
    EnvelopeSender feedbackSender_;
    QSet<QString> reported_;
    std::optional<QString> source_;
};

} // namespace app
