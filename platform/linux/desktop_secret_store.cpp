#include "platform/linux/desktop_secret_store.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <utility>

#include <qt6keychain/keychain.h>

namespace platform {
namespace {

using namespace std::chrono_literals;

[[noreturn]] void failWith(const QKeychain::Job& job) {
    throw SecretStoreError(QStringLiteral("The secret store failed: %1.").arg(job.errorString()));
}

struct LaterDeleter {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};

// A job owned by its caller until it has finished; one that never finishes deletes itself when
// it ends after all.
template <typename Job>
using OwnedJob = std::unique_ptr<Job, LaterDeleter>;

template <typename Job>
OwnedJob<Job> newJob(const QString& service, const QString& key) {
    OwnedJob<Job> job(new Job(service));
    job->setAutoDelete(false);
    job->setKey(key);
    return job;
}

// Waits for one emission of the sender's signal or for the time-out, whichever comes first; true
// for the signal. The sender lives on this thread, and the emission is taken as it happens, so
// none is left queued for a wait that has ended; the timer goes with the last copy of the wait.
// (The program's shared signal wait lies in ks_core, above this layer.)
template <typename Sender, typename Signal>
class SignalWithin {
public:
    SignalWithin(Sender* sender, Signal signal, std::chrono::milliseconds timeout)
        : state_(std::make_shared<State>(sender, signal, timeout)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        State* state = state_.get();
        state->waiting = waiting;
        QObject::connect(state->sender, state->signal, &state->timer, [state] { state->end(true); },
                         Qt::DirectConnection);
        QObject::connect(&state->timer, &QTimer::timeout, &state->timer, [state] { state->end(false); });
        state->timer.setSingleShot(true);
        state->timer.start(state->timeout);
    }
    bool await_resume() const noexcept { return state_->signalled; }

private:
    struct State {
        State(Sender* s, Signal sig, std::chrono::milliseconds t) : sender(s), signal(sig), timeout(t) {}
        void end(bool ended) {
            if (!waiting) return;
            QObject::disconnect(sender, nullptr, &timer, nullptr);
            timer.stop();
            signalled = ended;
            std::exchange(waiting, {}).resume();
        }
        Sender* sender;
        Signal signal;
        std::chrono::milliseconds timeout;
        QTimer timer;
        std::coroutine_handle<> waiting;
        bool signalled = false;
    };
    // Shared, so that a copy the compiler makes of the awaiter waits on the same state.
    std::shared_ptr<State> state_;
};

// Starts the job and waits for its end; throws when it does not end in time.
QCoro::Task<void> finish(QKeychain::Job* job) {
    job->start();
    SignalWithin finished(job, &QKeychain::Job::finished, DesktopSecretStore::jobTimeout);
    if (!co_await finished) {
        job->setAutoDelete(true);
        throw SecretStoreError(QStringLiteral("The secret store did not answer within %1 seconds.")
                                   .arg(DesktopSecretStore::jobTimeout.count() / 1000));
    }
}

} // namespace

std::unique_ptr<SecretStore> SecretStore::forDesktop(const QString& supportFolder,
                                                     std::function<void(const QString&)> log) {
    return std::make_unique<DesktopSecretStore>(QStringLiteral("Kestrand"),
                                                QDir(supportFolder).filePath(QStringLiteral("secrets.json")),
                                                std::move(log));
}

DesktopSecretStore::DesktopSecretStore(QString service, QString filePath, std::function<void(const QString&)> log,
                                       QObject* parent)
    : SecretStore(parent), service_(std::move(service)),
      file_(std::move(filePath), log, [this](const QString& name) { Q_EMIT setAside(setAsideNotice(name)); }),
      log_(std::move(log)) {}

QString DesktopSecretStore::setAsideNotice(const QString& fileName) {
    return QStringLiteral("The saved sign-ins could not be read and were set aside as %1. Sign in to your "
                          "servers again.")
        .arg(fileName);
}

QString DesktopSecretStore::unprotectedNotice() {
    return QStringLiteral("No secret service is running, so sign-ins are stored unprotected, in a file only your "
                          "user account can read.");
}

void DesktopSecretStore::sayUnprotectedOnce() {
    if (told_) return;
    told_ = true;
    log_(QStringLiteral("secret store: no secret service answers, sign-ins go to %1")
             .arg(QDir::toNativeSeparators(file_.filePath())));
    Q_EMIT unprotected(unprotectedNotice());
}

QCoro::Task<bool> DesktopSecretStore::secretServiceAnswers() {
    if (serviceAnswers_) co_return *serviceAnswers_;
    bool answers = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // A ping starts the service when the bus can activate one, and fails when none is there.
        const QDBusMessage ping = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
            QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
        QDBusPendingCallWatcher watcher(bus.asyncCall(ping, int(probeTimeout.count())));
        if (!watcher.isFinished()) {
            SignalWithin finished(&watcher, &QDBusPendingCallWatcher::finished, probeTimeout + 1s);
            co_await finished;
        }
        answers = watcher.isFinished() && !watcher.isError();
    }
    if (!serviceAnswers_) serviceAnswers_ = answers;
    co_return *serviceAnswers_;
}

QCoro::Task<void> DesktopSecretStore::moveFileIntoService() {
    if (!moveDue_) co_return;
    moveDue_ = false;
    if (!file_.exists()) co_return;
    QStringList moved;
    int left = 0;
    QString why;
    try {
        const QStringList keys = file_.keys();
        // The first refusal ends the move: a service that does not answer would make each key
        // wait its full time.
        for (const QString& key : keys) {
            try {
                QCoro::Task<void> writing = writeToService(key, file_.read(key));
                co_await writing;
                moved.append(key);
            } catch (const SecretStoreError& failure) {
                why = failure.message();
                break;
            }
        }
        left = int(keys.size() - moved.size());
        file_.remove(moved);
    } catch (const SecretStoreError& failure) {
        // The file cannot be read or changed: what it holds stays readable from it.
        log_(QStringLiteral("secret store: the sign-ins file could not be moved into the secret service: %1")
                 .arg(failure.message()));
        co_return;
    }
    if (!moved.isEmpty())
        log_(QStringLiteral("secret store: moved %1 sign-ins from the file into the secret service").arg(moved.size()));
    if (left > 0)
        log_(QStringLiteral("secret store: %1 sign-ins stay in the file, the secret service refused them: %2")
                 .arg(left)
                 .arg(why));
}

QCoro::Task<std::optional<QString>> DesktopSecretStore::read(QString key) {
    if (!co_await secretServiceAnswers()) {
        std::optional<QString> value = file_.read(key);
        if (value) sayUnprotectedOnce();
        co_return value;
    }
    co_await moveFileIntoService();
    auto job = newJob<QKeychain::ReadPasswordJob>(service_, key);
    try {
        co_await finish(job.get());
    } catch (...) {
        job.release();
        throw;
    }
    if (job->error() == QKeychain::EntryNotFound) {
        moveDue_ = file_.exists();
        if (file_.exists()) co_return file_.read(key);
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError) failWith(*job);
    moveDue_ = file_.exists();
    co_return job->textData();
}

QCoro::Task<void> DesktopSecretStore::write(QString key, std::optional<QString> value) {
    if (!co_await secretServiceAnswers()) {
        file_.write(key, value);
        if (value) sayUnprotectedOnce();
        co_return;
    }
    co_await moveFileIntoService();
    QCoro::Task<void> writing = writeToService(key, value);
    co_await writing;
    if (file_.exists() && file_.holds(key)) file_.remove({key});
    moveDue_ = file_.exists();
}

QCoro::Task<void> DesktopSecretStore::writeToService(QString key, std::optional<QString> value) {
    if (value) {
        auto job = newJob<QKeychain::WritePasswordJob>(service_, key);
        job->setTextData(*value);
        try {
            co_await finish(job.get());
        } catch (...) {
            job.release();
            throw;
        }
        if (job->error() != QKeychain::NoError) failWith(*job);
    } else {
        auto job = newJob<QKeychain::DeletePasswordJob>(service_, key);
        try {
            co_await finish(job.get());
        } catch (...) {
            job.release();
            throw;
        }
        if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) failWith(*job);
    }
}

} // namespace platform
