// The feedback dialog's screens: real QML over its model in an offscreen window, asserted from
// the item tree, each state saved under build/screenshots/.
#include "app/crash/telemetry.h"
#include "app/ui/feedback_dialog/feedback_dialog_model.h"

#include "platform/url_opener.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"
#include "tests/support/test_http_server.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include "tests/support/app_qml_plugin.h"

#include <deque>
#include <stdexcept>

namespace {

using kstest::QmlScene;

const QString dialogQml = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 560; height: 560
    color: Fx.base
    FeedbackDialogModel { id: feedbackModel; objectName: "model" }
    FeedbackDialog { x: 26; y: 26; model: feedbackModel }
}
)");

struct RecordingOpener : platform::UrlOpener {
    QList<QUrl> opened;
    bool open(const QUrl& address) override {
        opened.append(address);
        return true;
    }
};

// A send function whose answers come one by one, each after the fake clock moves a second.
struct ScriptedSend {
    kstest::FakeClock clock;
    std::deque<std::optional<app::FeedbackError>> outcomes;
    bool throws = false;
    QList<std::pair<QString, std::optional<QString>>> calls;

    app::FeedbackDialogModel::SendFunction function() {
        return [this](QString message, std::optional<QString> email) -> QCoro::Task<std::optional<app::FeedbackError>> {
            calls.append({message, email});
            co_await clock.sleep(1000);
            if (throws) throw std::runtime_error("no network");
            std::optional<app::FeedbackError> outcome = outcomes.front();
            outcomes.pop_front();
            co_return outcome;
        };
    }
};

class FeedbackDialogScreen : public ::testing::Test {
protected:
    FeedbackDialogScreen() : scene(dialogQml, QSize(560, 560)) {
        model = scene.root()->findChild<app::FeedbackDialogModel*>(QStringLiteral("model"));
        if (model) {
            model->setSendFunction(send.function(), true);
            model->setSupportEmail(QStringLiteral("help@kestrand.example"));
            model->setUrlOpener(&opener);
        }
    }

    QQuickItem* item(const char* name) { return scene.item(QString::fromLatin1(name)); }
    bool actionable(const char* name) { return item(name) && item(name)->property("actionable").toBool(); }
    QString text(const char* name) { return item(name) ? item(name)->property("text").toString() : QString(); }
    void click(const char* name) { scene.click(scene.centreOf(item(name))); }
    void type(const char* field, const QString& value) { item(field)->setProperty("text", value); }
    QString sendLabel() {
        for (QQuickItem* label : scene.items(QStringLiteral("pillLabel")))
            if (label->parentItem() && label->parentItem()->parentItem() == item("sendButton"))
                return label->property("text").toString();
        return {};
    }
    void shoot(const QString& name) {
        ASSERT_TRUE(scene.waitForFrame());
        scene.save(name);
    }

    QmlScene scene;
    app::FeedbackDialogModel* model = nullptr;
    ScriptedSend send;
    RecordingOpener opener;
};

TEST_F(FeedbackDialogScreen, typingSendingFailingAndARetryThatSucceeds) {
    ASSERT_TRUE(model);
    EXPECT_EQ(text("feedbackTitle"), QStringLiteral("Send feedback"));
    EXPECT_TRUE(item("messageField")->hasActiveFocus());
    EXPECT_FALSE(item("feedbackProblem")->isVisible());
    // Blanks only: the send button stays off.
    EXPECT_FALSE(actionable("sendButton"));
    type("messageField", QStringLiteral("  "));
    EXPECT_EQ(model->message(), QStringLiteral("  "));
    EXPECT_FALSE(actionable("sendButton"));
    EXPECT_TRUE(actionable("cancelButton"));

    type("messageField", QStringLiteral("The queue forgets its place when I switch to the mini player."));
    EXPECT_TRUE(actionable("sendButton"));
    EXPECT_EQ(sendLabel(), QStringLiteral("Send feedback"));
    shoot(QStringLiteral("feedback_dialog_typing"));

    // Sending: the fields and the buttons that could send again are off.
    send.outcomes = {app::FeedbackError::network, std::nullopt};
    click("sendButton");
    ASSERT_EQ(send.calls.size(), 1);
    EXPECT_EQ(send.calls[0].second, std::nullopt); // the e-mail field was left blank
    EXPECT_TRUE(model->sending());
    EXPECT_EQ(sendLabel(), QStringLiteral("Sending…"));
    EXPECT_FALSE(actionable("sendButton"));
    EXPECT_FALSE(actionable("cancelButton"));
    EXPECT_FALSE(item("messageField")->isEnabled());
    EXPECT_FALSE(item("emailField")->isEnabled());
    shoot(QStringLiteral("feedback_dialog_sending"));

    // Failed: the connection text with the support link; the texts stay.
    send.clock.advance(1000);
    ASSERT_TRUE(kstest::runUntil([&] { return !model->sending(); }));
    EXPECT_EQ(model->error(), app::FeedbackError::network);
    EXPECT_TRUE(item("feedbackProblem")->isVisible());
    EXPECT_TRUE(text("feedbackProblem").startsWith(
        QStringLiteral("That could not be sent. Check the connection and try again, or email ")));
    EXPECT_TRUE(text("feedbackProblem").contains(QStringLiteral("help@kestrand.example")));
    EXPECT_EQ(text("messageField"), QStringLiteral("The queue forgets its place when I switch to the mini player."));
    EXPECT_TRUE(actionable("sendButton"));
    QMetaObject::invokeMethod(item("feedbackProblem"), "linkActivated", Q_ARG(QString, QStringLiteral("support")));
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened[0], QUrl(QStringLiteral("mailto:help@kestrand.example")));
    shoot(QStringLiteral("feedback_dialog_failed"));

    // Retry, this time from the e-mail field: the error line goes while it sends.
    type("emailField", QStringLiteral("  ana@example.org "));
    item("emailField")->forceActiveFocus();
    scene.keyClick(Qt::Key_Return);
    ASSERT_EQ(send.calls.size(), 2);
    EXPECT_EQ(send.calls[1].second, QStringLiteral("ana@example.org"));
    EXPECT_TRUE(model->sending());
    EXPECT_FALSE(item("feedbackProblem")->isVisible());
    shoot(QStringLiteral("feedback_dialog_retry"));

    // Sent: the thanks and one button.
    send.clock.advance(1000);
    ASSERT_TRUE(kstest::runUntil([&] { return model->sent(); }));
    EXPECT_EQ(text("feedbackTitle"), QStringLiteral("Feedback sent"));
    EXPECT_FALSE(item("feedbackForm")->isVisible());
    EXPECT_TRUE(item("feedbackThanks")->isVisible());
    bool closed = false;
    QObject::connect(model, &app::FeedbackDialogModel::closeRequested, [&] { closed = true; });
    shoot(QStringLiteral("feedback_dialog_sent"));
    click("doneButton");
    EXPECT_TRUE(closed);
}

TEST_F(FeedbackDialogScreen, aBuildThatCannotSendSaysSo) {
    ASSERT_TRUE(model);
    model->setSendFunction(send.function(), false);
    type("messageField", QStringLiteral("Hello"));
    EXPECT_FALSE(actionable("sendButton"));
    EXPECT_TRUE(item("feedbackProblem")->isVisible());
    EXPECT_TRUE(text("feedbackProblem").startsWith(QStringLiteral("This build of Kestrand cannot send feedback.")));
    model->send();
    EXPECT_TRUE(send.calls.isEmpty());
    shoot(QStringLiteral("feedback_dialog_unavailable"));
}

TEST_F(FeedbackDialogScreen, serverErrorsAThrowingSendAndClosing) {
    ASSERT_TRUE(model);
    type("messageField", QStringLiteral("Hello"));
    send.outcomes = {app::FeedbackError::server};
    model->send();
    send.clock.advance(1000);
    ASSERT_TRUE(kstest::runUntil([&] { return !model->sending(); }));
    EXPECT_TRUE(text("feedbackProblem").startsWith(QStringLiteral("That could not be sent just now. Try again later, or email ")));

    // An exception from the send function counts as a network failure.
    send.throws = true;
    model->send();
    send.clock.advance(1000);
    ASSERT_TRUE(kstest::runUntil([&] { return !model->sending(); }));
    EXPECT_EQ(model->error(), app::FeedbackError::network);

    // Cancel closes; a dialog gone while sending ignores the outcome.
    bool closed = false;
    QObject::connect(model, &app::FeedbackDialogModel::closeRequested, [&] { closed = true; });
    send.throws = false;
    send.outcomes = {std::nullopt};
    model->send();
    model->cancel();
    EXPECT_FALSE(closed); // not while sending
    model->dispose();
    send.clock.advance(1000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->sent());
    EXPECT_TRUE(model->sending());
}

TEST(FeedbackDialogModel, sendsThroughTelemetryWithCrashReportsOff) {
    kstest::TestHttpServer server;
    server.route("POST", QStringLiteral("/api/42/envelope/"), kstest::TestHttpServer::Reply::json("{}"));
    app::TelemetryConfig config;
    config.dsn = QStringLiteral("http://0123456789abcdef0123456789abcdef@127.0.0.1:%1/42").arg(server.port());
    app::Telemetry telemetry(config);
    kstest::runTask(telemetry.run(false, []() -> QCoro::Task<void> { co_return; }));

    app::FeedbackDialogModel model;
    model.sendThrough(telemetry);
    EXPECT_TRUE(model.available());
    model.setMessage(QStringLiteral("Lovely, but see /home/ana/notes.txt"));
    model.setEmail(QStringLiteral("   "));
    kstest::runTask(model.sendAndWait());
    EXPECT_TRUE(model.sent());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests()[0].body.contains("\"message\":\"Lovely, but see [path]\""));
    EXPECT_FALSE(server.requests()[0].body.contains("contact_email"));

    app::Telemetry unaddressed(app::TelemetryConfig{});
    app::FeedbackDialogModel cannot;
    cannot.sendThrough(unaddressed);
    EXPECT_FALSE(cannot.available());
}

TEST(FeedbackDialogModel, cancelClosesAndTheMessageIsCapped) {
    app::FeedbackDialogModel model;
    bool closed = false;
    QObject::connect(&model, &app::FeedbackDialogModel::closeRequested, [&] { closed = true; });
    model.setMessage(QString(5000, QLatin1Char('x')));
    EXPECT_EQ(model.message().size(), app::FeedbackDialogModel::longestMessage);
    EXPECT_FALSE(model.ready()); // no send function yet
    model.cancel();
    EXPECT_TRUE(closed);
}

} // namespace
