/*
 * Runs the local relay's worker on a thread of its own and hands calls over to it. started()
 * creates thread and worker once, and open() waits for it before adding an entry. Work reaches the
 * worker only as queued calls, so its entries are touched on one thread and in the order of the
 * calls.
 */
#include "app/backends/ksserver/ks_loopback.h"

#include "app/backends/ksserver/ks_loopback_worker.h"
#include "ks_core/base/error.h"

#include <QCoroFuture>
#include <QDeadlineTimer>
#include <QPromise>
#include <QThread>

#include <memory>

namespace app {

namespace {

constexpr int stopWaitMs = 5'000;

// Runs `work` on the worker's thread and answers its result there.
template <typename T, typename Work>
QFuture<T> onWorker(KsLoopbackWorker* worker, Work work) {
    // Shared because a QPromise cannot be copied; the queued call keeps it alive until the work is
    // done.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        worker,
        [promise, work = std::move(work)]() mutable {
            if constexpr (std::is_void_v<T>) {
                work();
            } else {
                promise->addResult(work());
            }
            promise->finish();
        },
        Qt::QueuedConnection);
    return future;
}

} // namespace

KsLoopback::KsLoopback(quint16 preferredPort) : preferredPort_(preferredPort) {}

KsLoopback::~KsLoopback() {
    if (!thread_) return;
    thread_->quit();
    // Deleting a running QThread aborts the process, so it is deleted here only if it ended within
    // the wait.
    if (thread_->wait(QDeadlineTimer(stopWaitMs))) {
        delete thread_;
        return;
    }
    QObject::connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
}

KsLoopback& KsLoopback::shared() {
    // Never destroyed: its worker serves until the process ends.
    static KsLoopback* relay = new KsLoopback();
    return *relay;
}

QCoro::Task<quint16> KsLoopback::started() {
    // start_ is set before the first suspension, so callers that overlap await the same future and
    // no second thread appears. The result is kept, a failed port 0 included.
    if (!start_) {
        thread_ = new QThread;
        thread_->setObjectName(QStringLiteral("ks loopback"));
        worker_ = new KsLoopbackWorker(preferredPort_);
        worker_->moveToThread(thread_);
        // The worker goes on its own thread, with the connections and requests it still holds.
        QObject::connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
        thread_->start();
        start_ = onWorker<quint16>(worker_, [worker = worker_] { return worker->listen(); });
    }
    QFuture<quint16> start = *start_;
    const quint16 port = co_await start;
    if (port == 0)
        throw ks::Error(QStringLiteral("The app couldn't open its local relay for KS Server files."));
    port_ = port;
    co_return port;
}

QCoro::Task<KsRelayEntry> KsLoopback::open(QString name, QUrl base, QString key) {
    const quint16 port = co_await started();
    // Each opening gets a higher ticket: if "a" is opened as 1 and again as 2, closing "a" with 1
    // leaves the second.
    const qint64 ticket = ++tickets_;
    QFuture<void> opened = onWorker<void>(worker_, [worker = worker_, name, base, key, ticket] {
        worker->open(name, base, key, ticket);
    });
    // The address is handed out only once the worker has the entry.
    co_await opened;
    QUrl address;
    address.setScheme(QStringLiteral("http"));
    address.setHost(QStringLiteral("127.0.0.1"));
    address.setPort(port);
    // Encoded first and set strictly, so a slash in the name stays part of it: "a/b" gives
    // "/ks/a%2Fb/".
    address.setPath(QStringLiteral("/ks/") + QString::fromLatin1(QUrl::toPercentEncoding(name)) + QLatin1Char('/'),
                    QUrl::StrictMode);
    co_return KsRelayEntry{address, ticket};
}

QFuture<void> KsLoopback::close(QString name, qint64 ticket) {
    // Before the first opening there is no worker and nothing to remove.
    if (!start_) return QtFuture::makeReadyFuture();
    return onWorker<void>(worker_, [worker = worker_, name = std::move(name), ticket] { worker->close(name, ticket); });
}

} // namespace app
