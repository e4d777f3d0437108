/*
 * Checks the plug-in's method channel from the caller's side: how calls are refused, how presets
 * are numbered, and what becomes of views that are disposed, have no OpenGL context or outlive
 * their plug-in. The tests with views each build a ScopeviewWorld of their own, so no ids or
 * tickets pass between them. The last test needs no plug-in and plays both ends of the channel
 * itself.
 */
#include "tests/scopeview_plugin/scopeview_world.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

namespace {

using kstest::ScopeviewWorld;
using kstest::withId;

TEST(ScopeviewChannel, answersEveryMethodWithItsRepliesAndErrors) {
    ScopeviewWorld world;
    const qint64 id = world.create();
    ASSERT_GT(id, 0);
    // Only one view exists so far, so this id belongs to none.
    const qint64 unknown = id + 100;

    struct Case {
        const char* name;
        QString method;
        QVariant arguments;
        QString code;
        QString message;
    };
    // The cases also pin the order of the checks: first the map, then the id, then the method's
    // name, then its own arguments. So "spin" answers bad-args with 5, no-view with an unknown id,
    // and notImplemented only with a known one.
    const std::vector<Case> cases{
        {"create with a list", "create", QVariantList{1}, "bad-args", "expected a map"},
        {"addPcm without a map", "addPcm", QStringLiteral("x"), "bad-args", "expected a map"},
        {"an unknown method without a map", "spin", 5, "bad-args", "expected a map"},
        {"an unknown id", "addPcm", withId(unknown), "no-view", "no such view"},
        {"an unknown method with an unknown id", "spin", withId(unknown), "no-view", "no such view"},
        {"no id at all", "snapshot", QVariantMap{}, "no-view", "no such view"},
        {"an id that is no integer", "snapshot", QVariantMap{{"id", double(id)}}, "no-view", "no such view"},
        {"an unknown method with a known id", "spin", withId(id), "notImplemented", {}},
        {"loadPreset without data", "loadPreset", withId(id), "bad-args", "data"},
        {"loadPreset with text for data", "loadPreset", withId(id, {{"data", QStringLiteral("[preset00]")}}), "bad-args", "data"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const auto answer = world.call(each.method, each.arguments);
        EXPECT_EQ(answer.code, each.code);
        // An empty message in a case means that it is not compared.
        if (!each.message.isEmpty()) {
            EXPECT_EQ(answer.message, each.message);
        }
    }

    // A new view's status: nothing loaded, nothing taken, no load error; no frame yet.
    const QVariantMap status = world.status(id);
    EXPECT_EQ(status.value("loaded"), QVariant(qint64(0)));
    EXPECT_EQ(status.value("taken"), QVariant(qint64(0)));
    EXPECT_FALSE(status.contains("loadError"));
    EXPECT_EQ(world.value("snapshot", withId(id)), QVariant(QVariantMap{}));
    // A width of 0 is answered with a null value, not with an error.
    EXPECT_EQ(world.value("resize", withId(id, {{"width", 0}, {"height", 50}})), QVariant());

    // Tickets count from 1 for each view.
    const QByteArray preset = "[preset00]\n";
    // A ticket numbers the request, not the preset: the same bytes sent three times get 1, 2 and
    // 3.
    for (qint64 ticket : {1, 2, 3})
        EXPECT_EQ(world.value("loadPreset", withId(id, {{"data", preset}})), QVariant(ticket));
    const qint64 second = world.create();
    EXPECT_NE(second, id);
    EXPECT_EQ(world.value("loadPreset", withId(second, {{"data", preset}, {"smooth", false}})), QVariant(qint64(1)));

    // A disposed view is gone for every method.
    EXPECT_EQ(world.value("dispose", withId(id)), QVariant());
    EXPECT_EQ(world.call("addPcm", withId(id)).code, "no-view");
    // Disposing twice is an error like any other use of a dead id.
    EXPECT_EQ(world.call("dispose", withId(id)).code, "no-view");
    // The texture may go a little after the dispose was answered, so this is waited for.
    EXPECT_TRUE(kstest::runUntil([&] { return !world.textures.isRegistered(id); }));
    EXPECT_TRUE(world.textures.isRegistered(second));
}

TEST(ScopeviewChannel, aViewWithoutAnOpenGlContextKeepsAnsweringAndSaysWhy) {
    ScopeviewWorld world;
    // A display that is not there: the render thread gets no context.
    const QByteArray display = qgetenv("DISPLAY");
    // The variable belongs to the whole process, so it is changed only around the create and put
    // back before an assertion can end the test early.
    qputenv("DISPLAY", ":987");
    const qint64 id = world.create({{"fps", 240}});
    // A null value means that the variable was not set at all; writing it back would leave it set
    // but empty.
    if (display.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", display);

    QVariantMap status;
    // The create itself succeeds, and the failure shows only later in the status, so it is polled.
    // The last status read is kept for the check below.
    ASSERT_TRUE(kstest::runUntil([&] {
        status = world.status(id);
        return status.contains("error");
    }));
    EXPECT_EQ(status.value("error"), QVariant(QStringLiteral("no OpenGL 3.3 context")));
    // It still numbers presets, which are never loaded, and queues samples.
    EXPECT_EQ(world.value("loadPreset", withId(id, {{"data", QByteArray("[preset00]\n")}})), QVariant(qint64(1)));
    // 1470 values are 735 stereo frames. The reply to addPcm is a status too, so it carries the
    // same error.
    status = world.addPcm(id, QList<float>(1470, 0.5f));
    EXPECT_EQ(status.value("loaded"), QVariant(qint64(0)));
    EXPECT_EQ(status.value("error"), QVariant(QStringLiteral("no OpenGL 3.3 context")));
    EXPECT_EQ(world.value("snapshot", withId(id)), QVariant(QVariantMap{}));
}

TEST(ScopeviewChannel, endingThePlugInStopsAndFreesItsLiveViews) {
    // Under the sanitizers a view kept alive past its plug-in shows as a leak at exit.
    qint64 first = 0;
    qint64 second = 0;
    ScopeviewWorld world;
    first = world.create({{"fps", 240}});
    second = world.create({{"fps", 240}});
    // Neither view is disposed first: ending the plug-in alone has to end them. The checks below
    // do not wait, so the textures must be gone once this returns.
    world.plugins.reset();
    EXPECT_FALSE(world.textures.isRegistered(first));
    EXPECT_FALSE(world.textures.isRegistered(second));
    EXPECT_EQ(world.call("addPcm", withId(first)).code, "missingPlugin") << "the channel's handler went with the plug-in";
}

TEST(ScopeviewChannel, aChannelNobodyAnswersFailsAsAMissingPlugIn) {
    ks::ChannelMessenger messenger;
    // Only the app's end exists so far, so nothing can answer the call.
    ks::MethodChannel channel(&messenger, QStringLiteral("scopeview"), ks::ChannelMessenger::End::app);
    EXPECT_THROW(kstest::runTask(channel.call(QStringLiteral("create"), QVariantMap{})), ks::MissingPlugin);
    // A handler that does not know the method is not a missing plug-in.
    ks::MethodChannel other(&messenger, QStringLiteral("scopeview"), ks::ChannelMessenger::End::host);
    other.setMethodCallHandler([](const ks::MethodCall&, ks::MethodResult result) { result.notImplemented(); });
    try {
        kstest::runTask(channel.call(QStringLiteral("create"), QVariantMap{}));
        // Without this line a call that returned normally would pass. The empty catch at the end
        // is the expected way out.
        ADD_FAILURE() << "the call succeeded";
    } catch (const ks::MissingPlugin&) {
        ADD_FAILURE() << "taken for a missing plug-in";
    } catch (const ks::MethodNotImplemented&) {
    }
}

} // namespace
