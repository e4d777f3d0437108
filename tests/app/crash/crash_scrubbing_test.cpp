// The hooks that clean events and breadcrumbs before they are sent, and the one harmless error
// that is dropped.
#include "app/crash/crash_scrubbing.h"

#include <gtest/gtest.h>

namespace {

using json = nlohmann::ordered_json;

TEST(ScrubBreadcrumb, scrubsTheMessageAndTheTextValuesAtAnyDepthAndKeepsTheRest) {
    app::CrashBreadcrumb breadcrumb;
    breadcrumb.category = QStringLiteral("http");
    breadcrumb.message = QStringLiteral("GET https://nas.example/rest?u=ana&t=x");
    breadcrumb.data = json::parse(R"({"status": 401, "url": "http://10.0.0.2:4533/rest/ping.view?p=secret", "ok": false,
                                      "list": ["https://a.example", {"path": "/home/ana/x"}], "nothing": null,
                                      "request": {"headers": {"X-Emby-Token": "0123abcd", "Accept": "text/xml"},
                                                  "body": {"Username": "ana", "Pw": "hunter2", "retries": 2}}})");
    const app::CrashBreadcrumb clean = app::scrubBreadcrumb(breadcrumb);
    EXPECT_EQ(clean.message, QStringLiteral("GET [host]/rest?u=[redacted]&t=[redacted]"));
    EXPECT_EQ(clean.category, QStringLiteral("http"));
    // A secret's member is taken out whole, whatever its text looks like.
    EXPECT_EQ(clean.data.dump(),
              R"({"status":401,"url":"[host]/rest/ping.view?p=[redacted]","ok":false,"list":["[host]",{"path":"[path]"}],)"
              R"("nothing":null,"request":{"headers":{"X-Emby-Token":"[redacted]","Accept":"text/xml"},)"
              R"("body":{"Username":"ana","Pw":"[redacted]","retries":2}}})");
}

TEST(ScrubBreadcrumb, secretNumbersSessionKeysAndJsonTextsInDataAreTakenOut) {
    app::CrashBreadcrumb breadcrumb;
    breadcrumb.data = json::parse(R"({"answer": {"session": {"name": "ana", "key": "d580d57f", "subscriber": 0}},
                                      "sign-in": {"password": 12345678, "code": 404, "retries": 2},
                                      "body": "{\"password\":\"hunter2\",\"n\":1}"})");
    const app::CrashBreadcrumb clean = app::scrubBreadcrumb(breadcrumb);
    EXPECT_EQ(clean.data.dump(),
              R"({"answer":{"session":{"name":"ana","key":"[redacted]","subscriber":0}},)"
              R"("sign-in":{"password":"[redacted]","code":404,"retries":2},)"
              R"("body":"{\"password\":\"[redacted]\",\"n\":1}"})");
}

TEST(ScrubBreadcrumb, dataNestedPastTheLimitIsReplacedNotSentUnread) {
    json deep = "https://nas.example/x";
    for (int level = 0; level < 100; ++level) deep = json::array({deep});
    json shallow = "https://nas.example/x";
    for (int level = 0; level < 10; ++level) shallow = json{{"in", shallow}};
    app::CrashBreadcrumb breadcrumb;
    breadcrumb.data = json{{"deep", deep}, {"shallow", shallow}};
    const std::string clean = app::scrubBreadcrumb(breadcrumb).data.dump();
    EXPECT_EQ(clean.find("nas.example"), std::string::npos);
    EXPECT_NE(clean.find("[too deep]"), std::string::npos);
    EXPECT_NE(clean.find(R"({"in":"[host]/x"})"), std::string::npos) << "ten levels are scrubbed, not replaced";
}

TEST(ScrubEvent, cleansEveryTextThatLeavesAndKeepsTheRest) {
    app::CrashEvent event;
    event.eventId = QStringLiteral("00000000000000000000000000000001");
    event.message = QStringLiteral("Sign-in at https://jelly.example failed");
    event.exceptions.push_back({QStringLiteral("ks::Error"), QStringLiteral("Cannot open D:\\Music\\x.flac"), std::nullopt,
                                {QStringLiteral("/home/ana/bin/kestrand(+0x12) [0x55]")}});
    app::CrashBreadcrumb breadcrumb;
    breadcrumb.message = QStringLiteral("X-Plex-Token=abc");
    breadcrumb.data = json{{"count", 3}, {"address", "https://plex.example:32400/x"}};
    event.breadcrumbs.push_back(breadcrumb);
    event.request = app::CrashRequest{QStringLiteral("https://plex.example/library"),
                                      QStringLiteral("t=abc&x=1&X-Plex-Token=def"), QStringLiteral("from=192.168.1.1")};
    event.tags = json{{"feature", "tag-store"}};
    event.extra = json{{"note", "reached nas.local"}, {"n", 2}};
    event.contexts = json{{"app", {{"folder", "/media/ana/usb"}, {"list", {"::1", 5}}}}};

    const app::CrashEvent clean = app::scrubEvent(event);
    EXPECT_EQ(clean.eventId, event.eventId);
    EXPECT_EQ(clean.message, QStringLiteral("Sign-in at [host] failed"));
    EXPECT_EQ(clean.exceptions[0].type, QStringLiteral("ks::Error"));
    EXPECT_EQ(clean.exceptions[0].value, QStringLiteral("Cannot open [path]"));
    EXPECT_EQ(clean.exceptions[0].frames, QStringList{QStringLiteral("[path]")});
    EXPECT_EQ(clean.breadcrumbs[0].message, QStringLiteral("X-Plex-Token=[redacted]"));
    EXPECT_EQ(clean.breadcrumbs[0].data.dump(), R"({"count":3,"address":"[host]/x"})");
    EXPECT_EQ(clean.request->url, QStringLiteral("[host]/library"));
    // The first parameter is caught like the others, and the query keeps no "?".
    EXPECT_EQ(clean.request->query, QStringLiteral("t=[redacted]&x=1&X-Plex-Token=[redacted]"));
    EXPECT_EQ(clean.request->fragment, QStringLiteral("from=[ip]"));
    EXPECT_EQ(clean.tags.dump(), R"({"feature":"tag-store"})");
    EXPECT_EQ(clean.extra.dump(), R"({"note":"reached [host]","n":2})");
    EXPECT_EQ(clean.contexts.dump(), R"({"app":{"folder":"[path]","list":["[ip]",5]}})");
}

app::CrashEvent imageCacheFailure(int code, const QString& text, const char* context = "when writing the file") {
    app::CrashEvent event;
    event.contexts = json{{app::errorDetailsContext, {{"library", app::imageCacheFileStore}, {"context", context}}}};
    event.exceptions.push_back({QString::fromLatin1(app::fileSystemExceptionType), text, code, {}});
    return event;
}

TEST(IsImageIndexBusy, dropsOnlyTheImageCachesWriteOfAFileInUse) {
    EXPECT_TRUE(app::isImageIndexBusy(imageCacheFailure(app::fileInUseCode, QStringLiteral("Cannot open file"))));
    EXPECT_TRUE(app::isImageIndexBusy(imageCacheFailure(app::accessDeniedCode, QStringLiteral("Cannot rename file"))));
    EXPECT_TRUE(app::isImageIndexBusy(imageCacheFailure(app::fileInUseCode, QStringLiteral("x"),
                                                       "thrown when writing the file \"a.jpg\"")));

    // Access denied without "Cannot rename", another code, another context, another component.
    EXPECT_FALSE(app::isImageIndexBusy(imageCacheFailure(app::accessDeniedCode, QStringLiteral("Cannot open file"))));
    EXPECT_FALSE(app::isImageIndexBusy(imageCacheFailure(2, QStringLiteral("Cannot rename file"))));
    EXPECT_FALSE(app::isImageIndexBusy(imageCacheFailure(app::fileInUseCode, QStringLiteral("x"), "when reading the file")));
    app::CrashEvent otherLibrary = imageCacheFailure(app::fileInUseCode, QStringLiteral("x"));
    otherLibrary.contexts[app::errorDetailsContext]["library"] = "tag store";
    EXPECT_FALSE(app::isImageIndexBusy(otherLibrary));
    // The details must be a map, and the error a file-system error with a code.
    app::CrashEvent notAMap = imageCacheFailure(app::fileInUseCode, QStringLiteral("x"));
    notAMap.contexts[app::errorDetailsContext] = "image cache file store when writing the file";
    EXPECT_FALSE(app::isImageIndexBusy(notAMap));
    app::CrashEvent otherType = imageCacheFailure(app::fileInUseCode, QStringLiteral("x"));
    otherType.exceptions[0].type = QStringLiteral("ks::Error");
    EXPECT_FALSE(app::isImageIndexBusy(otherType));
    app::CrashEvent noCode = imageCacheFailure(app::fileInUseCode, QStringLiteral("x"));
    noCode.exceptions[0].osErrorCode.reset();
    EXPECT_FALSE(app::isImageIndexBusy(noCode));
    EXPECT_FALSE(app::isImageIndexBusy(app::CrashEvent{}));
}

} // namespace
