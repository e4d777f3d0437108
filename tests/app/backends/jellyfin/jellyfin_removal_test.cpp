// A Jellyfin source removed while one of its reads waits.

#include "app/backends/jellyfin/jellyfin_backend.h"
#include "tests/app/backends/jellyfin/fake_jellyfin_server.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

namespace {

using jellyfintest::FakeJellyfinServer;
using kstest::runTask;
using kstest::TestHttpServer;

// Both tests compare against this exact text, so the wording the backend reports for a removed
// source is part of what they pin down.
const QString gone = QStringLiteral("The Jellyfin source was removed before the request ended.");

TEST(JellyfinRemoval, AReadWaitingOnTheServerEndsWithAnErrorWhenTheSourceGoes) {
    FakeJellyfinServer server({{QStringLiteral("m1"), QStringLiteral("Music"), 3500}});
    server.slim = true;
    auto backend = server.backend();
    runTask(backend->load());
    TestHttpServer::Reply held = TestHttpServer::Reply::json(R"({"Items":[],"TotalRecordCount":0})");
    // Two seconds keeps the answer outstanding while the source is reset, yet stays under the five
    // seconds allowed to the read below.
    held.delayMs = 2000;
    server.http.failNext(QStringLiteral("/Items"), held);
    server.http.clearRequests();
    QCoro::Task<QList<ks::Track>> read = backend->tracks(std::nullopt);
    // The reset must come only after the request has reached the server, otherwise the read would
    // not yet be waiting on the network.
    ASSERT_TRUE(kstest::runUntil([&] { return !server.http.requestsFor(QStringLiteral("/Items")).isEmpty(); }));
    backend.reset();
    EXPECT_EQ(kstest::failureOf(std::move(read), std::chrono::seconds(5)), gone);
}

TEST(JellyfinRemoval, AReadWhoseCallerRemovesTheSourceOnABatchEndsThere) {
    FakeJellyfinServer server({{QStringLiteral("m1"), QStringLiteral("Music"), 3500}});
    server.slim = true;
    auto backend = server.backend();
    runTask(backend->load());
    server.http.clearRequests();
    int batches = 0;
    const ks::TrackBatch removeSource = [&](QList<ks::Track>) -> QCoro::Task<void> {
        ++batches;
        // This destroys the backend from inside the callback its own read is awaiting, so the read
        // resumes with its source gone.
        backend.reset();
        co_return;
    };
    EXPECT_EQ(kstest::failureOf(backend->readTracks(std::nullopt, removeSource), std::chrono::seconds(5)), gone);
    EXPECT_EQ(batches, 1);
    // The requests were cleared after loading, so this count covers the read alone: no further
    // page is asked for.
    EXPECT_EQ(server.http.requestsFor(QStringLiteral("/Items")).size(), 1);
}

} // namespace
