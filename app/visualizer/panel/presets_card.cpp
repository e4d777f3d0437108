#include "app/visualizer/panel/presets_card.h"

#include "app/state/app_settings.h"
#include "app/ui/fx/menus/fx_menu_script.h"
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

std::optional<PresetsShown> presetsShownFrom(const QString& name) {
    for (PresetsShown shown : {PresetsShown::all, PresetsShown::favorites, PresetsShown::hidden})
        if (toString(shown) == name) return shown;
    return std::nullopt;
}

QVariant PresetRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& row = rows_.at(index.row());
    switch (role) {
    case nameRole: return row.preset.name();
    case groupRole: return row.preset.group();
    case relativeRole: return row.preset.relative;
    case currentRole: return row.current;
    case selectedRole: return row.selected;
    case favoriteRole: return row.favorite;
    case hiddenRole: return row.hidden;
    default: return {};
    }
}

QHash<int, QByteArray> PresetRows::roleNames() const {
    return {{nameRole, "name"},         {groupRole, "group"},       {relativeRole, "relative"}, {currentRole, "current"},
            {selectedRole, "selected"}, {favoriteRole, "favorite"}, {hiddenRole, "hidden"}};
}

void PresetRows::set(QList<Row> rows) {
    const bool samePresets = rows.size() == rows_.size() &&
                             std::equal(rows.cbegin(), rows.cend(), rows_.cbegin(),
                                        [](const Row& a, const Row& b) { return a.preset.relative == b.preset.relative; });
    if (!samePresets) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i) == rows_.at(i)) continue;
        rows_[i] = rows.at(i);
        Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
}

MilkdropPresetsPanelState::MilkdropPresetsPanelState(QObject* parent)
    : QObject(parent), rows_(new PresetRows(this)), opener_(&platform::UrlOpener::system()) {}

MilkdropPresetsPanelState::~MilkdropPresetsPanelState() = default;

QObject* MilkdropPresetsPanelState::presets() const { return presets_; }

void MilkdropPresetsPanelState::setPresets(QObject* presets) {
    auto* given = qobject_cast<MilkdropPresets*>(presets);
    if (given == presets_) return;
    if (presets_) {
        disconnect(presets_, nullptr, this, nullptr);
        if (presets_->settings()) disconnect(presets_->settings(), nullptr, this, nullptr);
    }
    presets_ = given;
    if (presets_) {
        connect(presets_, &MilkdropPresets::changed, this, &MilkdropPresetsPanelState::rebuild);
        if (AppSettings* settings = presets_->settings())
            connect(settings, &AppSettings::changed, this, &MilkdropPresetsPanelState::rebuild);
        if (!shownRead_) {
            // A saved tab that names none opens All.
            const AppSettings* settings = presets_->settings();
            shown_ = settings ? presetsShownFrom(settings->milkdropPresetsTab()).value_or(PresetsShown::all) : PresetsShown::all;
            shownRead_ = true;
        }
        ks::runDetached(presets_->load(), QStringLiteral("milkdrop presets: "));
    }
    rebuild();
}

void MilkdropPresetsPanelState::setImporting(bool on) {
    if (on == importing_) return;
    importing_ = on;
    rebuild();
}

void MilkdropPresetsPanelState::setSearch(const QString& text) {
    if (text == search_) return;
    search_ = text;
    rebuild();
}

bool MilkdropPresetsPanelState::ready() const { return presets_ && presets_->ready(); }
bool MilkdropPresetsPanelState::libraryEmpty() const { return ready() && presets_->all().isEmpty(); }

QString MilkdropPresetsPanelState::title() const {
    return importing_ ? QStringLiteral("Add presets") : QStringLiteral("Presets");
}

QString MilkdropPresetsPanelState::countText() const {
    if (importing_ || !ready()) return {};
    return ks::thousands(presets_->all().size());
}

QString MilkdropPresetsPanelState::nothingLine() const {
    const QString query = search_.trimmed();
    if (query.isEmpty()) return {};
    return QStringLiteral("Nothing matches “") + query + QStringLiteral("”");
}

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

void MilkdropPresetsPanelState::rebuild() {
    visible_ = ready() ? list() : QList<MilkdropPreset>();
    QSet<QString> shownNames;
    for (const MilkdropPreset& preset : visible_) shownNames.insert(preset.relative);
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
    rows.reserve(visible_.size());
    qsizetype currentAt = -1;
    for (const MilkdropPreset& preset : visible_) {
        const bool isCurrent = current && current->relative == preset.relative;
        if (isCurrent && currentAt < 0) currentAt = rows.size();
        rows.append(PresetRows::Row{preset, isCurrent, selection_.contains(preset.relative), favorites.contains(preset.relative),
                                    hidden.contains(preset.relative)});
    }
    rows_->set(std::move(rows));
    // A new list opens scrolled so that the current preset shows three rows below the top.
    if (scrollPending_ && !importing_ && !visible_.isEmpty()) {
        scrollPending_ = false;
        startScroll_ = currentAt < 0 ? 0 : std::max(0.0, double(currentAt) * rowHeight - 3 * rowHeight);
        Q_EMIT scrollReset();
    }
    Q_EMIT changed();
}

void MilkdropPresetsPanelState::resetScroll() { scrollPending_ = true; }

void MilkdropPresetsPanelState::show(const QString& tab) {
    const std::optional<PresetsShown> chosen = presetsShownFrom(tab);
    if (!chosen || *chosen == shown_) return;
    shown_ = *chosen;
    selection_.clear();
    anchor_.reset();
    resetScroll();
    if (presets_ && presets_->settings())
        ks::runDetached(presets_->settings()->setMilkdropPresetsTab(tab), QStringLiteral("milkdrop presets tab: "));
    rebuild();
}

const MilkdropPreset* MilkdropPresetsPanelState::presetAt(int row) const {
    return row >= 0 && row < visible_.size() ? &visible_.at(row) : nullptr;
}

void MilkdropPresetsPanelState::tap(int row, int modifiers) {
    const MilkdropPreset* clicked = presetAt(row);
    if (!clicked || !presets_) return;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    const auto indexOf = [this](const std::optional<MilkdropPreset>& preset) -> qsizetype {
        if (!preset) return -1;
        for (qsizetype i = 0; i < visible_.size(); ++i)
            if (visible_.at(i).relative == preset->relative) return i;
        return -1;
    };
    if (shift) {
        const qsizetype a = indexOf(anchor_), b = row;
        if (!ctrl) selection_.clear();
        if (a >= 0) {
            for (qsizetype i = std::min(a, b); i <= std::max(a, b); ++i) selection_.insert(visible_.at(i).relative);
        } else {
            selection_.insert(clicked->relative);
            anchor_ = *clicked;
        }
    } else if (ctrl) {
        // A plain click on A (which shows A) and then a Ctrl click on B selects both.
        const std::optional<MilkdropPreset> current = presets_->current();
        if (selection_.isEmpty() && anchor_ && anchor_->relative != clicked->relative && current &&
            current->relative == anchor_->relative && indexOf(anchor_) >= 0)
            selection_.insert(anchor_->relative);
        if (!selection_.remove(clicked->relative)) selection_.insert(clicked->relative);
        anchor_ = *clicked;
    } else {
        selection_.clear();
        anchor_ = *clicked;
        presets_->select(*clicked); // notifies, which rebuilds
        return;
    }
    rebuild();
}

void MilkdropPresetsPanelState::letGo() {
    if (selection_.isEmpty()) return;
    selection_.clear();
    rebuild();
}

QList<MilkdropPreset> MilkdropPresetsPanelState::targets(const MilkdropPreset& preset) const {
    if (!selection_.contains(preset.relative)) return {preset};
    QList<MilkdropPreset> chosen;
    for (const MilkdropPreset& each : visible_)
        if (selection_.contains(each.relative)) chosen.append(each);
    return chosen;
}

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
    const MilkdropPreset preset = *found;
    // A menu opened outside the selection acts on its row alone.
    if (!selection_.isEmpty() && !selection_.contains(preset.relative)) {
        selection_.clear();
        rebuild();
    }
    const QList<MilkdropPreset> chosen = targets(preset);
    const bool allFavorite = std::all_of(chosen.cbegin(), chosen.cend(), [this](const auto& p) { return presets_->isFavorite(p); });
    const bool allHidden = std::all_of(chosen.cbegin(), chosen.cend(), [this](const auto& p) { return presets_->isHidden(p); });
    QPointer<MilkdropPresets> library = presets_;
    QList<FxMenuEntry> entries;
    if (chosen.size() > 1) entries.append(FxMenuEntry::heading(ks::thousands(chosen.size()) + QStringLiteral(" presets")));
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
    if (!engine) return {};
    return FxMenuScript::toScript(*engine, menuEntries(row));
}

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
