#pragma once

// Answers a hostile server sends: JSON nested far deeper than any real answer, and bodies far
// larger than any real page, which the test server makes up as it sends them.

#include "tests/support/test_http_server.h"

#include <QByteArray>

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

} // namespace kstest
