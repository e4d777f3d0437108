/*
 * Holds the form's two fields and walks one send through its states: idle, sending, then sent or
 * failed. A caller installs the send function first, since ready() stays false without one.
 * sendAndWait() does the work and send() starts it detached, so the object may be gone when the
 * answer arrives. Setters and state changes all report through the one changed() signal, from
 * which the derived texts are read again.
 */
#include "app/ui/feedback_dialog/feedback_dialog_model.h"

#include "app/crash/telemetry.h"

#include "ks_core/base/detached_task.h"
#include "platform/url_opener.h"

#include <QPointer>
#include <QUrl>

namespace app {

FeedbackDialogModel::FeedbackDialogModel(QObject* parent)
    : QObject(parent), supportEmail_(QStringLiteral(KS_SUPPORT_EMAIL)) {}

void FeedbackDialogModel::setSendFunction(SendFunction send, bool available) {
    send_ = std::move(send);
    // An empty function counts as unavailable, so ready() keeps sendAndWait() from calling it.
    available_ = available && static_cast<bool>(send_);
    Q_EMIT changed();
}

void FeedbackDialogModel::sendThrough(Telemetry& telemetry) {
    setSendFunction([&telemetry](QString message, std::optional<QString> email) {
        return telemetry.sendFeedback(std::move(message), std::move(email));
    }, telemetry.canSendFeedback());
}

void FeedbackDialogModel::setSupportEmail(const QString& address) {
    supportEmail_ = address;
    Q_EMIT changed();
}

void FeedbackDialogModel::setMessage(const QString& text) {
    // The cap counts UTF-16 units, as QString does.
    const QString capped = text.left(longestMessage);
    if (capped == message_) return;
    message_ = capped;
    Q_EMIT changed();
}

void FeedbackDialogModel::setEmail(const QString& text) {
    if (text == email_) return;
    email_ = text;
    Q_EMIT changed();
}

bool FeedbackDialogModel::ready() const { return available_ && !sending_ && !message_.trimmed().isEmpty(); }

QString FeedbackDialogModel::title() const {
    return sent_ ? QStringLiteral("Feedback sent") : QStringLiteral("Send feedback");
}

QString FeedbackDialogModel::sendLabel() const {
    return sending_ ? QStringLiteral("Sending…") : QStringLiteral("Send feedback");
}

// An unavailable build takes precedence over an earlier error. The texts end in a space because
// the address follows them.
QString FeedbackDialogModel::problemText() const {
    if (!available_) return QStringLiteral("This build of Kestrand cannot send feedback. You can email ");
    if (!error_) return {};
    if (*error_ == FeedbackError::network)
        return QStringLiteral("That could not be sent. Check the connection and try again, or email ");
    return QStringLiteral("That could not be sent just now. Try again later, or email ");
}

void FeedbackDialogModel::send() { ks::runDetached(sendAndWait(), QStringLiteral("feedback: ")); }

QCoro::Task<void> FeedbackDialogModel::sendAndWait() {
    if (!ready()) co_return;
    // Set before the first suspension, so a second send() during the wait finds ready() false and
    // returns.
    sending_ = true;
    error_.reset();
    Q_EMIT changed();
    const QString trimmedEmail = email_.trimmed();
    const std::optional<QString> email = trimmedEmail.isEmpty() ? std::nullopt : std::optional<QString>(trimmedEmail);
    // The await may outlast this object. The guard lives in the coroutine's frame and must be
    // tested before disposed_ or any other member is read.
    QPointer<FeedbackDialogModel> self(this);
    std::optional<FeedbackError> outcome;
    try {
        outcome = co_await send_(message_, email);
    } catch (...) {
        // Anything thrown is reported as a network failure, so sending_ is still reset below.
        outcome = FeedbackError::network;
    }
    if (!self || disposed_) co_return;
    sending_ = false;
    error_ = outcome;
    // No error value means success. Only then are the fields cleared; after a failure the text
    // stays for another try.
    sent_ = !outcome;
    if (sent_) {
        message_.clear();
        email_.clear();
    }
    Q_EMIT changed();
}

void FeedbackDialogModel::cancel() {
    if (!sending_) Q_EMIT closeRequested();
}

void FeedbackDialogModel::done() { Q_EMIT closeRequested(); }

void FeedbackDialogModel::writeAnother() {
    sent_ = false;
    message_.clear();
    email_.clear();
    Q_EMIT changed();
}

void FeedbackDialogModel::openSupportLink() {
    platform::UrlOpener& opener = opener_ ? *opener_ : platform::UrlOpener::system();
    opener.open(QUrl(QStringLiteral("mailto:") + supportEmail_));
}

void FeedbackDialogModel::dispose() { disposed_ = true; }

} // namespace app
