/*
 * Drives a Scopeview against a fake host end in the same process, checking what the view sends and
 * what state it takes from the answers. Both ends share one ChannelMessenger, so a test builds the
 * RecordingPlugin first, queues an answer before the call that will consume it, and runs the
 * returned task to its end before looking at the view or the recorded calls. The last test leaves
 * the messenger without a handler to stand for an absent plug-in.
 */
#include "app/scopeview/scopeview.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using app::Scopeview;

// The plug-in's end of the channel, played by the test: it records every call and answers with
// what the test queued.
struct RecordingPlugin {
    ks::ChannelMessenger messenger;
    // Takes the address of messenger, so messenger has to stay declared above it: built first,
    // destroyed last.
    ks::MethodChannel channel{&messenger, QStringLiteral("scopeview"), ks::ChannelMessenger::End::host};
    std::vector<ks::MethodCall> calls;
    std::deque<QVariant> answers;

    RecordingPlugin() {
        // The handler holds this, so the struct must stay at the address where it was built.
        channel.setMethodCallHandler([this](const ks::MethodCall& call, ks::MethodResult result) {
            calls.push_back(call);
            // Creation is recorded but takes nothing from the queue, so queued answers always meet
            // later calls.
            if (call.method == QLatin1String("create")) {
                result.success(qint64(42));
                return;
            }
            // With the queue empty this stays an invalid QVariant, which is still sent as a
            // success.
            QVariant answer;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            result.success(answer);
        });
    }

    std::unique_ptr<Scopeview> create(std::optional<QString> texturePath = std::nullopt) {
        return kstest::runTask(Scopeview::create(&messenger, 640, 360, std::move(texturePath)));
    }
};

TEST(ScopeviewClient, createSendsTheSizeRateAndTransitionAndTheTextureFolderOnlyWhenGiven) {
    RecordingPlugin plugin;
    const auto view = plugin.create();
    EXPECT_EQ(view->id(), 42);
    EXPECT_FALSE(view->disposed());
    EXPECT_EQ(view->loaded(), 0);
    EXPECT_EQ(view->taken(), 0);
    ASSERT_EQ(plugin.calls.size(), 1u);
    const QVariantMap sent = plugin.calls[0].arguments.toMap();
    // Comparing the whole map also proves that texturePath is absent, not sent empty.
    EXPECT_EQ(sent, (QVariantMap{{"width", 640}, {"height", 360}, {"fps", 60}, {"transition", 3.0}}));
    // QVariant compares numbers by value across types, so an integer 3 would pass the check above.
    EXPECT_EQ(sent.value("transition").typeId(), QMetaType::Double);

    plugin.create(QStringLiteral("/tmp/textures"));
    EXPECT_EQ(plugin.calls[1].arguments.toMap().value("texturePath"), QVariant(QStringLiteral("/tmp/textures")));
}

TEST(ScopeviewClient, takesTheStatusOfEachAddPcmAnswer) {
    RecordingPlugin plugin;
    const auto view = plugin.create();
    struct Step {
        const char* name;
        QVariant answer;
        qint64 loaded;
        std::optional<QString> loadError;
        std::optional<QString> error;
        qint64 taken;
    };
    // The rows run in order on one view, and each expects what earlier rows left: taken is 5 in
    // the second row because the first set it.
    const std::vector<Step> steps{
        {"a failed load", QVariantMap{{"loaded", -1}, {"loadError", "bad"}, {"taken", qint64(5)}}, -1, "bad", {}, 5},
        {"no loadError clears it, no taken keeps it", QVariantMap{{"loaded", 2}}, 2, {}, {}, 5},
        {"an error", QVariantMap{{"loaded", 2}, {"error", "no OpenGL 3.3 context"}, {"taken", 6}}, 2, {}, "no OpenGL 3.3 context", 6},
        {"no map changes nothing", QVariant(), 2, {}, "no OpenGL 3.3 context", 6},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        plugin.answers.push_back(step.answer);
        kstest::runTask(view->addPcm({0.1f, 0.2f}));
        EXPECT_EQ(view->loaded(), step.loaded);
        EXPECT_EQ(view->loadError(), step.loadError);
        EXPECT_EQ(view->error(), step.error);
        EXPECT_EQ(view->taken(), step.taken);
    }
    const QVariantMap sent = plugin.calls.back().arguments.toMap();
    EXPECT_EQ(sent.value("id"), QVariant(qint64(42)));
    EXPECT_EQ(sent.value("samples").value<QList<float>>(), (QList<float>{0.1f, 0.2f}));
}

TEST(ScopeviewClient, aWrongTypedMemberFailsTheCallAndKeepsTheMembersReadBeforeIt) {
    RecordingPlugin plugin;
    const auto view = plugin.create();
    // The integer 7 stands where a string is expected. Loaded and loadError are taken before the
    // failure and taken is not reached, so the order is the client's own: the map's sorted keys
    // would put error first.
    plugin.answers.push_back(QVariantMap{{"loaded", 3}, {"loadError", "first"}, {"error", 7}, {"taken", 9}});
    EXPECT_FALSE(kstest::failureOf(view->addPcm({})).isEmpty());
    EXPECT_EQ(view->loaded(), 3);
    EXPECT_EQ(view->loadError(), QStringLiteral("first"));
    EXPECT_EQ(view->taken(), 0) << "read after the bad member";

    plugin.answers.push_back(QStringLiteral("one"));
    EXPECT_FALSE(kstest::failureOf(view->loadPreset("x", true)).isEmpty());
}

TEST(ScopeviewClient, afterDisposeNothingIsSent) {
    RecordingPlugin plugin;
    const auto view = plugin.create();
    plugin.answers.push_back(qint64(1));
    EXPECT_EQ(kstest::runTask(view->loadPreset("[preset00]", false)), 1);
    EXPECT_EQ(plugin.calls.back().arguments.toMap().value("smooth"), QVariant(false));
    kstest::runTask(view->dispose());
    EXPECT_TRUE(view->disposed());
    // Counted after the first dispose, so the repeated dispose below must also send nothing.
    const std::size_t sent = plugin.calls.size();
    EXPECT_EQ(kstest::runTask(view->loadPreset("[preset00]", true)), 0);
    kstest::runTask(view->addPcm({0.5f}));
    kstest::runTask(view->resize(10, 10));
    kstest::runTask(view->dispose());
    EXPECT_EQ(plugin.calls.size(), sent);
    EXPECT_EQ(plugin.calls.back().method, QStringLiteral("dispose"));
}

TEST(ScopeviewClient, withoutThePlugInCreateFailsAsAMissingPlugIn) {
    ks::ChannelMessenger messenger;
    EXPECT_THROW(kstest::runTask(Scopeview::create(&messenger, 640, 360)), ks::MissingPlugin);
}

} // namespace
