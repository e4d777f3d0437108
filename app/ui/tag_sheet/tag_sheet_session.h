#pragma once

#include "app/ui/fx/models/edit_target.h"
#include "app/ui/tag_sheet/tag_sheet_model.h"
#include "ks_core/models/library.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace ks {
class MusicBackend;
}

namespace app {

class CombinedBackend;

// One album the sheet's tracks are on, for the cover.
struct SheetAlbum {
    QString albumId;
    ks::Library library;
};

// One open tag sheet beyond its screen: the model with the tracks' values and edits, the sources
// and albums of the tracks, what names the sheet, and the cover chosen but not saved yet. It stays
// the same object while the sheet moves between a dialog and its own window, so nothing is lost by
// the move.
class TagSheetSession {
public:
    // What `open` reads of the settings.
    struct Settings {
        QSet<QString> bookLibraries;
        std::optional<QStringList> columns; // the saved column choice
    };

    static std::shared_ptr<TagSheetSession> open(CombinedBackend& library, const Settings& settings,
                                                 const QList<EditTarget>& targets, const QString& label);

    CombinedBackend& library() const { return *library_; }
    const QList<ks::MusicBackend*>& owners() const { return owners_; }
    const QString& label() const { return label_; }
    TagSheetModel& model() const { return *model_; }
    const QList<SheetAlbum>& artItems() const { return artItems_; }

    const std::optional<QByteArray>& newArt() const { return newArt_; }
    bool artRemoved() const { return artRemoved_; }
    // New bytes clear the removal mark; a removal drops new bytes.
    void setNewArt(std::optional<QByteArray> bytes);
    void setArtRemoved(bool removed);
    bool artChanged() const { return newArt_.has_value() || artRemoved_; }

    bool hasWork() const { return model_->hasChanges() || artChanged(); }
    bool canSetArt() const;
    bool canRemoveArt() const;

    // The shown view's question before the sheet may be dropped; the view sets it and clears it
    // when it goes away, if it is still its own.
    using CloseGuard = std::function<QCoro::Task<bool>()>;
    const CloseGuard& closeGuard() const { return closeGuard_; }
    void setCloseGuard(CloseGuard guard, const void* owner);
    void clearCloseGuard(const void* owner);

private:
    TagSheetSession() = default;

    CombinedBackend* library_ = nullptr;
    QList<ks::MusicBackend*> owners_;
    QString label_;
    std::unique_ptr<TagSheetModel> model_;
    QList<SheetAlbum> artItems_;
    std::optional<QByteArray> newArt_;
    bool artRemoved_ = false;
    CloseGuard closeGuard_;
    const void* guardOwner_ = nullptr;
    mutable std::optional<bool> canSetArt_;
    mutable std::optional<bool> canRemoveArt_;
};

// The texts of a track's values as the sheet loads them: every column but the file, lists joined
// with "; " for names and ", " for the others, numbers in decimal, a missing value empty.
QHash<SheetColumn, QString> loadedTexts(const EditTarget& target);

} // namespace app
