#include "app/state/secret_store.h"

#include "ks_core/base/log.h"
#include "platform/secret_store.h"

#include <QCoroSignal>

#include <chrono>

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
    const QStringList held = std::exchange(heldNotices_, {});
    for (const QString& notice : held) sink_(notice);
}

void SecretStore::tell(const QString& notice) {
    if (sink_) sink_(notice);
    else heldNotices_.append(notice);
}

QCoro::Task<void> SecretStore::waitForTurn(quint64 ticket) {
    while (serving_ != ticket) co_await qCoro(this, &SecretStore::turnEnded, turnCheck);
}

void SecretStore::endTurn() {
    ++serving_;
    Q_EMIT turnEnded();
}

QCoro::Task<std::optional<QString>> SecretStore::read(QString key) {
    const quint64 ticket = nextTicket_++;
    co_await waitForTurn(ticket);
    const Turn turn(*this);
    QCoro::Task<std::optional<QString>> reading = storage_->read(key);
    co_return co_await reading;
}

QCoro::Task<void> SecretStore::set(QString key, std::optional<QString> value) {
    const quint64 ticket = nextTicket_++;
    co_await waitForTurn(ticket);
    const Turn turn(*this);
    QCoro::Task<void> writing = storage_->write(key, value);
    co_await writing;
}

} // namespace app
