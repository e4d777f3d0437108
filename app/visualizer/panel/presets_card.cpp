/*
 * Turns the preset library, its settings, the chosen tab and the search text into rows of a list
 * model, and turns clicks and menu choices back into library and settings changes. rebuild() is
 * where these meet: it derives the lines, trims the selection, marks the rows and updates the
 * model. Changes to favourites, hidden presets and grouping are started as detached tasks, and the
 * change signals of the library and its settings bring the result back through rebuild(). Row
 * numbers and line pointers therefore hold only until the next rebuild.
 */
#include "app/visualizer/panel/presets_card.h"

#include "app/state/app_settings.h"
#include "app/ui/fx/menus/fx_menu_script.h"
#include "app/visualizer/panel/favorite_lines.h"
#include "app/visualizer/milkdrop/milkdrop_presets.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/thousands.h"
#include "platform/url_opener.h"

#include <QJSEngine>
#include <QUrl>
#include <QtQml/qqml.h>

#include <algorithm>

namespace app {

QString toString(PresetsShown shown) {
    switch (shown) {
    case PresetsShown::all: return QStringLiteral("all");
    case PresetsShown::favorites: return QStringLiteral("favorites");
    case PresetsShown::hidden: return QStringLiteral("hidden");
    }
    return QStringLiteral("all");
}

// The match is exact and case-sensitive, and the names come from toString(), so reading and
// writing a tab cannot drift apart. An unknown name gives none and leaves the fallback to the
// caller.
std::optional<PresetsShown> presetsShownFrom(const QString& name) {
    for (PresetsShown shown : {PresetsShown::all, PresetsShown::favorites, PresetsShown::hidden})
        if (toString(shown) == name) return shown;
    return std::nullopt;
}

QVariant PresetRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& row = rows_.at(index.row());
    const PresetLine& line = row.line;
    switch (role) {
    case nameRole: return line.isFolder() ? line.folder.name : line.preset.name();
    case groupRole: return line.isFolder() ? QString() : line.preset.group();
    case relativeRole: return line.isFolder() ? QString() : line.preset.relative;
    case currentRole: return row.current;
    case selectedRole: return row.selected;
    case favoriteRole: return row.favorite;
    case hiddenRole: return row.hidden;
    case isFolderRole: return line.isFolder();
    case lineIdRole: return line.id();
    case depthRole: return line.depth;
    case compactRole: return line.compact;
    // A count of zero gives an empty text rather than "0".
    case countTextRole: return line.isFolder() && line.count > 0 ? ks::thousands(line.count) : QString();
    case expandedRole: return line.expanded;
    case emptyRole: return line.empty;
    case isKindRole: return line.kindPath.has_value();
    case editingRole: return row.editing;
    case dropTargetRole: return row.dropTarget;
    case draggingRole: return row.dragging;
    // For a folder this is its own id, for a preset the id of the folder holding it, and empty for
    // a loose preset.
    case folderIdRole: return line.isFolder() ? line.folder.id : line.folderId.value_or(QString());
    default: return {};
    }
}

QHash<int, QByteArray> PresetRows::roleNames() const {
    return {{nameRole, "name"},         {groupRole, "group"},           {relativeRole, "relative"},
            {currentRole, "current"},   {selectedRole, "selected"},     {favoriteRole, "favorite"},
            {hiddenRole, "hidden"},     {isFolderRole, "isFolder"},     {lineIdRole, "lineId"},
            {depthRole, "depth"},       {compactRole, "compact"},       {countTextRole, "countText"},
            {expandedRole, "expanded"}, {emptyRole, "empty"},           {isKindRole, "isKind"},
            {editingRole, "editing"},   {dropTargetRole, "dropTarget"}, {draggingRole, "dragging"},
            {folderIdRole, "folderId"}};
}

// Within one view, only the differing middle is removed and inserted, so that a view can keep its
// delegates and position for the rest. Going from A B C D to A X D gives head 1 and tail 1: rows 1
// to 2 go and one row comes at 1. A different view resets the whole model.
void PresetRows::set(QList<Row> rows, bool sameView) {
    if (!sameView) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    const auto sameLine = [](const Row& a, const Row& b) { return a.line.id() == b.line.id(); };
    const qsizetype shorter = std::min(rows.size(), rows_.size());
    qsizetype head = 0;
    while (head < shorter && sameLine(rows.at(head), rows_.at(head))) ++head;
    // The tail may not reach into the head. From A A to A the head takes the one shared row, the
    // tail stays 0, and one old row goes; without the bound the same row would count twice.
    qsizetype tail = 0;
    while (tail < shorter - head && sameLine(rows.at(rows.size() - 1 - tail), rows_.at(rows_.size() - 1 - tail))) ++tail;
    // The changed middle: the old lines there go, the new ones come.
    const qsizetype gone = rows_.size() - head - tail, come = rows.size() - head - tail;
    if (gone > 0) {
        // The model's ranges include their last row, hence the - 1, and an empty range would be
        // invalid, hence the test for gone > 0. The insertion below follows the same rule.
        beginRemoveRows({}, int(head), int(head + gone - 1));
        rows_.remove(head, gone);
        endRemoveRows();
    }
    if (come > 0) {
        beginInsertRows({}, int(head), int(head + come - 1));
        for (qsizetype i = 0; i < come; ++i) rows_.insert(head + i, rows.at(head + i));
        endInsertRows();
    }
    // Both lists now have the same length and the same line ids in the same order, so they can be
    // compared by position. What still differs is a row's content, such as its selected flag or
    // count.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i) == rows_.at(i)) continue;
        rows_[i] = rows.at(i);
        Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
}

MilkdropPresetsPanelState::MilkdropPresetsPanelState(QObject* parent)
    : QObject(parent), rows_(new PresetRows(this)), opener_(&platform::UrlOpener::system()) {
    openTimer_.setSingleShot(true);
    openTimer_.setInterval(openDelayMs);
    connect(&openTimer_, &QTimer::timeout, this, [this] {
        // toOpen_ is read when the timer fires, not when it starts, and the library may have been
        // taken away in between.
        if (presets_) ks::runDetached(presets_->setFolderOpen(toOpen_, true), QStringLiteral("milkdrop presets: "));
    });
}

MilkdropPresetsPanelState::~MilkdropPresetsPanelState() = default;

QObject* MilkdropPresetsPanelState::presets() const { return presets_; }

// Moves the connections from the old library to the new one. An object of another type casts to
// null and so clears the library; setting the same one again does nothing, which also avoids a
// second load.
void MilkdropPresetsPanelState::setPresets(QObject* presets) {
    auto* given = qobject_cast<MilkdropPresets*>(presets);
    if (given == presets_) return;
    if (presets_) {
        disconnect(presets_, nullptr, this, nullptr);
        // The settings are a separate sender: left connected, the old library's settings would go
        // on rebuilding this panel.
        if (presets_->settings()) disconnect(presets_->settings(), nullptr, this, nullptr);
    }
    presets_ = given;
    if (presets_) {
        connect(presets_, &MilkdropPresets::changed, this, &MilkdropPresetsPanelState::rebuild);
        if (AppSettings* settings = presets_->settings())
            connect(settings, &AppSettings::changed, this, &MilkdropPresetsPanelState::rebuild);
        // The saved tab is read for the first library only, so that a later library does not undo
        // the tab chosen meanwhile.
        if (!shownRead_) {
            // A saved tab that names none opens All.
            const AppSettings* settings = presets_->settings();
            shown_ = settings ? presetsShownFrom(settings->milkdropPresetsTab()).value_or(PresetsShown::all) : PresetsShown::all;
            shownRead_ = true;
        }
        ks::runDetached(presets_->load(), QStringLiteral("milkdrop presets: "));
    }
    // Runs without waiting for the load. Until the library is ready the list is simply empty, and
    // its changed signal fills it later.
    rebuild();
}

void MilkdropPresetsPanelState::setImporting(bool on) {
    if (on == importing_) return;
    importing_ = on;
    rebuild();
}

void MilkdropPresetsPanelState::setSearch(const QString& text) {
    if (text == search_) return;
    // Kept as typed; the places that use it trim it, and lower-case it for matching. A search of
    // blanks thus counts as none.
    search_ = text;
    rebuild();
}

bool MilkdropPresetsPanelState::byKind() const {
    return shown_ == PresetsShown::all && presets_ && presets_->settings() && presets_->settings()->milkdropAllByKind();
}

bool MilkdropPresetsPanelState::ready() const { return presets_ && presets_->ready(); }
bool MilkdropPresetsPanelState::libraryEmpty() const { return ready() && presets_->all().isEmpty(); }

QString MilkdropPresetsPanelState::title() const {
    return importing_ ? QStringLiteral("Add presets") : QStringLiteral("Presets");
}

QString MilkdropPresetsPanelState::countText() const {
    if (importing_ || !ready()) return {};
    // The size of the whole library, whatever the tab or the search leaves in view.
    return ks::thousands(presets_->all().size());
}

QString MilkdropPresetsPanelState::nothingLine() const {
    const QString query = search_.trimmed();
    if (query.isEmpty()) return {};
    return QStringLiteral("Nothing matches “") + query + QStringLiteral("”");
}

// Empty during a search, exactly when nothingLine() has text, so the two messages never show
// together. emptyLine() follows the same rule.
QString MilkdropPresetsPanelState::emptyTitle() const {
    if (!search_.trimmed().isEmpty()) return {};
    switch (shown_) {
    case PresetsShown::hidden: return QStringLiteral("Nothing hidden");
    case PresetsShown::favorites: return QStringLiteral("No favorites yet");
    case PresetsShown::all: return {};
    }
    return {};
}

QString MilkdropPresetsPanelState::emptyLine() const {
    if (!search_.trimmed().isEmpty()) return {};
    switch (shown_) {
    case PresetsShown::hidden: return QStringLiteral("A hidden preset is left out of the rotation, and kept here.");
    case PresetsShown::favorites: return QStringLiteral("Star a preset to find it here.");
    case PresetsShown::all: return {};
    }
    return {};
}

QList<MilkdropPreset> MilkdropPresetsPanelState::list() const {
    QList<MilkdropPreset> kept;
    if (!presets_) return kept;
    const QString query = search_.trimmed().toLower();
    QSet<QString> marked;
    // Without settings the set stays empty, so the favourites and hidden tabs list nothing, while
    // All still lists everything.
    if (shown_ != PresetsShown::all && presets_->settings()) {
        const QStringList names = shown_ == PresetsShown::favorites ? presets_->settings()->milkdropFavorites()
                                                                    : presets_->settings()->milkdropHidden();
        marked = QSet<QString>(names.cbegin(), names.cend());
    }
    for (const MilkdropPreset& preset : presets_->all()) {
        if (!query.isEmpty() && !preset.name().toLower().contains(query) && !preset.group().toLower().contains(query))
            continue;
        if (shown_ != PresetsShown::all && !marked.contains(preset.relative)) continue;
        kept.append(preset);
    }
    return kept;
}

const PresetKinds& MilkdropPresetsPanelState::kindsNow() {
    static const QList<MilkdropPreset> none;
    const QList<MilkdropPreset>& all = presets_ ? presets_->all() : none;
    // Rebuilt only when the library's list is another one; a keystroke in the search reuses the
    // tree and its counts. emplace() destroys the old tree, so a reference returned earlier must
    // not be kept across calls.
    if (!kinds_ || !kinds_->builtFrom(all)) kinds_.emplace(all);
    return *kinds_;
}

QList<PresetLine> MilkdropPresetsPanelState::kindLines() {
    const QStringList open = presets_ && presets_->settings() ? presets_->settings()->milkdropOpenKinds() : QStringList();
    return kindsNow().lines(search_.trimmed().toLower(), QSet<QString>(open.cbegin(), open.cend()));
}

QList<PresetLine> MilkdropPresetsPanelState::favoriteLines() const {
    if (!presets_ || !presets_->settings()) return {};
    const QStringList favorites = presets_->settings()->milkdropFavorites();
    return app::favoriteLines(presets_->all(), QSet<QString>(favorites.cbegin(), favorites.cend()),
                              presets_->settings()->milkdropFolders(), search_.trimmed().toLower(), editing_);
}

// The order matters: the lines come first, then the visible presets, then the selection cut down
// to them, and only then the rows that show the selection. Signals go out last, when the members
// agree with each other.
void MilkdropPresetsPanelState::rebuild() {
    QList<PresetLine> lines;
    if (ready()) {
        if (shown_ == PresetsShown::favorites) {
            lines = favoriteLines();
        } else if (byKind()) {
            lines = kindLines();
        } else {
            const QList<MilkdropPreset> flat = list();
            lines.reserve(flat.size());
            for (const MilkdropPreset& preset : flat) lines.append(PresetLine::presetAt(preset, 0, std::nullopt, false));
        }
    }
    // Holds the presets in the order drawn, without the folder lines between them. tap() takes its
    // ranges from it and targets() its order, and presets inside a closed folder are absent.
    visible_.clear();
    QSet<QString> shownNames;
    for (const PresetLine& line : lines) {
        if (line.isFolder()) continue;
        visible_.append(line.preset);
        shownNames.insert(line.preset.relative);
    }
    // What the view no longer shows leaves the selection.
    selection_.intersect(shownNames);
    QSet<QString> favorites, hidden;
    if (presets_ && presets_->settings()) {
        const QStringList f = presets_->settings()->milkdropFavorites(), h = presets_->settings()->milkdropHidden();
        favorites = QSet<QString>(f.cbegin(), f.cend());
        hidden = QSet<QString>(h.cbegin(), h.cend());
    }
    const std::optional<MilkdropPreset> current = presets_ ? presets_->current() : std::nullopt;
    QList<PresetRows::Row> rows;
    rows.reserve(lines.size());
    for (const PresetLine& line : lines) {
        PresetRows::Row row{line};
        if (line.isFolder()) {
            // Editing, dropping and dragging concern favourites folders only; a line with a
            // kindPath is never marked for them.
            const bool ownFolder = !line.kindPath.has_value();
            row.editing = ownFolder && editing_ == line.folder.id;
            row.dropTarget = ownFolder && highlight_ && !highlight_->isEmpty() && *highlight_ == line.folder.id;
            row.dragging = ownFolder && drag_ && drag_->folder == line.folder.id;
        } else {
            const QString& name = line.preset.relative;
            row.current = current && current->relative == name;
            row.selected = selection_.contains(name);
            row.favorite = favorites.contains(name);
            row.hidden = hidden.contains(name);
            row.dragging = dragged_.contains(name);
        }
        rows.append(std::move(row));
    }
    // A new list opens scrolled so that the current preset shows three rows below the top.
    if (scrollPending_ && !importing_ && !lines.isEmpty()) {
        scrollPending_ = false;
        const std::optional<double> y = current ? offsetOfPreset(lines, current->relative) : std::nullopt;
        // A preset less than three rows from the top would give a negative offset, so it is held
        // at 0. The value is set before scrollReset(), so that a listener reads the new one.
        startScroll_ = y ? std::max(0.0, *y - 3 * rowHeight) : 0;
        rows_->set(std::move(rows), false);
        lastView_ = view();
        Q_EMIT scrollReset();
    } else {
        // Compared before lastView_ is overwritten; the other way round each update would pass for
        // the same view and none would reset the model.
        const bool sameView = view() == lastView_;
        lastView_ = view();
        rows_->set(std::move(rows), sameView);
    }
    Q_EMIT changed();
}

// Only raises a flag: the scroll itself is worked out by the next rebuild, from the lines it
// produces.
void MilkdropPresetsPanelState::resetScroll() { scrollPending_ = true; }

void MilkdropPresetsPanelState::show(const QString& tab) {
    const std::optional<PresetsShown> chosen = presetsShownFrom(tab);
    if (!chosen || *chosen == shown_) return;
    shown_ = *chosen;
    // The selection and its anchor belong to the lines of the tab being left, so neither is
    // carried over.
    selection_.clear();
    anchor_.reset();
    resetScroll();
    if (presets_ && presets_->settings())
        ks::runDetached(presets_->settings()->setMilkdropPresetsTab(tab), QStringLiteral("milkdrop presets tab: "));
    rebuild();
}

void MilkdropPresetsPanelState::groupByKind(bool on) {
    if (!presets_ || !presets_->settings()) return;
    // Raised before the setting is stored, so that the rebuild which the change sets off finds it.
    resetScroll();
    // The store notifies when the value changes, which rebuilds grouped or flat.
    ks::runDetached(presets_->settings()->setMilkdropAllByKind(on), QStringLiteral("milkdrop presets grouping: "));
}

// Gives null for a row outside the list, -1 included. The pointer leads into the model's rows, so
// copy what is needed before anything that may rebuild.
const PresetLine* MilkdropPresetsPanelState::lineAt(int row) const {
    const auto& all = rows_->rows();
    return row >= 0 && row < all.size() ? &all.at(row).line : nullptr;
}

const MilkdropPreset* MilkdropPresetsPanelState::presetAt(int row) const {
    const PresetLine* line = lineAt(row);
    return line && !line->isFolder() ? &line->preset : nullptr;
}

// A plain click shows the preset and drops the selection, Ctrl toggles one preset, and Shift
// selects a range from the anchor. Ctrl with Shift adds the range to what is selected. Folder rows
// are ignored.
void MilkdropPresetsPanelState::tap(int row, int modifiers) {
    const MilkdropPreset* found = presetAt(row);
    if (!found || !presets_) return;
    const MilkdropPreset clicked = *found; // the rows change under it
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    const auto indexOf = [this](const std::optional<MilkdropPreset>& preset) -> qsizetype {
        if (!preset) return -1;
        for (qsizetype i = 0; i < visible_.size(); ++i)
            if (visible_.at(i).relative == preset->relative) return i;
        return -1;
    };
    if (shift) {
        const qsizetype a = indexOf(anchor_), b = indexOf(clicked);
        if (!ctrl) selection_.clear();
        if (a >= 0) {
            // With the anchor at 5, a click at 2 selects 2 to 5. The anchor stays, so a following
            // Shift click at 8 selects 5 to 8. If the anchor is no longer visible, the clicked
            // preset is selected alone and becomes the anchor.
            for (qsizetype i = std::min(a, b); i <= std::max(a, b); ++i) selection_.insert(visible_.at(i).relative);
        } else {
            selection_.insert(clicked.relative);
            anchor_ = clicked;
        }
    } else if (ctrl) {
        // A plain click on A (which shows A) and then a Ctrl click on B selects both.
        const std::optional<MilkdropPreset> current = presets_->current();
        // The anchor must differ from the clicked preset: otherwise it would be inserted here and
        // removed again by the toggle below, leaving nothing selected. It must also still be
        // current and visible.
        if (selection_.isEmpty() && anchor_ && anchor_->relative != clicked.relative && current &&
            current->relative == anchor_->relative && indexOf(anchor_) >= 0)
            selection_.insert(anchor_->relative);
        // remove() tells whether the preset was there, which makes this a toggle with a single
        // test.
        if (!selection_.remove(clicked.relative)) selection_.insert(clicked.relative);
        anchor_ = clicked;
    } else {
        selection_.clear();
        anchor_ = clicked;
        presets_->select(clicked); // notifies, which rebuilds
        return;
    }
    rebuild();
}

void MilkdropPresetsPanelState::letGo() {
    if (selection_.isEmpty()) return;
    selection_.clear();
    rebuild();
}

// An action on a selected row covers the whole selection, in the order drawn; on another row it
// covers that row alone. With A and C selected, C gives A and C, while B gives just B. The result
// always holds the given preset as long as that is visible.
QList<MilkdropPreset> MilkdropPresetsPanelState::targets(const MilkdropPreset& preset) const {
    if (!selection_.contains(preset.relative)) return {preset};
    QList<MilkdropPreset> chosen;
    for (const MilkdropPreset& each : visible_)
        if (selection_.contains(each.relative)) chosen.append(each);
    return chosen;
}

// Nothing is redrawn here: the star follows once the library or its settings report the change.
// setHidden() works the same way.
void MilkdropPresetsPanelState::setFavorite(int row, bool on) {
    const MilkdropPreset* preset = presetAt(row);
    if (preset && presets_)
        ks::runDetached(presets_->setFavorites(targets(*preset), on), QStringLiteral("milkdrop favorites: "));
}

void MilkdropPresetsPanelState::setHidden(int row, bool on) {
    const MilkdropPreset* preset = presetAt(row);
    if (preset && presets_)
        ks::runDetached(presets_->setHiddenAll(targets(*preset), on), QStringLiteral("milkdrop hidden: "));
}

QList<FxMenuEntry> MilkdropPresetsPanelState::menuEntries(int row) {
    const MilkdropPreset* found = presetAt(row);
    if (!found || !presets_) return {};
    // Copied because the rebuild below replaces the rows that `found` points into.
    const MilkdropPreset preset = *found;
    // A menu opened outside the selection acts on its row alone.
    if (!selection_.isEmpty() && !selection_.contains(preset.relative)) {
        selection_.clear();
        rebuild();
    }
    const QList<MilkdropPreset> chosen = targets(preset);
    // A mixed choice counts as not favourite: with two of three starred the entry reads "Add to
    // favorites" and stars all three. Hiding is decided alike.
    const bool allFavorite = std::all_of(chosen.cbegin(), chosen.cend(), [this](const auto& p) { return presets_->isFavorite(p); });
    const bool allHidden = std::all_of(chosen.cbegin(), chosen.cend(), [this](const auto& p) { return presets_->isHidden(p); });
    // The entries may be tapped after the library is gone, so they hold a guarded pointer and test
    // it. They hold `chosen` by value, so a later change of selection does not alter what they act
    // on.
    QPointer<MilkdropPresets> library = presets_;
    QList<FxMenuEntry> entries;
    if (chosen.size() > 1) entries.append(FxMenuEntry::heading(ks::thousands(chosen.size()) + QStringLiteral(" presets")));
    if (shown_ == PresetsShown::favorites) {
        FxMenuEntry intoNew;
        intoNew.label = QStringLiteral("Add to new folder");
        intoNew.icon = QStringLiteral("folderPlus");
        QPointer<MilkdropPresetsPanelState> card = this;
        // Clearing the selection changes no lines, so the row still names the same preset, and the
        // new folder is made within the folder holding it, if there is one.
        const std::optional<QString> in = lineAt(row)->folderId;
        intoNew.onTap = [card, in, chosen] {
            if (card) card->newFolder(in, chosen);
        };
        entries.append(intoNew);
        entries.append(FxMenuEntry::dividerLine());
    }
    FxMenuEntry favorite;
    favorite.label = allFavorite ? QStringLiteral("Remove from favorites") : QStringLiteral("Add to favorites");
    favorite.icon = allFavorite ? QStringLiteral("starFilled") : QStringLiteral("star");
    favorite.onTap = [library, chosen, allFavorite] {
        if (library) ks::runDetached(library->setFavorites(chosen, !allFavorite), QStringLiteral("milkdrop favorites: "));
    };
    entries.append(favorite);
    FxMenuEntry hide;
    hide.label = allHidden ? QStringLiteral("Show in the rotation") : QStringLiteral("Hide from the rotation");
    hide.icon = allHidden ? QStringLiteral("eye") : QStringLiteral("eyeOff");
    hide.onTap = [library, chosen, allHidden] {
        if (library) ks::runDetached(library->setHiddenAll(chosen, !allHidden), QStringLiteral("milkdrop hidden: "));
    };
    entries.append(hide);
    return entries;
}

QJSValue MilkdropPresetsPanelState::menu(int row) {
    QJSEngine* engine = qjsEngine(this);
    // An object that belongs to no QML engine has nothing to build script values with, so the
    // result is undefined.
    if (!engine) return {};
    return FxMenuScript::toScript(*engine, menuEntries(row));
}

QJSValue MilkdropPresetsPanelState::favoritesMenu(int row) {
    QJSEngine* engine = qjsEngine(this);
    if (!engine) return {};
    return FxMenuScript::toScript(*engine, favoritesMenuEntries(row));
}

// Gives up the selection first: with presets selected it clears them and returns false, and a
// second call, finding none, returns true.
bool MilkdropPresetsPanelState::escape() {
    if (selection_.isEmpty()) return true;
    selection_.clear();
    rebuild();
    return false;
}

void MilkdropPresetsPanelState::reveal() {
    const std::optional<QString> folder = presets_ ? presets_->folder() : std::nullopt;
    // The folder's own address, handed to the desktop: no shell and no command line.
    if (folder && opener_) opener_->open(QUrl::fromLocalFile(*folder));
}

} // namespace app
