/*
 * Passes method calls between the host and app ends of one messenger and checks what arrives. A
 * call made at one end runs the other end's handler, whose MethodResult settles the waiting task
 * with a value or a failure. Tasks are driven by runTask; a message sent with invokeMethod has no
 * answer to await, so its arrival is polled for with runUntil. Other cases have no handler, no
 * messenger or a value that cannot be sent.
 */
#include "ks_core/base/channel_messenger.h"
#include "ks_core/base/method_channel.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QObject>

namespace {

using End = ks::ChannelMessenger::End;

struct Ends {
    // Declared before the channels, so it is built first and destroyed last: both are given its
    // address.
    ks::ChannelMessenger messenger;
    ks::MethodChannel host{&messenger, QStringLiteral("kestrand/test"), End::host};
    ks::MethodChannel app{&messenger, QStringLiteral("kestrand/test"), End::app};
};

TEST(MethodChannel, aCallReachesTheOtherEndOnlyAndComesBackWithItsAnswer) {
    Ends ends;
    QStringList hostSaw;
    QStringList appSaw;
    ends.host.setMethodCallHandler([&](const ks::MethodCall& call, ks::MethodResult result) {
        hostSaw << call.method;
        // The arguments go back inside a map, so the answer shows that the list reached the
        // handler and survived the way back.
        result.success(QVariantMap{{QStringLiteral("echo"), call.arguments}});
    });
    // The calling end has a handler too, so a call delivered to its own sender would show in
    // appSaw.
    ends.app.setMethodCallHandler([&](const ks::MethodCall& call, ks::MethodResult result) {
        appSaw << call.method;
        result.success();
    });

    const QVariant answer = kstest::runTask(ends.app.call(QStringLiteral("show"), QVariantList{1, QStringLiteral("two")}));
    EXPECT_EQ(answer.toMap().value(QStringLiteral("echo")), QVariant(QVariantList{1, QStringLiteral("two")}));
    EXPECT_EQ(hostSaw, QStringList{QStringLiteral("show")});
    EXPECT_TRUE(appSaw.isEmpty());
}

TEST(MethodChannel, answersAndLaterCallsArriveInTheOrderTheyWereSent) {
    Ends ends;
    QStringList seen;
    ends.host.setMethodCallHandler([&](const ks::MethodCall&, ks::MethodResult result) {
        result.success(QStringLiteral("answer"));
        // Sent from the same handler right after the answer, so the app must see the answer first.
        ends.host.invokeMethod(QStringLiteral("afterwards"));
    });
    ends.app.setMethodCallHandler([&](const ks::MethodCall& call, ks::MethodResult result) {
        seen << call.method;
        result.success();
    });
    auto asking = [&]() -> QCoro::Task<void> {
        seen << (co_await ends.app.call(QStringLiteral("ready"))).toString();
    };
    kstest::runTask(asking());
    // The task ends with the answer, when the later message may still be on its way; the order is
    // compared once both are in.
    ASSERT_TRUE(kstest::runUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("answer"), QStringLiteral("afterwards")}));
}

TEST(MethodChannel, failuresOfTheOtherEndReachTheCallerAsTheirKind) {
    struct Case {
        const char* name;
        std::function<void(ks::MethodResult&)> answer; // empty: no handler at all
        // False together with an empty code means that the call is expected to return 1.
        bool notImplemented;
        QString code;
    };
    const std::vector<Case> cases{
        {"no handler", {}, true, {}},
        {"not implemented", [](ks::MethodResult& result) { result.notImplemented(); }, true, {}},
        {"dropped unanswered", [](ks::MethodResult&) {}, true, {}},
        {"an error", [](ks::MethodResult& result) { result.error(QStringLiteral("bad-args"), QStringLiteral("No view.")); },
         false, QStringLiteral("bad-args")},
        {"a handler that throws",
         [](ks::MethodResult&) { throw ks::Error(QStringLiteral("The handler broke.")); }, false, QStringLiteral("error")},
        {"a handler that answers and then throws",
         [](ks::MethodResult& result) {
             result.success(1);
             // The answer already given stands: the caller gets 1, and this throw does not turn it
             // into a failure.
             throw ks::Error(QStringLiteral("Too late."));
         },
         false, {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Ends ends;
        if (each.answer)
            ends.host.setMethodCallHandler([&](const ks::MethodCall&, ks::MethodResult result) { each.answer(result); });
        try {
            const QVariant value = kstest::runTask(ends.app.call(QStringLiteral("bounds")));
            // A call that returns must belong to the one case that expects neither kind of
            // failure.
            EXPECT_FALSE(each.notImplemented);
            EXPECT_TRUE(each.code.isEmpty());
            EXPECT_EQ(value, QVariant(1));
        } catch (const ks::MethodNotImplemented& failure) {
            EXPECT_TRUE(each.notImplemented);
            // Only a channel that nobody answers at all is a missing plug-in.
            EXPECT_EQ(dynamic_cast<const ks::MissingPlugin*>(&failure) != nullptr, !each.answer);
        } catch (const ks::MethodCallFailed& failure) {
            // A code given to error() arrives unchanged, while an exception thrown by the handler
            // arrives under the code "error".
            EXPECT_EQ(failure.code(), each.code);
        }
    }
}

TEST(MethodChannel, theHandlerGoesWithItsChannelAndCallsWithoutAMessengerFail) {
    ks::ChannelMessenger messenger;
    ks::MethodChannel app(&messenger, QStringLiteral("kestrand/tray"), End::app);
    {
        ks::MethodChannel host(&messenger, QStringLiteral("kestrand/tray"), End::host);
        host.setMethodCallHandler([](const ks::MethodCall&, ks::MethodResult result) { result.success(true); });
        EXPECT_TRUE(messenger.hasHandler(QStringLiteral("kestrand/tray"), End::host));
    }
    // The handler is gone together with its channel, although the messenger lives on, so the next
    // call finds nobody.
    EXPECT_FALSE(messenger.hasHandler(QStringLiteral("kestrand/tray"), End::host));
    EXPECT_THROW(kstest::runTask(app.call(QStringLiteral("show"))), ks::MissingPlugin);

    // A null messenger is accepted and leaves the channel unconnected: a call, which needs an
    // answer, fails, while invokeMethod does nothing.
    ks::MethodChannel alone(nullptr, QStringLiteral("kestrand/tray"), End::app);
    EXPECT_FALSE(alone.isConnected());
    EXPECT_THROW(kstest::runTask(alone.call(QStringLiteral("show"))), ks::MissingPlugin);
    alone.invokeMethod(QStringLiteral("hide")); // nobody to tell, and no failure
}

TEST(MethodChannel, onlyValuesOfTheCodecCanBeSent) {
    Ends ends;
    QObject object;
    // A QVariant can hold a QObject pointer, but the codec has no form for it; the send throws
    // even though no answer is awaited.
    EXPECT_THROW(ends.app.invokeMethod(QStringLiteral("art"), QVariant::fromValue(&object)), ks::Error);
    // The pointer sits inside a map here, so the refusal covers nested values as well as the
    // outermost one.
    EXPECT_THROW(kstest::runTask(ends.app.call(QStringLiteral("art"), QVariantMap{{QStringLiteral("pixels"), QVariant::fromValue(&object)}})),
                 ks::Error);
    // Neither end has a handler in this test, so a message made only of accepted values goes out
    // without a failure even when nobody listens.
    EXPECT_NO_THROW(ends.app.invokeMethod(
        QStringLiteral("art"), QVariantMap{{QStringLiteral("width"), qint64(2)}, {QStringLiteral("pixels"), QByteArray(16, '\0')},
                                           {QStringLiteral("list"), QVariantList{1.5, true, QVariant()}}}));
    // Sample blocks go as one list of 32-bit floats; other typed lists do not.
    EXPECT_NO_THROW(ends.app.invokeMethod(QStringLiteral("art"), QVariantMap{{QStringLiteral("samples"), QVariant::fromValue(QList<float>{0.5f, -1.0f})}}));
    EXPECT_THROW(ends.app.invokeMethod(QStringLiteral("art"), QVariant::fromValue(QList<double>{0.5})), ks::Error);
}

} // namespace
