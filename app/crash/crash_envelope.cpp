/*
 * Serialises user feedback and crash events as envelopes of three JSON lines: a header, an item
 * header that gives the type, and the body. Both builders hand these parts to joinLines(), and a
 * feedback's header and body carry the same event id.
 */
#include "app/crash/crash_envelope.h"

#include "app/crash/text_scrubber.h"

#include <QSysInfo>

namespace app {
namespace {

// Counted in UTF-16 code units, as QString::size() does.
constexpr qsizetype longestFeedback = 4000;

std::string isoUtc(const QDateTime& time) { return utf8(time.toUTC().toString(Qt::ISODateWithMs)); }

QByteArray joinLines(const nlohmann::ordered_json& header, const nlohmann::ordered_json& item,
                     const nlohmann::ordered_json& body) {
    // dump() without an indent writes no line breaks and escapes those inside strings, so the
    // newlines added here only divide the parts. It throws on text that is not valid UTF-8.
    return QByteArray::fromStdString(header.dump() + '\n' + item.dump() + '\n' + body.dump());
}

} // namespace

OsInfo OsInfo::ofThisMachine() {
#ifdef Q_OS_WIN
    return {QStringLiteral("windows"), QSysInfo::productVersion()};
#else
    return {QSysInfo::kernelType(), QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelVersion() + QLatin1Char(')')};
#endif
}

QString feedbackText(const QString& message) {
    // Scrubbed before the cut, so that scrub() sees the text whole and the limit applies to its
    // result.
    QString text = scrub(message.trimmed());
    if (text.size() > longestFeedback) {
        // Index 3999 holds the last unit to be kept. If that is a high surrogate, its other half
        // would be cut off, so the text ends at 3999 units instead of 4000.
        const bool splitsPair = QChar::isHighSurrogate(text.at(longestFeedback - 1).unicode());
        text.truncate(splitsPair ? longestFeedback - 1 : longestFeedback);
    }
    return text;
}

QByteArray feedbackEnvelope(const std::optional<QString>& email, const QString& message, const FeedbackMeta& meta) {
    const nlohmann::ordered_json header = {
        {"event_id", utf8(meta.eventId)}, {"sent_at", isoUtc(meta.time)}, {"dsn", utf8(meta.dsn)}};
    const nlohmann::ordered_json item = {{"type", "feedback"}};
    nlohmann::ordered_json event = nlohmann::ordered_json::object();
    event["event_id"] = utf8(meta.eventId);
    event["type"] = "feedback";
    // Seconds with a fraction: 1500 ms become 1.5.
    event["timestamp"] = static_cast<double>(meta.time.toMSecsSinceEpoch()) / 1000.0;
    event["platform"] = "other";
    event["level"] = "info";
    event["release"] = utf8(meta.release);
    event["environment"] = utf8(meta.environment);
    if (!meta.tags.empty()) {
        nlohmann::ordered_json tags = nlohmann::ordered_json::object();
        for (const auto& [key, value] : meta.tags) tags[utf8(key)] = utf8(value);
        event["tags"] = std::move(tags);
    }
    nlohmann::ordered_json feedback = {{"message", utf8(feedbackText(message))}};
    // A missing address and one of only white space both end up empty, and contact_email is then
    // left out.
    const QString contact = email ? email->trimmed() : QString();
    if (!contact.isEmpty()) feedback["contact_email"] = utf8(contact);
    feedback["source"] = "in-app";
    event["contexts"] = {{"feedback", std::move(feedback)},
                         {"os", {{"name", utf8(meta.os.name)}, {"version", utf8(meta.os.version)}}}};
    return joinLines(header, item, event);
}

QByteArray eventEnvelope(const CrashEvent& event, const QString& dsn, const QDateTime& sentAt) {
    const nlohmann::ordered_json header = {
        {"event_id", utf8(event.eventId)}, {"sent_at", isoUtc(sentAt)}, {"dsn", utf8(dsn)}};
    const nlohmann::ordered_json item = {{"type", "event"}};
    return joinLines(header, item, toJson(event));
}

} // namespace app
