/*
 * Holds the tags and recent breadcrumbs of the running program and completes events with them. A
 * change to either is serialised at once and handed to the crash marker, since a signal handler
 * could not do that work itself. Capturing fills the gaps of an event, lets the hook change or
 * drop it, and posts the envelope if the service address gave an endpoint.
 */
#include "app/crash/crash_report_client.h"

#include "app/crash/crash_envelope.h"
#include "app/crash/crash_marker.h"
#include "app/crash/crash_service_address.h"

#include <QDateTime>

namespace app {

// The endpoint is made from the moved-in options, so options_ has to stay declared before
// endpoint_. The first snapshot goes out at once, so that a crash before the first tag or
// breadcrumb still carries the release and environment.
CrashReportClient::CrashReportClient(CrashClientOptions options, ks::Clock& clock)
    : options_(std::move(options)), clock_(clock), endpoint_(CrashServiceAddress::endpointOf(options_.dsn)),
      sender_(clock) {
    publishSnapshot();
}

void CrashReportClient::setTag(const QString& key, const QString& value) {
    tags_[utf8(key)] = utf8(value);
    publishSnapshot();
}

void CrashReportClient::addBreadcrumb(CrashBreadcrumb breadcrumb) {
    if (breadcrumb.timestamp == 0) breadcrumb.timestamp = static_cast<double>(clock_.nowMs()) / 1000.0;
    if (options_.beforeBreadcrumb) {
        std::optional<CrashBreadcrumb> kept = options_.beforeBreadcrumb(std::move(breadcrumb));
        if (!kept) return;
        breadcrumb = std::move(*kept);
    }
    breadcrumbs_.push_back(std::move(breadcrumb));
    while (breadcrumbs_.size() > keptBreadcrumbs) breadcrumbs_.pop_front();
    publishSnapshot();
}

void CrashReportClient::publishSnapshot() const {
    nlohmann::ordered_json crumbs = nlohmann::ordered_json::array();
    for (const CrashBreadcrumb& breadcrumb : breadcrumbs_) crumbs.push_back(toJson(breadcrumb));
    const nlohmann::ordered_json snapshot = {{"release", utf8(options_.release)},
                                             {"environment", utf8(options_.environment)},
                                             {"tags", tags_},
                                             {"breadcrumbs", crumbs}};
    // dump() without indentation gives a single line and escapes line feeds inside texts, as
    // setSnapshot requires.
    CrashMarker::setSnapshot(QByteArray::fromStdString(snapshot.dump()));
}

QCoro::Task<bool> CrashReportClient::capture(CrashEvent event) {
    if (event.eventId.isEmpty()) event.eventId = newEventId();
    if (event.timestamp == 0) event.timestamp = static_cast<double>(clock_.nowMs()) / 1000.0;
    if (event.release.isEmpty()) event.release = options_.release;
    if (event.environment.isEmpty()) event.environment = options_.environment;
    for (const auto& [key, value] : tags_.items())
        if (!event.tags.contains(key)) event.tags[key] = value;
    // Breadcrumbs are not merged as tags are: an event that brings its own, such as one read from
    // a crash marker, gets none of this run's.
    if (event.breadcrumbs.empty()) event.breadcrumbs.assign(breadcrumbs_.begin(), breadcrumbs_.end());
    if (options_.beforeSend) {
        std::optional<CrashEvent> kept = options_.beforeSend(std::move(event));
        if (!kept) co_return false;
        event = std::move(*kept);
    }
    // Checked after the hook, which therefore also sees events that cannot be posted.
    if (!endpoint_) co_return false;
    const QByteArray envelope =
        eventEnvelope(event, options_.dsn, QDateTime::fromMSecsSinceEpoch(clock_.nowMs(), Qt::UTC));
    co_return co_await sender_.post(*endpoint_, envelope) == EnvelopeOutcome::accepted;
}

} // namespace app
