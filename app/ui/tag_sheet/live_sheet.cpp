#include "app/ui/tag_sheet/live_sheet.h"

#include <QPointer>

namespace app {

QCoro::Task<bool> LiveSheet::replaceWith(Maker maker) {
    const QPointer<LiveSheet> self = this;
    if (session_ && session_->closeGuard()) {
        const TagSheetSession::CloseGuard guard = session_->closeGuard();
        QCoro::Task<bool> asking = guard();
        const bool allowed = co_await std::move(asking);
        if (!allowed || !self) co_return false;
    }
    std::shared_ptr<TagSheetSession> made = maker();
    if (!made) co_return false;
    // The old session goes with the last view that shows it.
    session_ = std::move(made);
    emit sessionChanged();
    co_return true;
}

} // namespace app
