/*
 * Wraps the start-up in crash reporting, reports caught failures and sends user feedback. Control
 * enters through run, which decides whether start creates the client; reports and breadcrumbs are
 * dropped while there is no client or after stopReporting. Failures become events through
 * exceptionOf, and the client's hooks scrub events and breadcrumbs. Feedback goes through its own
 * sender, so it needs no client. setSource may come before or after run, because start applies the
 * kept value.
 */
#include "app/crash/telemetry.h"

#include "app/crash/crash_marker.h"
#include "app/crash/crash_report_client.h"
#include "app/crash/crash_scrubbing.h"
#include "app/crash/crash_service_address.h"
#include "app/state/app_settings.h"

#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"

#include <QDateTime>

#include <cxxabi.h>
#include <typeinfo>

namespace app {
namespace {

QString typeNameOf(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type.name());
    // __cxa_demangle allocates with malloc, hence free; after a failed demangling the pointer is
    // null, which free accepts.
    std::free(demangled);
    return name;
}

CrashException exceptionOf(std::exception_ptr error) {
    CrashException exception;
    try {
        // Rethrowing gives access to the object behind the pointer, which must not be null. typeid
        // on the caught reference then names the class actually thrown, not std::exception; a
        // thrown int ends up as "unknown".
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        exception.type = typeNameOf(typeid(failure));
        exception.value = ks::messageOf(failure);
    } catch (...) {
        exception.type = QStringLiteral("unknown");
        exception.value = ks::messageOf(std::current_exception());
    }
    return exception;
}

} // namespace

// The sender reads the clock from config_, which is declared before it and so already filled; the
// parameter has been moved from by then.
Telemetry::Telemetry(TelemetryConfig config) : config_(std::move(config)), feedbackSender_(*config_.clock) {}

Telemetry::~Telemetry() { close(); }

QString Telemetry::releaseOf(const std::optional<PackageInfo>& package) {
    QString release = QStringLiteral("kestrand@") + (package ? package->version : QString());
    if (package && !package->buildNumber.isEmpty()) release += QLatin1Char('+') + package->buildNumber;
    return release;
}

QString Telemetry::release() const {
    if (config_.package) return releaseOf(config_.package);
    // Before AppInfo has loaded, what the build wrote into the program.
    return releaseOf(AppInfo::info() ? AppInfo::info() : AppInfo::ofThisBuild());
}

QCoro::Task<void> Telemetry::run(const AppSettings& settings, std::function<QCoro::Task<void>()> body) {
    co_await run(settings.crashReports(), std::move(body));
}

QCoro::Task<void> Telemetry::run(bool crashReports, std::function<QCoro::Task<void>()> body) {
    if (!crashReports) {
        // A crash of an earlier run with reports on is not sent either.
        if (!config_.markerPath.isEmpty()) CrashMarker::take(config_.markerPath);
        co_await body();
        co_return;
    }
    start();
    // The failure is kept in a pointer because co_await is not allowed inside a catch handler, and
    // the report must be awaited before the rethrow.
    std::exception_ptr failure;
    try {
        co_await body();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    if (stopped_) std::rethrow_exception(failure);
    CrashEvent event;
    event.level = QStringLiteral("fatal");
    event.exceptions.push_back(exceptionOf(failure));
    auto timer = config_.clock->makeTimer();
    // Closing the client ends the capture awaited below, so a slow service cannot hold back the
    // rethrow.
    timer->onTimeout = [this] { client_->close(); };
    timer->start(fatalReportWaitMs);
    co_await client_->capture(std::move(event));
    timer->stop();
    std::rethrow_exception(failure);
}

void Telemetry::start() {
    CrashClientOptions options;
    options.dsn = config_.dsn;
    options.release = release();
    options.beforeSend = [](CrashEvent event) -> std::optional<CrashEvent> {
        if (isImageIndexBusy(event)) return std::nullopt;
        return scrubEvent(std::move(event));
    };
    options.beforeBreadcrumb = [](CrashBreadcrumb breadcrumb) -> std::optional<CrashBreadcrumb> {
        return scrubBreadcrumb(std::move(breadcrumb));
    };
    client_ = std::make_unique<CrashReportClient>(std::move(options), *config_.clock);
    if (source_) client_->setTag(QStringLiteral("source"), *source_);
    if (config_.markerPath.isEmpty()) return;
    // The old marker is taken before install gets the same path, so the crash reported below comes
    // from an earlier run.
    std::optional<CrashEvent> crash = CrashMarker::take(config_.markerPath);
    CrashMarker::install(config_.markerPath);
    if (crash) report(std::move(*crash));
}

void Telemetry::report(CrashEvent event) {
    if (!reporting()) return;
    // The client and event are parameters because those live in the coroutine's frame; captures
    // would live in the lambda object, which is gone once report returns, possibly with the send
    // still running.
    auto send = [](CrashReportClient* client, CrashEvent event) -> QCoro::Task<void> {
        co_await client->capture(std::move(event));
    };
    ks::runDetached(send(client_.get(), std::move(event)), QStringLiteral("crash report: "));
}

void Telemetry::reportOnce(const QString& area, std::exception_ptr error, const QStringList& stack) {
    if (!reporting() || reported_.contains(area)) return;
    CrashException exception = exceptionOf(error);
    exception.frames = stack;
    // The area stays marked even if the send fails; calls made while reporting is off return
    // earlier and do not use it up.
    reported_.insert(area);
    CrashEvent event;
    event.exceptions.push_back(std::move(exception));
    event.tags["feature"] = utf8(area);
    report(std::move(event));
}

void Telemetry::reportOnce(const QString& area, const QString& error, const QStringList& stack) {
    reportOnce(area, std::make_exception_ptr(ks::Error(error)), stack);
}

void Telemetry::addBreadcrumb(CrashBreadcrumb breadcrumb) {
    if (reporting()) client_->addBreadcrumb(std::move(breadcrumb));
}

void Telemetry::setSource(const QString& kind) {
    source_ = kind;
    if (client_) client_->setTag(QStringLiteral("source"), kind);
}

bool Telemetry::canSendFeedback() const { return CrashServiceAddress::endpointOf(config_.dsn).has_value(); }

QCoro::Task<std::optional<FeedbackError>> Telemetry::sendFeedback(QString message, std::optional<QString> email) {
    // Trimming serves this test only; the message is sent with its outer blanks.
    if (message.trimmed().isEmpty()) co_return FeedbackError::empty;
    const std::optional<QUrl> endpoint = CrashServiceAddress::endpointOf(config_.dsn);
    if (!endpoint) co_return FeedbackError::server;
    FeedbackMeta meta;
    meta.eventId = newEventId();
    meta.dsn = config_.dsn;
    meta.release = release();
    meta.time = QDateTime::fromMSecsSinceEpoch(config_.clock->nowMs(), Qt::UTC);
    meta.os = config_.os;
    if (source_) meta.tags.emplace_back(QStringLiteral("source"), *source_);
    const QByteArray envelope = feedbackEnvelope(email, message, meta);
    switch (co_await feedbackSender_.post(*endpoint, envelope)) {
    case EnvelopeOutcome::accepted: co_return std::nullopt;
    case EnvelopeOutcome::refused: co_return FeedbackError::server;
    case EnvelopeOutcome::failed: break;
    }
    co_return FeedbackError::network;
}

void Telemetry::stopReporting() {
    stopped_ = true;
    // The client is closed but not destroyed, since a detached send may still hold its raw
    // pointer.
    if (client_) client_->close();
}

void Telemetry::close() {
    feedbackSender_.abortAll();
    if (client_) client_->close();
}

} // namespace app
