#pragma once

// A bare HTTP/1.1 client for the cast file host's tests: it sends one request from a chosen local
// address (so that a test can be the speaker, 127.0.0.2, or another computer, 127.0.0.3) and reads
// the whole answer until the host closes the connection.

#include "tests/support/task_runner.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QTcpSocket>
#include <QUrl>

namespace kstest {

struct RawAnswer {
    int status = 0; // 0: no answer
    QMap<QByteArray, QByteArray> headers; // names as sent
    QByteArray body;
    QByteArray headerBlock; // the head as it came, for checks of the names' case
};

inline RawAnswer askHost(const QString& from, const QUrl& url, const QByteArray& method = "GET",
                         const QByteArray& range = {}) {
    QTcpSocket socket;
    RawAnswer answer;
    if (!socket.bind(QHostAddress(from), 0)) return answer;
    socket.connectToHost(url.host(), static_cast<quint16>(url.port()));
    QByteArray request = method + ' ' + url.path(QUrl::FullyEncoded).toLatin1() + " HTTP/1.1\r\nhost: " +
                         url.host().toLatin1() + ':' + QByteArray::number(url.port()) + "\r\n";
    if (!range.isEmpty()) request += "range: " + range + "\r\n";
    request += "\r\n";
    QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(request); });
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    runUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, std::chrono::seconds(10));
    received += socket.readAll();
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0) return answer;
    answer.headerBlock = received.left(end);
    const QList<QByteArray> lines = answer.headerBlock.split('\n');
    answer.status = lines.value(0).split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) answer.headers.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    answer.body = received.mid(end + 4);
    return answer;
}

} // namespace kstest
