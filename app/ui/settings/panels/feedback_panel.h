#pragma once

#include "app/ui/feedback_dialog/feedback_dialog_model.h"

#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace app {

// The form of "feedback.form": the feedback dialog's rules, sending through the operation its
// row gives it (a FeedbackDialogModel::SendFunction held in a QVariant). Without one, a send
// answers that the service cannot take it.
class FeedbackPanelModel : public FeedbackDialogModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant sender READ sender WRITE setSender NOTIFY changed)

public:
    explicit FeedbackPanelModel(QObject* parent = nullptr);

    QVariant sender() const { return sender_; }
    void setSender(const QVariant& sender);

private:
    QVariant sender_;
};

} // namespace app
