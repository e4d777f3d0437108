// The presets card's trees: opening folders and kinds, making, naming and deleting favourites
// folders, and dragging presets and folders within the Favorites tree.
#include "app/state/app_settings.h"
#include "app/visualizer/milkdrop/milkdrop_presets.h"
#include "app/visualizer/panel/presets_card.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/thousands.h"

#include <algorithm>

namespace app {

namespace {

const QString treeLogArea = QStringLiteral("milkdrop presets: ");

} // namespace

// The saved state changes here and the rows do not. Nothing is redrawn by hand, because the write
// is announced by the settings or the library and the card rebuilds from that.
void MilkdropPresetsPanelState::toggleFolder(int row) {
    const PresetLine* line = lineAt(row);
    if (!line || !line->isFolder() || !presets_) return;
    // The saved state decides, not the shown one: a kind drawn open for a search still opens.
    if (line->kindPath) {
        // Kinds keep their open state in the settings under their path, while favourites folders
        // go through the library by id.
        if (AppSettings* settings = presets_->settings())
            ks::runDetached(settings->setMilkdropKindOpen(*line->kindPath, !line->folder.open), treeLogArea);
        return;
    }
    // A folder whose name is being edited stays as it is, so a click in its row does not open or
    // close it under the editor. With no editor open, `editing_` is empty and equals no id.
    if (editing_ == line->folder.id) return;
    ks::runDetached(presets_->setFolderOpen(line->folder.id, !line->folder.open), treeLogArea);
}

// Returns the new folder's id, or an empty string when there is no library or no settings to keep
// it in.
QString MilkdropPresetsPanelState::newFolder(const std::optional<QString>& parent, const QList<MilkdropPreset>& holding) {
    if (!presets_ || !presets_->settings()) return {};
    const QString id = presets_->newFolder(holding, parent);
    // Set before the rebuild, so that the new row already appears with its name editor.
    // `folderMade` comes last because its listener may call `folderScroll`, which searches the
    // rows as they then stand.
    editing_ = id;
    selection_.clear();
    rebuild();
    Q_EMIT folderMade(id);
    return id;
}

void MilkdropPresetsPanelState::named(const QString& folderId, const std::optional<QString>& name) {
    // An answer from an editor whose turn has ended is left alone.
    if (editing_ != folderId) return;
    // Cleared before the rename is sent, so a second answer for the same folder fails the check
    // above and cannot rename twice. A cancelled edit brings no name and leaves the folder with
    // the one it had.
    editing_.reset();
    rebuild();
    if (name && presets_) ks::runDetached(presets_->renameFolder(folderId, *name), treeLogArea);
}

// Works on the rows now shown, stripped of their marks, and counts in the free space above the
// first line. An invalid QVariant reaches QML as undefined, which is how "stay" differs from a
// scroll to 0.
QVariant MilkdropPresetsPanelState::folderScroll(const QString& folderId, double offset, double visibleHeight,
                                                 double maxOffset) const {
    QList<PresetLine> lines;
    lines.reserve(rows_->rows().size());
    for (const PresetRows::Row& row : rows_->rows()) lines.append(row.line);
    const std::optional<double> to = scrollToShowFolder(lines, folderId, offset, visibleHeight, maxOffset, treeTop);
    return to ? QVariant(*to) : QVariant();
}

// Row -1 offers just "New folder" at the top level. A folder row offers a new folder inside it,
// then rename and delete. A preset's row gives an empty list.
QList<FxMenuEntry> MilkdropPresetsPanelState::favoritesMenuEntries(int row) {
    if (!presets_ || shown_ != PresetsShown::favorites) return {};
    std::optional<QString> folder;
    if (row >= 0) {
        const PresetLine* line = lineAt(row);
        if (!line || !line->isFolder() || line->kindPath) return {};
        // A folder being named opens no menu.
        if (editing_ == line->folder.id) return {};
        folder = line->folder.id;
    }
    // The entries can outlive the card, so their actions hold a guarded pointer and do nothing
    // once it is gone.
    QPointer<MilkdropPresetsPanelState> card = this;
    QList<FxMenuEntry> entries;
    FxMenuEntry make;
    make.label = QStringLiteral("New folder");
    make.icon = QStringLiteral("folderPlus");
    make.onTap = [card, folder] {
        if (card) card->newFolder(folder);
    };
    entries.append(make);
    if (!folder) return entries;
    FxMenuEntry rename;
    rename.label = QStringLiteral("Rename");
    rename.icon = QStringLiteral("pencil");
    rename.onTap = [card, id = *folder] {
        if (!card) return;
        // Choosing Rename stores nothing yet: it turns the row into an editor, whose answer
        // arrives through `named`.
        card->editing_ = id;
        card->rebuild();
    };
    entries.append(rename);
    entries.append(FxMenuEntry::dividerLine());
    FxMenuEntry remove;
    remove.label = QStringLiteral("Delete folder");
    remove.icon = QStringLiteral("trash");
    // Deleting needs the library alone, so it still works if the card has been closed in the
    // meantime.
    QPointer<MilkdropPresets> library = presets_;
    // At once and without asking: what it holds moves up one level, nothing is lost.
    remove.onTap = [library, id = *folder] {
        if (library) ks::runDetached(library->deleteFolder(id), treeLogArea);
    };
    entries.append(remove);
    return entries;
}

// Drag and drop.

std::optional<QString> MilkdropPresetsPanelState::folderTarget(const QString& target) {
    // QML passes the top level as "", while the folder calls expect no value for it.
    return target.isEmpty() ? std::nullopt : std::optional<QString>(target);
}

bool MilkdropPresetsPanelState::startDrag(int row) {
    const PresetLine* line = lineAt(row);
    // A drag already under way refuses a second one until `dragEnded` has cleared `drag_`.
    if (!line || !favoritesTree() || drag_) return false;
    if (line->isFolder()) {
        if (line->kindPath || editing_ == line->folder.id) return false;
        drag_ = Drag{{}, line->folder.id};
    } else {
        // The presets are fixed at the start of the drag, so later changes of the selection do not
        // alter what is dropped. `dragged_` holds their relative paths for quick lookup and stays
        // empty when a folder is dragged.
        drag_ = Drag{targets(line->preset), std::nullopt};
        for (const MilkdropPreset& preset : drag_->presets) dragged_.insert(preset.relative);
    }
    rebuild();
    return true;
}

QString MilkdropPresetsPanelState::targetOf(int row) const {
    const PresetLine* line = lineAt(row);
    if (!line) return {};
    // Over a preset the target is the folder that holds it, so a drop between a folder's presets
    // lands in that folder. A preset outside the folders gives "", the top level.
    return line->isFolder() ? line->folder.id : line->folderId.value_or(QString());
}

bool MilkdropPresetsPanelState::canDrop(const QString& target) const {
    if (!drag_ || !presets_ || !presets_->settings()) return false;
    const PresetFolders& folders = presets_->settings()->milkdropFolders();
    const std::optional<QString> into = folderTarget(target);
    if (drag_->folder) return folders.canMoveFolder(*drag_->folder, into);
    // One movable preset is enough: if one of three can move, the target is accepted and `drop`
    // hands over all three.
    return std::any_of(drag_->presets.cbegin(), drag_->presets.cend(),
                       [&](const MilkdropPreset& preset) { return folders.canMovePreset(preset.relative, into); });
}

void MilkdropPresetsPanelState::dragOver(const QString& target) {
    if (!drag_) return;
    // No value means that nothing is lit, whereas "" means that the top level is lit, so the two
    // must not be merged.
    const std::optional<QString> lit = canDrop(target) ? std::optional<QString>(target) : std::nullopt;
    if (lit != highlight_) {
        highlight_ = lit;
        rebuild();
    }
    const std::optional<QString> into = folderTarget(target);
    // Repeated reports over the same target end here and leave the timer running. Restarting it on
    // each pointer move would keep a folder from opening while the pointer moves within it.
    if (hovered_ && *hovered_ == into) return;
    openTimer_.stop();
    hovered_ = into;
    // A closed folder opens after a while under the pointer, whether or not it takes the drop.
    if (!into || drag_->folder == into || !presets_ || !presets_->settings()) return;
    const auto& folders = presets_->settings()->milkdropFolders().folders();
    const auto found = folders.find(*into);
    if (found == folders.end() || found->second.open) return;
    // The timer carries no argument, so the folder's id waits here for the timeout.
    toOpen_ = *into;
    openTimer_.start();
}

void MilkdropPresetsPanelState::dragLeft() {
    openTimer_.stop();
    // Forgetting the target lets the opening delay start anew when the pointer comes back to the
    // same folder.
    hovered_.reset();
    if (!highlight_) return;
    highlight_.reset();
    rebuild();
}

void MilkdropPresetsPanelState::drop(const QString& target) {
    dragLeft();
    // Checked again at the moment of the drop, as the folders may have changed since the last
    // `dragOver`. `drag_` stays set here; `dragEnded` clears it, whether or not anything was
    // dropped.
    if (!drag_ || !presets_ || !canDrop(target)) return;
    const std::optional<QString> into = folderTarget(target);
    if (drag_->folder)
        ks::runDetached(presets_->moveFolder(*drag_->folder, into), treeLogArea);
    else
        ks::runDetached(presets_->moveToFolder(drag_->presets, into), treeLogArea);
}

void MilkdropPresetsPanelState::dragEnded() {
    if (!drag_ && dragged_.isEmpty()) return;
    drag_.reset();
    dragged_.clear();
    rebuild();
}

QString MilkdropPresetsPanelState::dragText() const {
    if (!drag_) return {};
    if (drag_->folder) {
        if (!presets_ || !presets_->settings()) return {};
        const auto& folders = presets_->settings()->milkdropFolders().folders();
        // Looked up by id each time, so a folder that has gone during the drag gives an empty
        // text.
        const auto found = folders.find(*drag_->folder);
        return found == folders.end() ? QString() : found->second.name;
    }
    if (drag_->presets.size() == 1) return drag_->presets.first().name();
    return ks::thousands(drag_->presets.size()) + QStringLiteral(" presets");
}

double MilkdropPresetsPanelState::edgeScrollStep(double y, double visibleHeight) {
    // The drag's rectangle is 8 high around the pointer; what reaches past an edge scrolls, about
    // its overlap every 20 ms.
    constexpr double half = 4, perStep = 0.8;
    // With a visible height of 300, y = 302 reaches 6 past the bottom and gives 4.8; y = -6
    // reaches 10 past the top and gives -8. An overlap of 0.5 would give 0.4 and is raised to 1,
    // so the list keeps moving.
    const double above = half - y, below = y + half - visibleHeight;
    if (above > 0) return -std::max(1.0, above * perStep);
    if (below > 0) return std::max(1.0, below * perStep);
    return 0;
}

} // namespace app
