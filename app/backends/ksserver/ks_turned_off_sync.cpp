/*
 * Carries turned-off changes between the local store and the home server in passes: sync() empties
 * the outgoing queue through send(), and only then does pull() apply the server's pages to the
 * store. queue_ is the working copy of the list in the preferences, so a change to it is followed
 * by save(). The passes are coroutines on an object that can be destroyed while they wait, so a
 * QPointer is tested after a co_await before members are used again. start() has to come before
 * changed(), because it loads the stored queue that a save would otherwise replace. A failure ends
 * the pass and leaves the unsent operations queued.
 */
#include "app/backends/ksserver/ks_turned_off_sync.h"

#include "app/backends/ksserver/ks_server_backend.h"
#include "app/backends/ksserver/ks_server_exception.h"
#include "app/core/server_socket_changes.h"
#include "app/state/preferences.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <cctype>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

// Part of two preference keys and of each operation, and compared with the family of incoming
// events; another text here would leave the stored revision and handover flag unread.
const QString family = QStringLiteral("turned-off");

// Shared by the sync objects and the static queue(), so that operations made in the same
// millisecond still get different counts.
std::atomic<qint64> operationCounter{0};

// get() throws on anything but a string, so callers test is_string() first.
QString textOf(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

// A refusal of operations the server holds for invalid, as opposed to one it could not take now.
bool refusedAsInvalid(const KsServerException& error) {
    // A 400 without a code, or with a code of another group, does not count as invalid, and its
    // operations stay queued.
    return error.status() == 400 && error.code() && error.code()->startsWith(QLatin1String("state."));
}

// The position in its batch of the operation the refusal names, "Operation 3 …".
std::optional<qsizetype> refusedPosition(const QString& message) {
    static const QRegularExpression named(QStringLiteral("Operation (\\d+)"));
    const QRegularExpressionMatch match = named.match(message);
    if (!match.hasMatch()) return std::nullopt;
    // A number too large for 64 bits counts as no position, which leads to sending one by one.
    bool ok = false;
    const qsizetype position = match.captured(1).toLongLong(&ok);
    return ok ? std::optional<qsizetype>(position) : std::nullopt;
}

} // namespace

// The timer only gets its handler here; start() sets it going after the first sync. sourceId_ is a
// copy, so the preference keys can be formed even when the backend is gone.
KsTurnedOffSync::KsTurnedOffSync(KsServerBackend& backend, TurnedOff& store, Preferences& preferences, ks::Clock& clock,
                                 QObject* parent)
    : QObject(parent), backend_(&backend), sourceId_(backend.sourceId()), store_(store), preferences_(preferences),
      clock_(clock), timer_(clock.makeTimer()) {
    timer_->setRepeating(true);
    timer_->onTimeout = [this] { ks::runDetached(sync(), QStringLiteral("turned off: ")); };
}

KsTurnedOffSync::~KsTurnedOffSync() { stop(); }

QString KsTurnedOffSync::queueKeyOf(const QString& sourceId) { return QStringLiteral("ksserver.state.queue.") + sourceId; }
QString KsTurnedOffSync::revKeyOf(const QString& sourceId) {
    return QStringLiteral("ksserver.state.rev.") + family + u'.' + sourceId;
}
QString KsTurnedOffSync::givenKeyOf(const QString& sourceId) {
    return QStringLiteral("ksserver.state.given.") + family + u'.' + sourceId;
}

bool KsTurnedOffSync::kept(const QString& source) { return source != u"local" && source != u"opened"; }

QString KsTurnedOffSync::encoded(const QString& text) {
    // As a URI component: the unreserved characters and !*'() stay, "~" is encoded as well.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()"), QByteArrayLiteral("~")));
}

// Collects bytes first, because one character can be spread over several escapes: "%C3%A9" gives
// the bytes C3 and A9, which only together make "é".
std::optional<QString> KsTurnedOffSync::decoded(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    QByteArray plain;
    plain.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '%') {
            plain.append(bytes[i]);
            continue;
        }
        // In "a%4" the "%" stands at index 1, and 1 + 2 reaches the size 3, so the escape is cut
        // short and the text is refused.
        if (i + 2 >= bytes.size()) return std::nullopt;
        bool ok = false;
        const int value = bytes.mid(i + 1, 2).toInt(&ok, 16);
        // toInt() alone would also accept a sign, as in "%+5", so both characters must be hex
        // digits themselves.
        if (!ok || !std::isxdigit(static_cast<unsigned char>(bytes[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(bytes[i + 2])))
            return std::nullopt;
        plain.append(static_cast<char>(value));
        i += 2;
    }
    // Stateless makes an incomplete sequence at the end an error instead of keeping it for a next
    // call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens on the conversion to QString, so hasError() means something only after
    // this line.
    const QString result = utf8(plain);
    if (utf8.hasError()) return std::nullopt;
    return result;
}

// The fixed widths of 9 and 6 digits make ids sort as text by time and then by count; the time 0
// becomes "000000000". After 999999 the count starts again at 000000, and the UUID keeps such ids
// apart.
QString KsTurnedOffSync::operationId(qint64 at) {
    const qint64 count = operationCounter.fetch_add(1) % 1'000'000;
    return QStringLiteral("%1.%2.%3")
        .arg(QString::number(at, 36), 9, u'0')
        .arg(count, 6, 10, QChar(u'0'))
        .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
}

std::vector<Json> KsTurnedOffSync::operationsOf(const QList<TurnedOffChange>& changes, qint64 at) {
    std::vector<Json> operations;
    for (const TurnedOffChange& change : changes) {
        if (!kept(change.source)) continue;
        // The limit is in bytes of the dumped JSON: 4000 still goes out, 4001 does not. A deletion
        // has no value to measure and passes.
        if (change.value && static_cast<qsizetype>(change.value->dump().size()) > longestValue) continue;
        Json operation;
        operation["id"] = operationId(at).toStdString();
        operation["at"] = at;
        operation["family"] = family.toStdString();
        // The source "a~b" with the id "x y" gives "a%7Eb~kind~x%20y", with the kind's own text in
        // the middle. changeOf() takes the key apart again.
        operation["key"] = (encoded(change.source) + u'~' + ks::toString(change.kind) + u'~' + encoded(change.id)).toStdString();
        operation["op"] = change.value ? "put" : "delete";
        if (change.value) operation["value"] = *change.value;
        operations.push_back(std::move(operation));
    }
    return operations;
}

std::optional<TurnedOffChange> KsTurnedOffSync::changeOf(const Json& item) {
    if (!item.is_object()) return std::nullopt;
    const auto key = item.find("key");
    if (key == item.end() || !key->is_string()) return std::nullopt;
    const QStringList parts = textOf(*key).split(u'~');
    // A "~" inside a source or id arrives as "%7E", so a well-formed key splits into exactly three
    // parts.
    if (parts.size() != 3) return std::nullopt;
    const auto kind = ks::itemKindFromString(parts[1]);
    const auto source = decoded(parts[0]);
    const auto id = decoded(parts[2]);
    if (!kind || !source || !id || !kept(*source)) return std::nullopt;
    TurnedOffChange change{*id, *kind, *source, std::nullopt};
    const auto removed = item.find("removed");
    // A change without a value stands for a deletion, and a true "removed" wins over a value sent
    // along with it.
    if (removed != item.end() && removed->is_boolean() && removed->get<bool>()) return change;
    const auto value = item.find("value");
    // A missing or null value is a deletion too, whereas a value that is not an object makes the
    // item unreadable.
    if (value == item.end() || value->is_null()) return change;
    if (!value->is_object()) return std::nullopt;
    change.value = *value;
    return change;
}

std::vector<Json> KsTurnedOffSync::readQueue(const Preferences& preferences, const QString& sourceId) {
    const std::optional<Json> stored = preferences.value(queueKeyOf(sourceId));
    if (!stored) return {};
    try {
        // The list is stored as JSON text within a string value, the way saveQueue() writes it, so
        // it is parsed once more here.
        if (!stored->is_string()) throw ks::Error(QStringLiteral("The stored queue is not a text."));
        const Json list = Json::parse(stored->get<std::string>());
        if (!list.is_array()) throw ks::Error(QStringLiteral("The stored queue is not a list."));
        std::vector<Json> queue;
        for (const Json& operation : list) {
            // One bad element gives up the whole stored list, and the caller goes on with an empty
            // queue.
            if (!operation.is_object()) throw ks::Error(QStringLiteral("The stored queue holds something that is not an operation."));
            queue.push_back(operation);
        }
        return queue;
    } catch (...) {
        ks::debugLog(QStringLiteral("turned off, queue unreadable: ") + ks::messageOf(std::current_exception()));
        return {};
    }
}

void KsTurnedOffSync::saveQueue(Preferences& preferences, const QString& sourceId, const std::vector<Json>& queue) {
    const QString key = queueKeyOf(sourceId);
    const QString failed = QStringLiteral("turned off, queue not kept: ");
    // No key and an empty list mean the same to readQueue().
    if (queue.empty()) {
        ks::runDetached(preferences.remove(key), failed);
        return;
    }
    ks::runDetached(preferences.setUtf8String(key, Json(queue).dump()), failed);
}

void KsTurnedOffSync::queue(Preferences& preferences, const QString& sourceId, const QList<TurnedOffChange>& changes,
                            ks::Clock& clock) {
    std::vector<Json> operations = operationsOf(changes, clock.nowMs());
    if (operations.empty()) return;
    // Works on the stored text alone. A running sync would write its own queue_ over these
    // additions at its next save().
    std::vector<Json> stored = readQueue(preferences, sourceId);
    for (Json& operation : operations) stored.push_back(std::move(operation));
    saveQueue(preferences, sourceId, stored);
}

// Changes only the list in memory; callers follow it with save(). Without a time, the clock's
// present one is used.
void KsTurnedOffSync::enqueue(const QList<TurnedOffChange>& changes, std::optional<qint64> at) {
    for (Json& operation : operationsOf(changes, at.value_or(clock_.nowMs()))) queue_.push_back(std::move(operation));
}

void KsTurnedOffSync::save() { saveQueue(preferences_, sourceId_, queue_); }

QCoro::Task<void> KsTurnedOffSync::start() {
    if (started_ || stopped_) co_return;
    started_ = true;
    queue_ = readQueue(preferences_, sourceId_);
    // An unset flag is unequal to true as well, so the first start for a source comes through
    // here.
    if (preferences_.getBool(givenKeyOf(sourceId_)) != true) {
        // This computer's items as they stand, handed over once, older than any change made anywhere.
        enqueue(TurnedOff::storedIn(preferences_), 0);
        // The queue's save is begun before the flag's, as the flag keeps later starts from handing
        // the items over again.
        save();
        ks::runDetached(preferences_.setBool(givenKeyOf(sourceId_), true), QStringLiteral("turned off, queue not kept: "));
    }
    QPointer<KsTurnedOffSync> self(this);
    co_await sync();
    // stop() may have run during the first sync. A feed or timer set going after that would have
    // nobody to end it before the destructor.
    if (!self || stopped_ || !backend_) co_return;
    feed_ = backend_->eventFeed([this](const std::optional<Json>& event) { return isOthers(event); });
    connect(feed_.data(), &ServerSocketChanges::changed, this, [this] { ks::runDetached(sync(), QStringLiteral("turned off: ")); });
    feed_->listen();
    timer_->start(periodMs);
}

// Can run twice, by a call and then by the destructor, since feed_ is cleared the first time.
// started_ stays set, so a stopped object cannot be started again.
void KsTurnedOffSync::stop() {
    stopped_ = true;
    timer_->stop();
    if (feed_) {
        // Disconnected before the cancel, so that a signal sent while cancelling starts no sync.
        feed_->disconnect(this);
        feed_->cancel();
        feed_->deleteLater();
        feed_.clear();
    }
}

bool KsTurnedOffSync::isOthers(const std::optional<Json>& event) const {
    if (!event || !event->is_object()) return false;
    const auto kind = event->find("kind");
    if (kind == event->end() || !kind->is_string()) return false;
    // A reset names no family or device that could be compared, so it asks for a sync at once.
    if (kind->get<std::string>() == "reset") return true;
    if (kind->get<std::string>() != "state.changed") return false;
    const auto eventFamily = event->find("family");
    if (eventFamily == event->end() || !eventFamily->is_string() || textOf(*eventFamily) != family) return false;
    const auto device = event->find("device");
    const std::optional<QString> own = backend_ && backend_->me() ? std::optional<QString>(backend_->me()->deviceId) : std::nullopt;
    // Skips the echo of this device's own batches. An event without a device, or one that comes
    // while the own id is unknown, counts as another device's, which costs at most a needless
    // pass.
    if (device != event->end() && device->is_string() && own && textOf(*device) == *own) return false;
    return true;
}

void KsTurnedOffSync::changed(const QList<TurnedOffChange>& changes) {
    if (stopped_) return;
    enqueue(changes, std::nullopt);
    // Saved before the sending begins, so that the change outlasts a failed send.
    save();
    ks::runDetached(sync(), QStringLiteral("turned off: "));
}

QCoro::Task<void> KsTurnedOffSync::sync() {
    if (stopped_) co_return;
    if (sending_ || pulling_) {
        again_ = true;
        co_return;
    }
    QPointer<KsTurnedOffSync> self(this);
    do {
        // Cleared at the start of a pass and tested at its end, so a call that arrives at any wait
        // in between is noticed.
        again_ = false;
        sending_ = true;
        const bool emptied = co_await send();
        if (!self) co_return;
        sending_ = false;
        // Pulls only once the server has taken all local changes; otherwise its older state of an
        // item could be applied over a change still waiting in the queue.
        if (emptied && !stopped_) {
            pulling_ = true;
            co_await pull();
            if (!self) co_return;
            pulling_ = false;
        }
    } while (again_ && !stopped_);
}

// True means that the queue is empty and the sync not stopped, which is what lets sync() go on to
// pull().
QCoro::Task<bool> KsTurnedOffSync::send() {
    QPointer<KsTurnedOffSync> self(this);
    while (!queue_.empty()) {
        if (stopped_ || !backend_) co_return false;
        const qsizetype count = std::min<qsizetype>(batchSize, static_cast<qsizetype>(queue_.size()));
        // A copy: the operations stay in queue_ until the server has accepted them, and a repeated
        // send carries the same ids.
        std::vector<Json> batch(queue_.begin(), queue_.begin() + count);
        std::optional<QString> refusal; // the message of a refusal of invalid operations
        try {
            co_await backend_->stateBatch(std::move(batch));
            if (!self) co_return false;
            // Changes made meanwhile were appended behind the batch, which still leads the queue.
            queue_.erase(queue_.begin(), queue_.begin() + count);
            save();
            continue;
        } catch (const KsServerException& error) {
            if (!self) co_return false;
            if (!refusedAsInvalid(error)) {
                ks::debugLog(QStringLiteral("turned off, to the home server: ") + error.message());
                co_return false;
            }
            // A handler cannot contain co_await, so the message is carried out of it and dealt
            // with below.
            refusal = error.message();
        } catch (...) {
            if (!self) co_return false;
            ks::debugLog(QStringLiteral("turned off, to the home server: ") + ks::messageOf(std::current_exception()));
            co_return false;
        }
        const std::optional<qsizetype> position = refusedPosition(*refusal);
        // Positions count from 0: "Operation 3" drops queue_[3], the fourth of the batch, and the
        // loop sends the others again. A position of count or more lies outside the batch and is
        // treated like a missing one.
        if (position && *position < count) {
            ks::debugLog(QStringLiteral("turned off, an operation the home server refuses, dropped: ") + *refusal);
            queue_.erase(queue_.begin() + *position);
            save();
            continue;
        }
        // The refusal does not say which operation it is: the batch goes again one operation at a
        // time, so that only the refused ones are dropped and the valid ones are kept.
        const bool sent = co_await sendOneByOne(count);
        if (!self || !sent) co_return false;
    }
    co_return !stopped_;
}

QCoro::Task<bool> KsTurnedOffSync::sendOneByOne(qsizetype count) {
    QPointer<KsTurnedOffSync> self(this);
    for (qsizetype i = 0; i < count && !queue_.empty(); ++i) {
        if (stopped_ || !backend_) co_return false;
        std::vector<Json> one{queue_.front()};
        try {
            co_await backend_->stateBatch(std::move(one));
            if (!self) co_return false;
        } catch (const KsServerException& error) {
            if (!self) co_return false;
            if (!refusedAsInvalid(error)) {
                ks::debugLog(QStringLiteral("turned off, to the home server: ") + error.message());
                co_return false;
            }
            ks::debugLog(QStringLiteral("turned off, an operation the home server refuses, dropped: ") + error.message());
        } catch (...) {
            if (!self) co_return false;
            ks::debugLog(QStringLiteral("turned off, to the home server: ") + ks::messageOf(std::current_exception()));
            co_return false;
        }
        // Reached after an acceptance and after a refusal as invalid, but not after other
        // failures. Each round removes just the front, so count rounds cover the batch, and
        // changes appended meanwhile are left to send().
        queue_.erase(queue_.begin());
        save();
    }
    co_return true;
}

QCoro::Task<void> KsTurnedOffSync::pull() {
    QPointer<KsTurnedOffSync> self(this);
    // Without a stored revision the pull begins at 0.
    qint64 rev = preferences_.getInt(revKeyOf(sourceId_)).value_or(0);
    try {
        while (!stopped_ && backend_) {
            const KsStatePage page = co_await backend_->stateSince(rev);
            if (!self || stopped_) co_return;
            QList<TurnedOffChange> changes;
            // An unreadable item is passed over without holding up the rest; the revision still
            // moves past it.
            for (const Json& item : page.items)
                if (auto change = changeOf(item)) changes.append(std::move(*change));
            if (!changes.isEmpty()) store_.applyRemote(changes);
            rev = page.rev;
            // Stored page by page and after the page was applied, so that a failure on a later
            // page repeats neither the earlier ones nor skips its own.
            ks::runDetached(preferences_.setInt(revKeyOf(sourceId_), rev), QStringLiteral("turned off, from the home server: "));
            if (!page.more) break;
        }
    } catch (...) {
        if (!self) co_return;
        ks::debugLog(QStringLiteral("turned off, from the home server: ") + ks::messageOf(std::current_exception()));
    }
}

} // namespace app
