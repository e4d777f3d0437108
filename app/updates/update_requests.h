#pragma once

#include "app/updates/installer_signature.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QFileDevice;
class QNetworkAccessManager;

namespace ks {
class Clock;
}

namespace app {

// The requests of the updater to its service, each with a limit on the clock. They fail with an
// UpdateFailure: `timeout` past the limit, `socket` without an answer, `http` for a status other
// than 200 where one is required.

struct UpdateAnswer {
    int status = 0;
    QByteArray body;
};

// A GET whose whole answer must come within `limitMs`, its body no longer than `longestBody`.
QCoro::Task<UpdateAnswer> getWithin(QNetworkAccessManager& client, QUrl url, qint64 limitMs, qint64 longestBody,
                                    ks::Clock& clock);

// The status of a GET as soon as its head arrives within `limitMs` (the body is let go); none when
// no answer came in that time.
QCoro::Task<std::optional<int>> statusWithin(QNetworkAccessManager& client, QUrl url, qint64 limitMs, ks::Clock& clock);

// A download streamed into an open file and a SHA-512 as it arrives, never held whole: the head
// must come within `headLimitMs` with status 200, then each piece within `pieceLimitMs` of the one
// before. More than `longestBody` bytes fail as not matching the feed. `progress` hears the bytes
// received so far and the length expected (the answer's content length, else `expectedBytes`).
struct StreamedDownload {
    qint64 headLimitMs = 30'000;
    qint64 pieceLimitMs = 60'000;
    qint64 expectedBytes = 0;
    qint64 longestBody = 0;
    std::function<void(qint64 received, qint64 expected)> progress;
};
QCoro::Task<void> downloadInto(QNetworkAccessManager& client, QUrl url, StreamedDownload how, QFileDevice& file,
                               Sha512Stream& digest, ks::Clock& clock);

// The text of a download that did not match its feed.
QString mismatchWords();

} // namespace app
