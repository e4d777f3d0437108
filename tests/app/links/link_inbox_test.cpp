// The app's end of "kestrand/links" against a host end played by the test: the ready handshake,
// the batches that follow it, and what is dropped.
#include "app/links/link_inbox.h"

#include "ks_core/base/channel_messenger.h"
#include "ks_core/base/error.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using End = ks::ChannelMessenger::End;
using kstest::runTask;
using kstest::runUntil;

const QString links = QStringLiteral("kestrand/links");
const QString inboxPairQuery = QStringLiteral("?id=%1&s=secret-code-00001&a=127.0.0.1:4040").arg(QString(64, u'b'));
const QString pairing = QStringLiteral("kestrand://pair") + inboxPairQuery;
const QString otherPairing = QStringLiteral("kestrand:PAIR") + inboxPairQuery + QStringLiteral("&a=[::1]:4040");

QVariantList listOf(const QStringList& texts) { return QVariantList(texts.cbegin(), texts.cend()); }

struct HostEnd : ::testing::Test {
    QTemporaryDir dir;
    ks::ChannelMessenger messenger;
    ks::MethodChannel host{&messenger, links, End::host};
    kstest::LogCapture log;
    int raised = 0;
    bool raiseFails = false;
    app::LinkInbox inbox{&messenger, std::nullopt, [this]() -> QCoro::Task<void> {
                             ++raised;
                             if (raiseFails) throw ks::Error(QStringLiteral("The window is gone."));
                             co_return;
                         }};
    QList<QStringList> batches;
    QStringList asked;
    int changes = 0;

    HostEnd() {
        inbox.onFiles = [this](QStringList paths) { batches << paths; };
        QObject::connect(&inbox, &app::LinkInbox::changed, [this] { ++changes; });
    }
    QString file(const QString& name) {
        QFile made(dir.filePath(name));
        EXPECT_TRUE(made.open(QIODevice::WriteOnly));
        return made.fileName();
    }
    // The host answers "ready" with the links it held and sends the batches it held right after.
    void hostHolds(const QStringList& heldLinks, const QList<QVariant>& heldBatches) {
        host.setMethodCallHandler([=, this](const ks::MethodCall& call, ks::MethodResult result) {
            asked << call.method;
            result.success(listOf(heldLinks));
            for (const QVariant& batch : heldBatches) host.invokeMethod(QStringLiteral("files"), batch);
        });
    }
    // A call of the host, answered by the app.
    QVariant send(const QString& method, const QVariant& argument) { return runTask(host.call(method, argument)); }
};

} // namespace

TEST_F(HostEnd, readyBringsTheHeldBatchesAsWholeAudioPathsAndKeepsNoLinkText) {
    const QString a = file(QStringLiteral("a.flac"));
    const QString b = file(QStringLiteral("b.ogg"));
    const QString notes = file(QStringLiteral("notes.txt"));
    hostHolds({pairing, QStringLiteral("kestrand://open")},
              {listOf({a}), QVariantList{QVariant(7), b, notes, dir.filePath(QStringLiteral("gone.mp3"))}, listOf({notes})});
    runTask(inbox.listen());
    EXPECT_EQ(asked, QStringList{QStringLiteral("ready")});
    ASSERT_TRUE(runUntil([&] { return batches.size() == 2; }));
    // A number, a text file and a file that is gone are left out; a batch with nothing left is not handed on.
    EXPECT_EQ(batches, (QList<QStringList>{{a}, {b}}));
    for (const QString& line : log.lines()) EXPECT_FALSE(line.contains(QStringLiteral("secret-code"))) << line.toStdString();

    // Later calls are answered, whatever they are; a batch while the program quits is dropped.
    EXPECT_FALSE(send(QStringLiteral("files"), listOf({a, b})).isValid());
    EXPECT_FALSE(send(QStringLiteral("something"), {}).isValid());
    EXPECT_EQ(batches.size(), 3);
    inbox.quitting = [] { return true; };
    send(QStringLiteral("files"), listOf({a}));
    EXPECT_EQ(batches.size(), 3);
}

TEST_F(HostEnd, withoutAHostTheAppRunsSilentlyAndAFailingHostIsLogged) {
    runTask(inbox.listen());
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();

    host.setMethodCallHandler([](const ks::MethodCall&, ks::MethodResult result) {
        result.error(QStringLiteral("busy"), QStringLiteral("The window is not made yet."));
    });
    runTask(inbox.listen());
    EXPECT_TRUE(log.contains(QStringLiteral("Links unavailable: The window is not made yet."))) << log.lines().join(u'\n').toStdString();
    // The handler stays: a batch still arrives.
    const QString a = file(QStringLiteral("a.flac"));
    send(QStringLiteral("files"), listOf({a}));
    EXPECT_EQ(batches, (QList<QStringList>{{a}}));
}

TEST_F(HostEnd, theLastOfTheHeldLinksStaysPendingAndEachRaisesTheWindow) {
    hostHolds({pairing, QStringLiteral("not a link"), QStringLiteral("kestrand://open"), otherPairing}, {});
    runTask(inbox.listen());
    EXPECT_EQ(raised, 3);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(inbox.take(), app::AppLink::pair(otherPairing));
    EXPECT_FALSE(inbox.take());
}

TEST_F(HostEnd, aHandedLinkIsPendingUntilTakenAndDroppedWhileQuitting) {
    // The link of the command line is pending from the start.
    ks::ChannelMessenger ownMessenger;
    app::LinkInbox started{&ownMessenger, app::AppLink::open(), {}};
    EXPECT_EQ(started.take(), app::AppLink::open());
    EXPECT_FALSE(started.take());
    started.dispose();

    runTask(inbox.listen());
    EXPECT_FALSE(send(QStringLiteral("link"), QVariant(42)).isValid()); // answered, but not a text
    send(QStringLiteral("link"), QStringLiteral("https://example.org"));
    EXPECT_EQ(raised, 0);
    send(QStringLiteral("link"), pairing);
    send(QStringLiteral("link"), QStringLiteral(" kestrand: "));
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(inbox.take(), app::AppLink::open()); // the newer link replaced the pairing

    // A failing raise is logged and the link still stands.
    raiseFails = true;
    EXPECT_TRUE(inbox.deliver(pairing));
    EXPECT_TRUE(log.contains(QStringLiteral("Raising the window failed: The window is gone."))) << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(inbox.take(), app::AppLink::pair(pairing));

    inbox.quitting = [] { return true; };
    EXPECT_FALSE(inbox.deliver(pairing));
    send(QStringLiteral("link"), pairing);
    EXPECT_FALSE(inbox.take());

    // Once disposed, the host finds no handler.
    inbox.dispose();
    EXPECT_THROW(send(QStringLiteral("link"), pairing), ks::MethodNotImplemented);
}

TEST_F(HostEnd, aLinkTooLongToOpenIsToldInASentenceAndLeavesNothingPending) {
    QStringList said;
    inbox.onRefused = [&](const QString& sentence) { said << sentence; };
    runTask(inbox.listen());
    send(QStringLiteral("linkTooLong"), QVariant());
    EXPECT_EQ(said, QStringList{QStringLiteral("That link was not opened: it is longer than the 4,096 characters a Kestrand link may have.")});
    EXPECT_FALSE(inbox.take());
    EXPECT_EQ(changes, 0);

    // While the program quits, nothing is said.
    inbox.quitting = [] { return true; };
    send(QStringLiteral("linkTooLong"), QVariant());
    EXPECT_EQ(said.size(), 1);
}
