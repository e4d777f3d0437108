/*
 * Exchanges JSON messages with a browser over its DevTools pipe. `send` numbers a command, files
 * it as pending and waits; `receive` finds the command by the id of an answer and wakes it, and
 * passes messages without an id on as events. When the pipe closes, the browser object is
 * destroyed, a write fails or `close` is called, `done` fails every waiting command and tells the
 * end once. After that `send` throws and `receive` ignores what comes.
 */
#include "app/artwork/devtools_connection.h"

#include "ks_core/base/bounded_json.h"
#include "platform/browser_process.h"

namespace app {

DevtoolsConnection::DevtoolsConnection(platform::BrowserProcess& pipe, ks::Clock& clock, QObject* parent)
    : QObject(parent), pipe_(&pipe), clock_(clock) {
    connect(&pipe, &platform::BrowserProcess::messageReceived, this, &DevtoolsConnection::receive);
    connect(&pipe, &platform::BrowserProcess::pipeClosed, this, &DevtoolsConnection::done);
    connect(&pipe, &QObject::destroyed, this, &DevtoolsConnection::done);
}

DevtoolsConnection::~DevtoolsConnection() {
    // Set before the commands are woken, so that a caller who sends again is refused and cannot
    // add to the table being walked.
    ended_ = true;
    for (const std::shared_ptr<Pending>& command : std::as_const(pending_)) {
        command->failure = std::make_exception_ptr(HiddenBrowserError(QStringLiteral("The browser closed.")));
        command->answered.open();
    }
}

QCoro::Task<nlohmann::json> DevtoolsConnection::send(QString method, nlohmann::json params, std::optional<QString> session) {
    if (ended_) throw HiddenBrowserError(QStringLiteral("The browser closed."));
    const qint64 id = ++lastId_;
    // Shared by the table and this coroutine, so the outcome can still be read once the command
    // has left the table.
    auto command = std::make_shared<Pending>();
    // Filed before the write, so that a failed write, which ends the whole connection through
    // `done`, fails this command with the others.
    pending_.insert(id, command);
    nlohmann::ordered_json message;
    message["id"] = id;
    message["method"] = method.toStdString();
    // Parameters that are not an object, such as null, are sent as an empty object.
    message["params"] = params.is_object() ? params : nlohmann::json::object();
    if (session) message["sessionId"] = session->toStdString();
    if (!pipe_ || !pipe_->send(QByteArray::fromStdString(message.dump()))) done();
    auto answer = command->answered.waitAtMost(clock_, answerWaitMs); // named: GCC 12 destroys awaited temporaries twice
    const bool inTime = co_await answer;
    if (!inTime) {
        // Taken out so that a late answer finds no command and is ignored.
        pending_.remove(id);
        throw HiddenBrowserError(method + QStringLiteral(" went unanswered."));
    }
    if (command->failure) std::rethrow_exception(command->failure);
    co_return command->result;
}

void DevtoolsConnection::receive(const QByteArray& message) {
    if (ended_) return;
    nlohmann::json parsed;
    try {
        parsed = ks::BoundedJson::parse<nlohmann::json>(message);
    } catch (const ks::UnreadableJson&) {
        return;
    }
    if (!parsed.is_object()) return;
    const auto id = parsed.find("id");
    if (id != parsed.end() && id->is_number_integer()) {
        // Taking the command out also means that a second answer with the same id is dropped.
        const std::shared_ptr<Pending> command = pending_.take(id->get<qint64>());
        if (!command) return;
        const auto error = parsed.find("error");
        if (error != parsed.end() && error->is_object()) {
            const auto text = error->find("message");
            const QString said = text != error->end() && text->is_string() ? QString::fromStdString(text->get<std::string>())
                                                                            : QString();
            command->failure = std::make_exception_ptr(HiddenBrowserError(said));
        } else {
            const auto result = parsed.find("result");
            // A missing result becomes an empty object, so the caller of `send` gets an object
            // whenever it succeeds.
            command->result = result != parsed.end() && result->is_object() ? *result : nlohmann::json::object();
        }
        command->answered.open();
        return;
    }
    const auto method = parsed.find("method");
    if (method == parsed.end() || !method->is_string()) return;
    DevtoolsEvent event;
    event.method = QString::fromStdString(method->get<std::string>());
    const auto params = parsed.find("params");
    event.params = params != parsed.end() && params->is_object() ? *params : nlohmann::json::object();
    const auto session = parsed.find("sessionId");
    // An event that names no session leaves the field as it was made.
    if (session != parsed.end() && session->is_string()) event.session = QString::fromStdString(session->get<std::string>());
    Q_EMIT eventArrived(event);
}

void DevtoolsConnection::done() {
    if (ended_) return;
    ended_ = true;
    // The table is emptied first, so the loop walks a list that nothing else can change while
    // callers wake.
    const auto waiting = std::exchange(pending_, {});
    for (const std::shared_ptr<Pending>& command : waiting) {
        command->failure = std::make_exception_ptr(HiddenBrowserError(QStringLiteral("The browser closed.")));
        command->answered.open();
    }
    Q_EMIT endedNow();
}

void DevtoolsConnection::close() {
    if (pipe_) pipe_->closePipe();
    // Closing the pipe may already have led here through its signal; the second call then returns
    // at once.
    done();
}

} // namespace app
