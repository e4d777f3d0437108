/*
 * Runs the platform store's reads and writes strictly one after another. An operation takes the
 * next ticket as soon as it is called, waits until serving_ reaches it, and holds a Turn whose
 * destructor lets the next one in, whether it ended with a value or an exception. within() limits
 * how long a caller waits for such an operation without cancelling it. Notices from the platform
 * and from failures meet in tell(), which holds them until there is a sink.
 */
#include "app/state/secret_store.h"

#include "ks_core/base/clock_wait.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/log.h"
#include "platform/secret_store.h"

#include <QCoroSignal>

#include <chrono>
#include <exception>

namespace app {
namespace {

// The platform's own operations give up within a minute (a locked keyring may ask for its
// password); a turn is looked at again at least this often while one waits.
constexpr std::chrono::seconds turnCheck{5};

} // namespace

// Holds one operation's turn and gives it up however the operation ends.
class SecretStore::Turn {
public:
    explicit Turn(SecretStore& store) : store_(store) {}
    ~Turn() { store_.endTurn(); }
    // A copy would end the same turn twice and let two later operations run together.
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    SecretStore& store_;
};

SecretStore::SecretStore(std::unique_ptr<platform::SecretStore> storage, QObject* parent)
    : QObject(parent), storage_(std::move(storage)) {
    connect(storage_.get(), &platform::SecretStore::unprotected, this, &SecretStore::tell);
    connect(storage_.get(), &platform::SecretStore::setAside, this, &SecretStore::tell);
}

SecretStore::~SecretStore() = default;

std::unique_ptr<SecretStore> SecretStore::forDesktop(const QString& supportFolder) {
    return std::make_unique<SecretStore>(platform::SecretStore::forDesktop(supportFolder, [](const QString& line) {
        ks::debugLog(QStringLiteral("secrets: ") + line);
    }));
}

void SecretStore::setNoticeSink(std::function<void(const QString&)> sink) {
    sink_ = std::move(sink);
    if (!sink_) return;
    // Emptied before the loop, so that each held notice is handed over once even if the sink leads
    // to another call here.
    const QStringList held = std::exchange(heldNotices_, {});
    for (const QString& notice : held) sink_(notice);
}

void SecretStore::tell(const QString& notice) {
    if (sink_) sink_(notice);
    else heldNotices_.append(notice);
}

QString SecretStore::failureNotice(const QString& failure) {
    return QStringLiteral("Your sign-ins could not be read or kept. ") + failure;
}

void SecretStore::failed(const QString& failure) {
    if (failureTold_) return;
    failureTold_ = true;
    tell(failureNotice(failure));
}

// Checked in a loop because the signal tells of any operation's end, and the wait also returns
// after turnCheck. With ticket 5 and serving_ at 3, the end of operation 3 makes it 4, and this
// one waits again.
QCoro::Task<void> SecretStore::waitForTurn(quint64 ticket) {
    while (serving_ != ticket) co_await qCoro(this, &SecretStore::turnEnded, turnCheck);
}

void SecretStore::endTurn() {
    // Moved on before the signal, since the woken waiters compare their ticket with it.
    ++serving_;
    Q_EMIT turnEnded();
}

QCoro::Task<std::optional<QString>> SecretStore::read(QString key) {
    const quint64 ticket = nextTicket_++;
    co_await waitForTurn(ticket);
    // Made only after the wait: its destructor moves serving_ on, which must not happen for a turn
    // that has not come.
    const Turn turn(*this);
    try {
        QCoro::Task<std::optional<QString>> reading = storage_->read(key);
        co_return co_await reading;
    } catch (const platform::SecretStoreError& failure) {
        failed(failure.message());
        throw;
    }
}

QCoro::Task<std::optional<QString>> SecretStore::within(QCoro::Task<std::optional<QString>> operation, qint64 limitMs,
                                                         ks::Clock& clock) {
    struct Outcome {
        std::optional<QString> value;
        std::exception_ptr failure;
    };
    // Shared with the detached run, because after a timeout this coroutine ends while the
    // operation may still store its outcome and signal.
    auto done = std::make_shared<ks::OneShot>();
    auto outcome = std::make_shared<Outcome>();
    const auto run = [](QCoro::Task<std::optional<QString>> inner, std::shared_ptr<ks::OneShot> done,
                        std::shared_ptr<Outcome> outcome) -> QCoro::Task<void> {
        // Catches everything so that signal() is always reached; otherwise a failed operation
        // would keep the caller waiting for the full limit.
        try {
            outcome->value = co_await std::move(inner);
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        done->signal();
    };
    ks::runDetached(run(std::move(operation), done, outcome), QString());
    QCoro::Task<bool> waiting = ks::OneShot::wait(done, clock, limitMs);
    if (!co_await std::move(waiting)) {
        const QString why = QStringLiteral("The secret store did not answer within %1 seconds.").arg(limitMs / 1000);
        failed(why);
        throw platform::SecretStoreError(why);
    }
    // Not passed to failed() here: read() and set() have already done that for storage errors.
    if (outcome->failure) std::rethrow_exception(outcome->failure);
    co_return outcome->value;
}

QCoro::Task<std::optional<QString>> SecretStore::readWithin(QString key, qint64 limitMs, ks::Clock& clock) {
    QCoro::Task<std::optional<QString>> waited = within(read(std::move(key)), limitMs, clock);
    co_return co_await std::move(waited);
}

QCoro::Task<void> SecretStore::setWithin(QString key, std::optional<QString> value, qint64 limitMs, ks::Clock& clock) {
    // Gives set() the result type that within() takes; the empty value carries no meaning and is
    // dropped below.
    const auto writing = [](SecretStore* store, QString key, std::optional<QString> value) -> QCoro::Task<std::optional<QString>> {
        co_await store->set(std::move(key), std::move(value));
        co_return std::nullopt;
    };
    QCoro::Task<std::optional<QString>> waited = within(writing(this, std::move(key), std::move(value)), limitMs, clock);
    co_await std::move(waited);
}

QCoro::Task<void> SecretStore::set(QString key, std::optional<QString> value) {
    const quint64 ticket = nextTicket_++;
    co_await waitForTurn(ticket);
    const Turn turn(*this);
    try {
        QCoro::Task<void> writing = storage_->write(key, value);
        co_await writing;
    } catch (const platform::SecretStoreError& failure) {
        failed(failure.message());
        throw;
    }
}

} // namespace app
