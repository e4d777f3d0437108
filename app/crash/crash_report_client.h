#pragma once

#include "app/crash/crash_event.h"
#include "app/crash/envelope_sender.h"

#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>
#include <optional>

namespace app {

struct CrashClientOptions {
    QString dsn;
    QString release;
    QString environment = QStringLiteral("production");
    // May change an event, or drop it by giving none.
    std::function<std::optional<CrashEvent>(CrashEvent)> beforeSend;
    // May change a breadcrumb, or drop it by giving none.
    std::function<std::optional<CrashBreadcrumb>(CrashBreadcrumb)> beforeBreadcrumb;
};

// The program's client of the crash-report service: a scope of tags and recent breadcrumbs, and
// the capture of events, each passed through the before-send hook and posted as an envelope.
// Whenever the scope changes it hands the crash marker a fresh snapshot, so that a crash that
// ends the process still leaves the scope behind for the next start. UI thread only.
class CrashReportClient {
public:
    static constexpr int keptBreadcrumbs = 100;

    CrashReportClient(CrashClientOptions options, ks::Clock& clock);

    // Whether the service address gives an endpoint; without one nothing is ever posted.
    bool canSend() const { return endpoint_.has_value(); }
    const CrashClientOptions& options() const { return options_; }

    void setTag(const QString& key, const QString& value);
    void addBreadcrumb(CrashBreadcrumb breadcrumb);

    // Fills in what the event leaves empty (id, time, release, environment, the scope's tags and
    // breadcrumbs), runs the before-send hook and posts what it keeps. True when the service took it.
    QCoro::Task<bool> capture(CrashEvent event);

    // Ends every post under way.
    void close() { sender_.abortAll(); }
    int postsUnderWay() const { return sender_.postsUnderWay(); }

private:
    void publishSnapshot() const;

    CrashClientOptions options_;
    ks::Clock& clock_;
    std::optional<QUrl> endpoint_;
    EnvelopeSender sender_;
    nlohmann::ordered_json tags_ = nlohmann::ordered_json::object();
    std::deque<CrashBreadcrumb> breadcrumbs_;
};

} // namespace app
