#pragma once

#include "app/crash/crash_event.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace app {

// The operating system as reports name it.
struct OsInfo {
    QString name;
    QString version;

    static OsInfo ofThisMachine();
};

// What goes with one feedback message besides its text.
struct FeedbackMeta {
    QString eventId;
    QString dsn;
    QString release;
    QString environment = QStringLiteral("production");
    QDateTime time;
    OsInfo os;
    std::vector<std::pair<QString, QString>> tags;
};

// A feedback message as sent: trimmed, scrubbed and cut to 4,000 UTF-16 code units (3,999 when
// the 4,000th would be the first half of a surrogate pair).
QString feedbackText(const QString& message);

// The three JSON lines of a feedback envelope, joined by line feeds, as UTF-8.
QByteArray feedbackEnvelope(const std::optional<QString>& email, const QString& message, const FeedbackMeta& meta);

// The envelope of one crash event: its header, the item header and the event, each on a line.
QByteArray eventEnvelope(const CrashEvent& event, const QString& dsn, const QDateTime& sentAt);

} // namespace app
