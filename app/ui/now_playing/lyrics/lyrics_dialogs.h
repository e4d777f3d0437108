#pragma once

#include "app/ui/library/common/library_dialogs.h"
#include "app/ui/library/common/quick_library_dialogs.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <functional>
#include <optional>

namespace app {

class PasteLyricsModel;

// The dialogs of adding and pasting lyrics, in the window of a view (the anchor): the open-file
// dialog for one lyrics file, "No lyrics added", the yes-or-no questions and the paste dialog.
class LyricsDialogs : public QObject {
    Q_OBJECT

public:
    explicit LyricsDialogs(QQuickItem* anchor, QObject* parent = nullptr);

    // Whether the view is still in a window, where its dialogs can show.
    bool shown() const { return anchor_ && anchor_->window(); }

    // The path of the picked file, or none when the user cancelled. Tests pick their own.
    std::function<QCoro::Task<std::optional<QString>>()> pickFile;

    // "No lyrics added" with the reason and one "OK".
    QCoro::Task<void> refuse(QString reason);
    // True for the primary answer; closing the dialog otherwise is no.
    QCoro::Task<bool> confirm(Confirmation confirmation);
    // The paste dialog over the model; true when it saved.
    QCoro::Task<bool> paste(PasteLyricsModel* model);

private:
    QCoro::Task<std::optional<QString>> pickInWindow();

    QPointer<QQuickItem> anchor_;
    QuickLibraryDialogs dialogs_;
};

} // namespace app
