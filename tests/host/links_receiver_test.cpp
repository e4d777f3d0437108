/*
 * Drives LinksReceiver from both sides: tagged bytes go in through receive, as another launch
 * hands them over, and a channel on the same messenger plays the app. FakeWindow records what the
 * receiver does to the window, and the fixture records the calls that reach the app. The app's
 * "ready" is the turning point: links and file batches wait in queues before it and go out at once
 * after it. Window actions do not wait for "ready".
 */
#include "host/hand_over.h"
#include "host/links_receiver.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using End = ks::ChannelMessenger::End;

// The main window as the receiver sees it: its state and what was done to it.
class FakeWindow final : public host::MainWindowControl {
public:
    bool visible = false;
    bool minimised = false;
    // Keyed by std::string, so marks are compared by their text and not by the address of the
    // pointer passed in.
    std::map<std::string, bool> marks;
    QStringList actions;

    bool isVisible() const override { return visible; }
    bool isMinimised() const override { return minimised; }
    // A mark that was never set reads as off.
    bool hasMark(const char* mark) const override {
        const auto found = marks.find(mark);
        return found != marks.end() && found->second;
    }
    void setMark(const char* mark, bool on) override { marks[mark] = on; }
    // Clears the minimised state as well as making the window visible, whereas show leaves that
    // state as it is.
    void restore() override {
        actions << QStringLiteral("restore");
        minimised = false;
        visible = true;
    }
    void show() override {
        actions << QStringLiteral("show");
        visible = true;
    }
    void bringToFront() override { actions << QStringLiteral("front"); }
    void stopShowTimer() override { actions << QStringLiteral("stopShowTimer"); }
};

struct Receiving : ::testing::Test {
    // Declared before the receiver and the channel that use it, so it is built first and destroyed
    // last; the same holds for the window.
    ks::ChannelMessenger messenger;
    FakeWindow window;
    host::LinksReceiver receiver{&messenger, window};
    ks::MethodChannel app{&messenger, QStringLiteral("kestrand/links"), End::app};
    QList<ks::MethodCall> calls; // what the app received

    Receiving() {
        // Each call is recorded in order of arrival and answered with success, so the tests can
        // check both the number and the sequence.
        app.setMethodCallHandler([this](const ks::MethodCall& call, ks::MethodResult result) {
            calls << call;
            result.success();
        });
    }

    // Waits for the receiver's reply and returns its value. A refused method comes out as an
    // exception, which the test for unknown methods relies on.
    QVariant ask(const QString& method, QVariant argument = {}) {
        return kstest::runTask(app.call(method, std::move(argument)));
    }
    // The condition never holds, so the full 20 ms pass. This gives a message sent too early the
    // time to show up before a test claims that none came.
    void settle() { kstest::runUntil([] { return false; }, std::chrono::milliseconds(20)); }
};

QVariantList listOf(const QStringList& texts) { return QVariantList(texts.cbegin(), texts.cend()); }

// Links and batches take different ways out: the waiting links are the reply to "ready" itself,
// while each waiting batch follows as a "files" call of its own. Order is kept within each kind,
// not between them.
TEST_F(Receiving, linksAndBatchesBeforeReadyComeWithItsReplyAndRightAfterIt) {
    EXPECT_TRUE(receiver.receive(host::linkTag, "kestrand://one"));
    EXPECT_TRUE(receiver.receive(host::fileBatchTag, "/a.mp3\n\n/b.flac\n"));
    EXPECT_TRUE(receiver.receive(host::linkTag, "kestrand://two"));
    EXPECT_TRUE(receiver.receive(host::fileBatchTag, "/c.ogg\r\n"));
    EXPECT_TRUE(receiver.receive(host::fileBatchTag, "\n\n\n")); // taken, and yields nothing
    settle();
    EXPECT_TRUE(calls.isEmpty());

    EXPECT_EQ(ask(QStringLiteral("ready")), QVariant(listOf({QStringLiteral("kestrand://one"), QStringLiteral("kestrand://two")})));
    // The batch of bare newlines produces no call, so three batches give two calls. The empty line
    // inside the first one yields no path either.
    ASSERT_TRUE(kstest::runUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls[0].method, QStringLiteral("files"));
    EXPECT_EQ(calls[0].arguments, QVariant(listOf({QStringLiteral("/a.mp3"), QStringLiteral("/b.flac")})));
    // Only the newline separates paths; a carriage return stays part of the file name.
    EXPECT_EQ(calls[1].arguments, QVariant(listOf({QStringLiteral("/c.ogg\r")})));

    // After "ready" everything goes at once, and a second "ready" has nothing left.
    EXPECT_TRUE(receiver.receive(host::linkTag, "kestrand://three"));
    EXPECT_TRUE(receiver.receive(host::fileBatchTag, "/d.wav\n"));
    ASSERT_TRUE(kstest::runUntil([&] { return calls.size() == 4; }));
    EXPECT_EQ(calls[2].method, QStringLiteral("link"));
    EXPECT_EQ(calls[2].arguments, QVariant(QStringLiteral("kestrand://three")));
    EXPECT_EQ(calls[3].arguments, QVariant(listOf({QStringLiteral("/d.wav")})));
    EXPECT_EQ(ask(QStringLiteral("ready")), QVariant(QVariantList()));
}

TEST_F(Receiving, aLinkBringsTheWindowForwardAndABatchLeavesItAlone) {
    struct Case {
        const char* name;
        bool visible, minimised, inTray;
        QStringList actions;
        bool visibleAfter;
    };
    // A minimised window is restored, and a hidden one is shown only if it carries the tray mark.
    // Hidden without the mark, it gets the front request alone and stays hidden.
    const std::vector<Case> cases{
        {"minimised", true, true, false, {QStringLiteral("restore"), QStringLiteral("front")}, true},
        {"hidden in the tray", false, false, true, {QStringLiteral("show"), QStringLiteral("front")}, true},
        {"hidden, not in the tray", false, false, false, {QStringLiteral("front")}, false},
        {"visible", true, false, false, {QStringLiteral("front")}, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Assigned into the same object because the receiver keeps working on it; this also clears
        // the actions and marks of the previous case.
        window = FakeWindow();
        window.visible = each.visible;
        window.minimised = each.minimised;
        window.setMark(host::inTrayMark, each.inTray);
        // The batch goes first, while the list of actions is still empty, so any action it caused
        // would be seen by itself.
        EXPECT_TRUE(receiver.receive(host::fileBatchTag, "/a.mp3\n"));
        EXPECT_TRUE(window.actions.isEmpty());
        EXPECT_TRUE(receiver.receive(host::linkTag, "kestrand://open"));
        EXPECT_EQ(window.actions, each.actions);
        EXPECT_EQ(window.visible, each.visibleAfter);
        // The tray case is the one that starts with the mark set, so it shows that a link clears
        // it.
        EXPECT_FALSE(window.hasMark(host::inTrayMark));
    }
}

TEST_F(Receiving, theAppSetsTheMarksAndStopsTheShowTimer) {
    struct Case {
        QVariant argument;
        bool inTray;
    };
    // Only a real boolean true sets the mark. The text "true" and the number 1 would both convert
    // to true in a QVariant, yet they count as false here.
    for (const Case& each : std::vector<Case>{{true, true}, {false, false}, {QVariant(), false}, {QStringLiteral("true"), false}, {1, false}}) {
        SCOPED_TRACE(each.argument.toString().toStdString());
        // Starts from the opposite value, so a call that changed nothing would fail the check.
        window.setMark(host::inTrayMark, !each.inTray);
        EXPECT_EQ(ask(QStringLiteral("inTray"), each.argument), QVariant());
        EXPECT_EQ(window.hasMark(host::inTrayMark), each.inTray);
    }
    EXPECT_FALSE(window.hasMark(host::quittingMark));
    ask(QStringLiteral("quitting"));
    EXPECT_TRUE(window.hasMark(host::quittingMark));
    ask(QStringLiteral("keepHidden"));
    // The list holds this one action, which also shows that the tray and quitting calls only set
    // marks and did nothing else to the window.
    EXPECT_EQ(window.actions, QStringList{QStringLiteral("stopShowTimer")});
    EXPECT_THROW(ask(QStringLiteral("unknown")), ks::MethodNotImplemented);
}

TEST_F(Receiving, refusesWhatIsTooLongNotUtf8OrBeyondTheQueueAndSaysSo) {
    kstest::LogCapture log;
    // A link too long to open is taken, so that the later launch ends, but only to be refused:
    // the app is told once it is ready and says why.
    EXPECT_TRUE(receiver.receive(host::linkTag, QByteArray(host::linkLimit + 1, 'k')));
    EXPECT_FALSE(receiver.receive(host::fileBatchTag, QByteArray(host::fileBatchLimit + 1, 'a')));
    EXPECT_FALSE(receiver.receive(host::linkTag, "kestrand://\xff\xfe"));
    // One bad path refuses the whole batch, the valid first path included: C0 AF is an overlong
    // form that UTF-8 forbids.
    EXPECT_FALSE(receiver.receive(host::fileBatchTag, "/ok.mp3\n/bad\xc0\xaf.mp3\n"));
    EXPECT_FALSE(receiver.receive(0x12345678, "anything"));
    // Exactly at the limit: the prefix has 9 bytes and the filler 4096 - 9 = 4087. This link is
    // accepted and takes the first place in the queue.
    EXPECT_TRUE(receiver.receive(host::linkTag, QByteArray("kestrand:") + QByteArray(host::linkLimit - 9, 'x')));
    EXPECT_TRUE(log.contains(QStringLiteral("links: refused a link of 4097 bytes")));
    EXPECT_TRUE(log.contains(QStringLiteral("links: refused a file batch that is not valid UTF-8")));
    // Two links were taken, the overlong one and the one at the limit, and each asks for the
    // front. The refused input leaves the window alone.
    EXPECT_TRUE(window.actions == (QStringList{QStringLiteral("front"), QStringLiteral("front")}))
        << window.actions.join(u',').toStdString();

    // Counts from 1 because the link at the limit already holds a place; the overlong link holds
    // none.
    for (qsizetype i = 1; i < host::LinksReceiver::pendingLinksLimit; ++i)
        ASSERT_TRUE(receiver.receive(host::linkTag, "kestrand://" + QByteArray::number(i)));
    EXPECT_FALSE(receiver.receive(host::linkTag, "kestrand://one-too-many"));
    // Counts from 0, since both earlier batches were refused and left the queue empty.
    for (qsizetype i = 0; i < host::LinksReceiver::pendingBatchesLimit; ++i)
        ASSERT_TRUE(receiver.receive(host::fileBatchTag, "/" + QByteArray::number(i) + ".mp3\n"));
    EXPECT_FALSE(receiver.receive(host::fileBatchTag, "/one-too-many.mp3\n"));
    EXPECT_TRUE(log.contains(QStringLiteral("links: refused a file batch, 32 already wait for the app")));

    // What waited is all delivered, the refusal after the batches; once ready, nothing is held
    // back, so no queue fills.
    const QVariantList links = ask(QStringLiteral("ready")).toList();
    EXPECT_EQ(links.size(), host::LinksReceiver::pendingLinksLimit);
    EXPECT_FALSE(links.contains(QString(host::linkLimit + 1, u'k')));
    // 32 batches and one notice about the overlong link make 33 calls.
    ASSERT_TRUE(kstest::runUntil([&] { return calls.size() == host::LinksReceiver::pendingBatchesLimit + 1; }));
    EXPECT_EQ(calls.last().method, QStringLiteral("linkTooLong"));
    EXPECT_TRUE(receiver.receive(host::fileBatchTag, "/now.mp3\n"));
    EXPECT_TRUE(receiver.receive(host::linkTag, QByteArray(host::linkLimit + 1, 'k')));
    // Two more calls, one for the new batch and one for the second overlong link, bring the total
    // to 35.
    ASSERT_TRUE(kstest::runUntil([&] { return calls.size() == host::LinksReceiver::pendingBatchesLimit + 3; }));
    EXPECT_EQ(calls.last().method, QStringLiteral("linkTooLong"));
}

} // namespace
