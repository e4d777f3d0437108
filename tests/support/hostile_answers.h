#pragma once

// Answers a hostile server sends: JSON nested far deeper than any real answer, and bodies far
// larger than any real page, which the test server makes up as it sends them.

#include "tests/support/test_http_server.h"

#include <QByteArray>
#include <QFile>
#include <QList>

namespace kstest {

// `head`, then `levels` times {"a":[ … ]}, then `tail`: 100,000 levels take about 800 KB.
inline QByteArray deeplyNested(int levels, const QByteArray& head = {}, const QByteArray& tail = {}) {
    static const QByteArray open = R"({"a":[)";
    static const QByteArray close = "]}";
    QByteArray text = head;
    text.reserve(head.size() + levels * (open.size() + close.size()) + 1 + tail.size());
    for (int i = 0; i < levels; ++i) text += open;
    text += '1';
    for (int i = 0; i < levels; ++i) text += close;
    return text + tail;
}

// A JSON answer of 1.5 GiB that opens a text and never ends it, with its length declared or not
// (then the connection's end would end it).
inline TestHttpServer::Reply hugeAnswer(bool declaresLength, const QByteArray& head = R"({"pad":")") {
    TestHttpServer::Reply reply = TestHttpServer::Reply::json(head);
    reply.madeUpBytes = qint64(3) << 29;
    reply.declaresLength = declaresLength;
    return reply;
}

// The same in chunks ("Transfer-Encoding: chunked"), whose end would be a last empty chunk.
inline TestHttpServer::Reply hugeChunkedAnswer(const QByteArray& head = R"({"pad":")") {
    TestHttpServer::Reply reply = hugeAnswer(false, head);
    reply.chunked = true;
    return reply;
}

// The most a server may write over loopback to a reader that stops at `capBytes`: the cap, what
// this machine's TCP buffers hold on the way (the largest receive and send buffers it grows them
// to), and a few megabytes of the two ends' own buffers.
inline qint64 writtenPastACapAtMost(qint64 capBytes) {
    const auto largestBuffer = [](const char* path) -> qint64 {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly)) return qint64(8) << 20;
        const QList<QByteArray> fields = file.readAll().simplified().split(' ');
        bool ok = false;
        const qint64 bytes = fields.size() == 3 ? fields[2].toLongLong(&ok) : 0;
        return ok ? bytes : qint64(8) << 20;
    };
    return capBytes + largestBuffer("/proc/sys/net/ipv4/tcp_rmem") + largestBuffer("/proc/sys/net/ipv4/tcp_wmem") +
           (qint64(4) << 20);
}

} // namespace kstest
