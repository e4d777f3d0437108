#include "app/ui/settings/panels/feedback_panel.h"

namespace app {

namespace {

QCoro::Task<std::optional<FeedbackError>> refused(QString, std::optional<QString>) { co_return FeedbackError::server; }

} // namespace

FeedbackPanelModel::FeedbackPanelModel(QObject* parent) : FeedbackDialogModel(parent) {
    setSendFunction(refused, true);
}

void FeedbackPanelModel::setSender(const QVariant& sender) {
    sender_ = sender;
    const auto function = sender.value<SendFunction>();
    setSendFunction(function ? function : SendFunction(refused), true);
}

} // namespace app
