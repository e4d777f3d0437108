#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <memory>

namespace ks {

// An HTTP answer of any status.
struct HttpAnswer {
    int status = 0;
    QByteArray body;
};

// A GET whose every stage is limited to `stageMs`: connecting and sending the request, waiting
// for the status and headers, reading the body. A device that never answers does not hold the
// caller longer than three stages. Fails on a time-out, a network failure or a status other than
// 200; the body is read as UTF-8.
QCoro::Task<QString> fetchText(QNetworkAccessManager& client, QUrl url, qint64 stageMs);

// A POST limited as a whole, from opening the request to the last byte of the answer. Fails on a
// time-out or when no HTTP answer came; any status is an answer.
QCoro::Task<HttpAnswer> postWithin(QNetworkAccessManager& client, QNetworkRequest request, QByteArray body,
                                   qint64 limitMs);

// An HTTP client of a speaker: a plain QNetworkAccessManager that can be closed with its open
// requests aborted at once.
std::unique_ptr<QNetworkAccessManager> newSpeakerClient();
void closeSpeakerClient(std::unique_ptr<QNetworkAccessManager>& client);

// Whether two host names or addresses name the same host (an IPv4 address and its IPv6 form do).
bool sameHost(const QString& one, const QString& other);

} // namespace ks
