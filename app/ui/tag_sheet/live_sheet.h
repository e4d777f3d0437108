#pragma once

#include "app/ui/tag_sheet/tag_sheet_session.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>

namespace app {

// The session of a shown tag sheet, which a second opening of the sheet may swap for another
// once the shown sheet lets its work go. The session, and so every edit, selection and pending
// cover, stays the same while the sheet moves between the dialog and its window. UI thread only.
class LiveSheet : public QObject {
    Q_OBJECT

public:
    using Maker = std::function<std::shared_ptr<TagSheetSession>()>;

    explicit LiveSheet(std::shared_ptr<TagSheetSession> session, QObject* parent = nullptr)
        : QObject(parent), session_(std::move(session)) {}

    const std::shared_ptr<TagSheetSession>& session() const { return session_; }

    // Asks the shown sheet's question (none: yes); on yes, the made session replaces the shown
    // one. Whether it did.
    QCoro::Task<bool> replaceWith(Maker maker);
    void dispose() { session_.reset(); }

signals:
    void sessionChanged();

private:
    std::shared_ptr<TagSheetSession> session_;
};

} // namespace app
