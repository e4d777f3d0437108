#pragma once

#include "app/crash/feedback_error.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace platform {
class UrlOpener;
}

namespace app {

class Telemetry;

// The feedback dialog's state and rules: the message and e-mail fields, one send at a time, its
// outcome, and the texts the dialog shows for each state. The QML only draws them.
class FeedbackDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool sent READ sent NOTIFY changed)
    Q_PROPERTY(QString error READ errorName NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY changed)
    Q_PROPERTY(QString problemText READ problemText NOTIFY changed)
    Q_PROPERTY(QString supportEmail READ supportEmail NOTIFY changed)

public:
    static constexpr int longestMessage = 4000;

    using SendFunction =
        std::function<QCoro::Task<std::optional<FeedbackError>>(QString message, std::optional<QString> email)>;

    explicit FeedbackDialogModel(QObject* parent = nullptr);

    // The send function, and whether this build can send at all (without a service address it
    // cannot, and the dialog says so in place of the send button's use).
    void setSendFunction(SendFunction send, bool available);
    // Sends through the program's telemetry, which must outlive the dialog.
    void sendThrough(Telemetry& telemetry);
    void setSupportEmail(const QString& address);
    // Where the support link opens a new mail; the system's opener unless set.
    void setUrlOpener(platform::UrlOpener* opener) { opener_ = opener; }

    QString message() const { return message_; }
    void setMessage(const QString& text);
    QString email() const { return email_; }
    void setEmail(const QString& text);
    bool sending() const { return sending_; }
    bool sent() const { return sent_; }
    std::optional<FeedbackError> error() const { return error_; }
    QString errorName() const { return error_ ? nameOf(*error_) : QString(); }
    bool available() const { return available_; }
    // The message, trimmed, is not empty, the build can send and no send is under way.
    bool ready() const;
    QString title() const;
    QString sendLabel() const;
    // The line under the fields before the support address, or empty when there is none.
    QString problemText() const;
    QString supportEmail() const { return supportEmail_; }

    // Sends when ready; the outcome is kept unless the dialog has gone meanwhile.
    Q_INVOKABLE void send();
    // Closes the dialog, unless a send is under way.
    Q_INVOKABLE void cancel();
    // Closes the dialog after the thanks.
    Q_INVOKABLE void done();
    // Leaves the thanks for the form again, empty.
    Q_INVOKABLE void writeAnother();
    // Opens a new mail to the support address.
    Q_INVOKABLE void openSupportLink();
    // The dialog has gone: a send under way ends unseen.
    Q_INVOKABLE void dispose();

    // The task of the send under way, for callers that wait for it.
    QCoro::Task<void> sendAndWait();

Q_SIGNALS:
    void changed();
    void closeRequested();

private:
    SendFunction send_;
    platform::UrlOpener* opener_ = nullptr;
    QString message_;
    QString email_;
    QString supportEmail_;
    bool available_ = false;
    bool sending_ = false;
    bool sent_ = false;
    bool disposed_ = false;
    std::optional<FeedbackError> error_;
};

} // namespace app
