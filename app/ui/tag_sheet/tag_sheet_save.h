#pragma once

#include "app/ui/tag_sheet/tag_sheet_session.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace app {

// How a tag sheet view ends: everything written, closed without saving, or moved between the
// dialog and the sheet's own window.
enum class TagSheetEnd { saved, closed, popOut, popIn };

QString toString(TagSheetEnd end);
std::optional<TagSheetEnd> tagSheetEndFromString(const QString& name);

// One save of a sheet: the cover first, then the model's grouped writes one after another; a
// refused group is written again one track at a time, so that each track succeeds or fails on its
// own. Stored rows are committed into the model as they go.
class TagSheetSave {
public:
    struct Hooks {
        std::function<bool()> shown;                       // the view still exists
        std::function<void(const QString&)> progress;      // "Writing… 3 of 5"
        std::function<void(const QSet<QString>&)> edited;  // the items every view reloads
    };
    struct Result {
        TagSheetEnd end = TagSheetEnd::closed;
        QString message; // the failure text when the sheet stays open
        bool stays() const { return !message.isEmpty(); }
    };

    static QCoro::Task<Result> run(std::shared_ptr<TagSheetSession> session, Hooks hooks);
    // Writes the cover to every album of the sheet, one write per library; none removes it.
    static QCoro::Task<void> writeArt(std::shared_ptr<TagSheetSession> session, std::optional<QByteArray> bytes);

    // "Not saved yet: <summary>." of the discard question.
    static QString discardSummary(const TagSheetSession& session);
    // What the model says once a new cover is held: how many albums take it when there are several.
    static QString newCoverMessage(const TagSheetSession& session);
    // A row's loaded title, else its id.
    static QString fallbackName(const SheetRow& row);
};

} // namespace app
