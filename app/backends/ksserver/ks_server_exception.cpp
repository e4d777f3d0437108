/*
 * Turns a refused answer into an exception that carries a sentence ready to show.
 * KsServerException::of takes the error code and title from the JSON body and the wait from the
 * "retry-after" header, then passes them with the status to messageFor. That prefers the sentences
 * kept here and falls back on the status, the title and finally a plain line. No state is kept
 * between calls, and an answer without a usable body still gets a sentence.
 */
#include "app/backends/ksserver/ks_server_exception.h"

#include "app/backends/ksserver/ks_http_client.h"
#include "ks_core/base/bounded_json.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace app {

namespace {

// The wait of "auth.rate-limited": whole minutes, rounded up, from the server's seconds.
QString waitOf(std::optional<qint64> retryAfter) {
    // With no usable "retry-after" the wait counts as 900 seconds, which reads "15 minutes".
    const qint64 seconds = retryAfter.value_or(900);
    // Adding 59 before dividing rounds up, so nobody is told too short a wait: 61 seconds give 120
    // / 60 = 2 minutes, 60 give 119 / 60 = 1. Zero and one minute both read "a minute".
    const qint64 minutes = seconds <= 0 ? 0 : (seconds + 59) / 60;
    return minutes > 1 ? QStringLiteral("%1 minutes").arg(minutes) : QStringLiteral("a minute");
}

// The sentence of a code the table knows, or none.
std::optional<QString> knownMessage(const QString& code, std::optional<int> status, std::optional<qint64> retryAfter) {
    struct Row {
        const char* code;
        const char* message;
    };
    // Holds the sentences that depend on the code alone. Codes whose sentence also needs the
    // status or the wait are handled before the search, so a row for one of them here would never
    // be reached.
    static constexpr Row rows[] = {
        {"auth.wrong", "That name or password is wrong."},
        {"auth.owner-only", "Only the server's owner can do that."},
        {"file.in-use", "The file is in use, perhaps playing. Try again in a moment."},
        {"file.missing", "The file is gone from the server already."},
        {"file.exists", "A file is at its old place again."},
        {"library.read-only", "The server can't change that folder."},
        {"library.offline", "The server can't reach that folder now."},
        {"deleted.missing", "The server no longer holds that file."},
        {"auth.set-up-first", "The server has no owner yet."},
        {"setup.code-wrong",
         "That isn't the setup code. It's in the server's first lines, and in identity/setup-code in its data folder."},
        {"setup.done", "This server has its owner already."},
        {"setup.name", "A name is 1 to 64 characters."},
        {"invite.name", "A name is 1 to 64 characters."},
        {"user.name", "A name is 1 to 64 characters."},
        {"password.short", "A password needs at least 10 characters."},
        {"password.long", "That password is too long."},
        {"rights.not-agreed", "The rights statement has changed. Read it again."},
        {"invite.wrong", "That code doesn't work on this server."},
        {"invite.expired", "That code has run out. Ask for a new one."},
        {"invite.missing", "That code is gone."},
        {"user.exists", "Someone has that name already."},
        {"user.owner", "The owner's access can't be taken away."},
        {"recovery.no-owner", "This server has no owner yet. Make it with the setup code."},
        {"recovery.not-lan", "A recovery code can only be asked for on the server's home network."},
        {"user.missing", "That person has no account here."},
        {"network.not-lan", "This KS Server answers its home network only, for now."},
    };
    if (code == QLatin1String("auth.rate-limited"))
        return QStringLiteral("Too many wrong tries. Wait ") + waitOf(retryAfter) + u'.';
    // One code, two sentences: 409 speaks of the access of the person who used the code, while any
    // other status, or none, suggests asking for a new one.
    if (code == QLatin1String("invite.used"))
        return status == 409 ? QStringLiteral("That code has been used. Change or take away that person's access instead.")
                             : QStringLiteral("That code has been used. Ask for a new one.");
    for (const Row& row : rows)
        if (code == QLatin1String(row.code)) return QString::fromUtf8(row.message);
    return std::nullopt;
}

// A whole number of seconds in "retry-after"; none when absent or not one.
std::optional<qint64> secondsIn(const QByteArray& header) {
    // Stays false for an absent header and for one in the date form HTTP also allows; both end as
    // no value, and the wait then falls back to the default in waitOf.
    bool ok = false;
    const qint64 seconds = header.trimmed().toLongLong(&ok);
    if (!ok || seconds < 0) return std::nullopt;
    return seconds;
}

} // namespace

KsServerException::KsServerException(std::optional<int> status, std::optional<QString> code, const QString& message)
    : ks::Error(message), status_(status), code_(std::move(code)) {}

bool KsServerException::signedOut() const {
    // A 401 without a code counts as signed out, because an empty optional differs from both
    // strings. Without a status the result is false.
    return status_ == 401 && code_ != QStringLiteral("auth.wrong") && code_ != QStringLiteral("setup.code-wrong");
}

KsServerException KsServerException::of(const KsAnswer& answer) {
    std::optional<QString> code;
    std::optional<QString> title;
    const auto body = ks::BoundedJson::parseOrDiscarded<nlohmann::json>(answer.body);
    if (body.is_object()) {
        const auto codeValue = body.find("code");
        if (codeValue != body.end() && codeValue->is_string()) {
            code = QString::fromStdString(codeValue->get<std::string>());
            const auto titleValue = body.find("title");
            if (titleValue != body.end() && titleValue->is_string())
                title = QString::fromStdString(titleValue->get<std::string>());
        } else if (codeValue == body.end()) {
            // The title is also read when the body has no code at all. If a code is there but is
            // not a string, both stay empty and the status alone decides the sentence.
            const auto titleValue = body.find("title");
            if (titleValue != body.end() && titleValue->is_string())
                title = QString::fromStdString(titleValue->get<std::string>());
        }
    }
    const auto retryAfter = secondsIn(answer.header("retry-after"));
    return KsServerException(answer.status, code, messageFor(answer.status, code, title, retryAfter));
}

QString messageFor(std::optional<int> status, const std::optional<QString>& code, const std::optional<QString>& title,
                   std::optional<qint64> retryAfter) {
    if (code)
        if (auto known = knownMessage(*code, status, retryAfter)) return *known;
    // Comes before the title, so a 401 with an unknown code reads "Signed out." whatever title the
    // server sent.
    if (status == 401) return QStringLiteral("Signed out.");
    if (title && !title->trimmed().isEmpty()) return *title;
    return QStringLiteral("The server answered %1.").arg(status ? QString::number(*status) : QStringLiteral("nothing"));
}

} // namespace app
