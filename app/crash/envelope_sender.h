#pragma once

#include "ks_core/base/clock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QUrl>

class QNetworkReply;

namespace app {

// How a POST of an envelope ended.
enum class EnvelopeOutcome { accepted, refused, failed };

// Posts envelopes to the crash-report service, each through an HTTP client of its own that is
// closed afterwards, each bounded by a time-out. `abortAll` ends every post under way at once
// (as failed), so that nothing holds up the quit. UI thread only; it must outlive its posts.
class EnvelopeSender {
public:
    static constexpr qint64 timeoutMs = 20'000;

    explicit EnvelopeSender(ks::Clock& clock) : clock_(clock) {}
    ~EnvelopeSender();

    // accepted for a status from 200 to 299, refused for any other status, failed when no answer
    // came (no connection, the time-out, an abort).
    QCoro::Task<EnvelopeOutcome> post(QUrl endpoint, QByteArray envelope);

    void abortAll();
    int postsUnderWay() const { return static_cast<int>(running_.size()); }

private:
    ks::Clock& clock_;
    QList<QNetworkReply*> running_;
};

} // namespace app
