/*
 * Keeps the folder tree as two flat maps, folders by id and preset placements by key, inside data
 * that never changes once built. Queries resolve references through parentOf and folderOf, which
 * turn a missing or looping parent and a missing folder into the top level, so the stored maps may
 * hold such entries. A change first checks that there is something to do, then copies or rebuilds
 * the maps and wraps them in a new value; otherwise it returns *this, which shares the same data.
 * toJson writes the stored references unresolved, and fromJson reads them back.
 */
#include "app/state/preset_folders.h"

#include <QSet>

#include <algorithm>

namespace app {
namespace {

using nlohmann::ordered_json;

// Lower-cased names by code units; equal ones by the names as they are.
bool folderByName(const PresetFolder& a, const PresetFolder& b) {
    const QString la = a.name.toLower();
    const QString lb = b.name.toLower();
    if (la != lb) return la < lb;
    // "Jazz" and "jazz" tie in lower case; here "Jazz" goes first, as 'J' has the smaller code
    // unit.
    return a.name < b.name;
}

// get<std::string>() throws on any other type, so callers check is_string() first.
QString jsonText(const ordered_json& value) {
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

PresetFolder PresetFolder::copyWith(std::optional<QString> newName, std::optional<bool> newOpen,
                                    std::function<std::optional<QString>()> newParent) const {
    PresetFolder copy = *this;
    if (newName) copy.name = *newName;
    if (newOpen) copy.open = *newOpen;
    if (newParent) copy.parent = newParent();
    return copy;
}

PresetFolders::PresetFolders() {
    // One allocation serves every default-constructed value, so sameAs holds between any two of
    // them.
    static const std::shared_ptr<const Data> empty = std::make_shared<const Data>();
    data_ = empty;
}

PresetFolders::PresetFolders(Folders folders, Placed placed)
    : data_(std::make_shared<const Data>(Data{std::move(folders), std::move(placed)})) {}

// Makes a new data block even for equal folders, so callers rule out "no change" beforehand to
// keep sameAs meaningful.
PresetFolders PresetFolders::withFolders(Folders folders) const {
    return PresetFolders(std::move(folders), placed());
}

// Walks up the stored parents from `a`; a folder counts as within itself, and an absent `a` is
// within nothing. The step limit ends the walk when parents form a loop: with only f1 and f2, each
// the other's parent, a search for f3 looks at f1, f2, f1 and gives false.
bool PresetFolders::isWithin(const std::optional<QString>& a, const QString& b) const {
    std::optional<QString> at = a;
    for (size_t step = 0; at && step <= folders().size(); ++step) {
        if (*at == b) return true;
        const auto found = folders().find(*at);
        if (found == folders().end()) return false;
        at = found->second.parent;
    }
    return false;
}

std::optional<QString> PresetFolders::parentOf(const PresetFolder& folder) const {
    if (!folder.parent || !folders().contains(*folder.parent)) return std::nullopt;
    // The walk starts at the parent, since a folder is always within itself. Only folders on a
    // loop lose their parent: if f1 and f2 contain each other and f3 is in f1, then f1 and f2
    // count as top level while f3 stays in f1.
    if (isWithin(folder.parent, folder.id)) return std::nullopt;
    return folder.parent;
}

QList<PresetFolder> PresetFolders::foldersIn(const std::optional<QString>& parent) const {
    QList<PresetFolder> found;
    for (const auto& [id, folder] : folders()) {
        // Compares resolved parents, so folders with a missing or looping parent are listed at the
        // top level and not lost from view.
        if (parentOf(folder) == parent) found.append(folder);
    }
    std::stable_sort(found.begin(), found.end(), folderByName);
    return found;
}

std::optional<QString> PresetFolders::folderOf(const QString& presetKey) const {
    const auto placement = placed().find(presetKey);
    if (placement == placed().end() || !folders().contains(placement->second)) return std::nullopt;
    return placement->second;
}

// Presets in nested folders count too, and a key given twice counts twice.
int PresetFolders::countIn(const QString& folderId, const QStringList& presetKeys) const {
    return int(std::count_if(presetKeys.begin(), presetKeys.end(),
                             [&](const QString& key) { return isWithin(folderOf(key), folderId); }));
}

bool PresetFolders::canMovePreset(const QString& presetKey, const std::optional<QString>& target) const {
    if (folderOf(presetKey) == target) return false;
    return !target || folders().contains(*target);
}

bool PresetFolders::canMoveFolder(const QString& folderId, const std::optional<QString>& parent) const {
    const auto found = folders().find(folderId);
    if (found == folders().end()) return false;
    if (parentOf(found->second) == parent) return false;
    if (!parent) return true;
    if (!folders().contains(*parent)) return false;
    // Refuses the folder itself and everything below it. With f2 inside f1, moving f1 into f2
    // walks from f2 up to f1 and is refused, as it would close a loop.
    return !isWithin(parent, folderId);
}

QString PresetFolders::newId() const {
    // Starting above the count usually hits a free id at once. With f2 and f3 left, n starts at 3,
    // f3 is taken, and f4 results. An id can come back after its folder is removed; remove()
    // redirects all references to that folder, so the new one inherits none of them.
    qsizetype n = qsizetype(folders().size()) + 1;
    while (folders().contains(QStringLiteral("f%1").arg(n))) ++n;
    return QStringLiteral("f%1").arg(n);
}

std::pair<PresetFolders, QString> PresetFolders::add(const std::optional<QString>& parent) const {
    const QString id = newId();
    QSet<QString> taken;
    for (const PresetFolder& sibling : foldersIn(parent)) taken.insert(sibling.name.toLower());
    QString name = QStringLiteral("New folder");
    // Siblings are compared without case: beside "new folder" and "New folder (2)" the new one
    // becomes "New folder (3)".
    for (int counter = 2; taken.contains(name.toLower()); ++counter) name = QStringLiteral("New folder (%1)").arg(counter);
    PresetFolder folder{id, name, std::nullopt, true};
    if (parent && folders().contains(*parent)) folder.parent = parent;
    Folders changed = folders();
    changed[id] = folder;
    return {withFolders(std::move(changed)), id};
}

PresetFolders PresetFolders::rename(const QString& folderId, const QString& name) const {
    const auto found = folders().find(folderId);
    const QString trimmed = name.trimmed();
    if (found == folders().end() || trimmed.isEmpty() || trimmed == found->second.name) return *this;
    Folders changed = folders();
    // `found` points into this value's own map, which writing to the copy leaves untouched.
    changed[folderId] = found->second.copyWith(trimmed);
    return withFolders(std::move(changed));
}

PresetFolders PresetFolders::setOpen(const QString& folderId, bool open) const {
    const auto found = folders().find(folderId);
    if (found == folders().end() || found->second.open == open) return *this;
    Folders changed = folders();
    changed[folderId] = found->second.copyWith(std::nullopt, open);
    return withFolders(std::move(changed));
}

PresetFolders PresetFolders::movePresets(const QStringList& presetKeys, const std::optional<QString>& target) const {
    if (target && !folders().contains(*target)) return *this;
    QStringList moving;
    QSet<QString> seen;
    for (const QString& key : presetKeys) {
        // Skips repeated keys and presets already in the target; an unplaced preset counts as
        // already at the top level.
        if (seen.contains(key) || folderOf(key) == target) continue;
        seen.insert(key);
        moving.append(key);
    }
    if (moving.isEmpty()) return *this;
    Placed changed;
    for (const auto& [key, folderId] : placed()) {
        if (!seen.contains(key)) changed[key] = folderId;
    }
    // The moving keys were left out of the copy above, and the top level is stored as no entry, so
    // without a target nothing is added.
    if (target) {
        for (const QString& key : moving) changed[key] = *target;
    }
    return PresetFolders(folders(), std::move(changed));
}

PresetFolders PresetFolders::moveFolder(const QString& folderId, const std::optional<QString>& parent) const {
    // This also guarantees that the folder exists, which at() below relies on.
    if (!canMoveFolder(folderId, parent)) return *this;
    Folders changed = folders();
    changed[folderId] = folders().at(folderId).copyWith(std::nullopt, std::nullopt, [&] { return parent; });
    return withFolders(std::move(changed));
}

PresetFolders PresetFolders::remove(const QString& folderId) const {
    const auto found = folders().find(folderId);
    if (found == folders().end()) return *this;
    // Subfolders and presets of the removed folder move up one level. With f3 in f2 in f1,
    // removing f2 puts f3 and f2's presets into f1. Taking the resolved parent avoids handing them
    // a missing or looping one.
    const std::optional<QString> lifted = parentOf(found->second);
    Folders changedFolders;
    for (const auto& [id, folder] : folders()) {
        if (id == folderId) continue;
        changedFolders[id] = folder.parent == folderId ? folder.copyWith(std::nullopt, std::nullopt, [&] { return lifted; })
                                                       : folder;
    }
    Placed changedPlaced;
    for (const auto& [key, placedIn] : placed()) {
        if (placedIn != folderId) changedPlaced[key] = placedIn;
        else if (lifted) changedPlaced[key] = *lifted;
    }
    return PresetFolders(std::move(changedFolders), std::move(changedPlaced));
}

PresetFolders PresetFolders::forget(const QStringList& presetKeys) const {
    QSet<QString> dropped;
    for (const QString& key : presetKeys) {
        // Looks at the stored entries and not at folderOf, so placements naming a missing folder
        // can be forgotten as well.
        if (placed().contains(key)) dropped.insert(key);
    }
    if (dropped.isEmpty()) return *this;
    Placed changed;
    for (const auto& [key, folderId] : placed()) {
        if (!dropped.contains(key)) changed[key] = folderId;
    }
    return PresetFolders(folders(), std::move(changed));
}

ordered_json PresetFolders::toJson() const {
    ordered_json list = ordered_json::array();
    for (const auto& [id, folder] : folders()) {
        ordered_json item = ordered_json::object();
        item["id"] = folder.id.toStdString();
        item["name"] = folder.name.toStdString();
        // An absent parent and an open folder are left out; fromJson fills in the same defaults.
        if (folder.parent) item["parent"] = folder.parent->toStdString();
        if (!folder.open) item["open"] = false;
        list.push_back(std::move(item));
    }
    ordered_json placements = ordered_json::object();
    for (const auto& [key, folderId] : placed()) placements[key.toStdString()] = folderId.toStdString();
    return ordered_json{{"folders", std::move(list)}, {"placed", std::move(placements)}};
}

PresetFolders PresetFolders::fromJson(const ordered_json& json) {
    if (!json.is_object()) return PresetFolders();
    Folders folders;
    if (const auto list = json.find("folders"); list != json.end() && list->is_array()) {
        for (const ordered_json& item : *list) {
            if (!item.is_object()) continue;
            const auto id = item.find("id");
            const auto name = item.find("name");
            if (id == item.end() || !id->is_string() || name == item.end() || !name->is_string()) continue;
            PresetFolder folder{jsonText(*id), jsonText(*name), std::nullopt, true};
            if (const auto parent = item.find("parent"); parent != item.end() && parent->is_string()) folder.parent = jsonText(*parent);
            // Only an explicit false closes a folder; a value of another type leaves it open.
            if (const auto open = item.find("open"); open != item.end() && open->is_boolean() && !open->get<bool>()) {
                folder.open = false;
            }
            // A repeated id replaces the earlier folder. The id is read for the key before the
            // assignment moves the folder's contents away.
            folders[folder.id] = std::move(folder);
        }
    }
    Placed placed;
    if (const auto map = json.find("placed"); map != json.end() && map->is_object()) {
        for (const auto& [key, value] : map->items()) {
            if (value.is_string()) placed[QString::fromStdString(key)] = jsonText(value);
        }
    }
    // Gives the shared empty value, so the result is sameAs a default-constructed one.
    if (folders.empty() && placed.empty()) return PresetFolders();
    return PresetFolders(std::move(folders), std::move(placed));
}

} // namespace app
