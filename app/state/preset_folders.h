#pragma once

#include "app/state/insertion_map.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace app {

// One favourites folder of the user's own; it exists only in the settings, not on disk.
struct PresetFolder {
    QString id;
    QString name;
    std::optional<QString> parent; // absent: top level
    bool open = true;

    // `parent`, when given, returns the new parent (so that it can also be cleared).
    PresetFolder copyWith(std::optional<QString> newName = std::nullopt, std::optional<bool> newOpen = std::nullopt,
                          std::function<std::optional<QString>()> newParent = {}) const;

    friend bool operator==(const PresetFolder&, const PresetFolder&) = default;
};

// The user's favourites folders and the placement of presets (by their relative name) in them.
// An immutable value: every change returns a new value, or this very value (`sameAs`) when it
// changes nothing. Parents and placements that name missing folders are kept as they are and
// count as top level. UI thread only.
class PresetFolders {
public:
    using Folders = InsertionMap<QString, PresetFolder>;
    using Placed = InsertionMap<QString, QString>;

    // The shared empty value.
    PresetFolders();
    PresetFolders(Folders folders, Placed placed);

    const Folders& folders() const { return data_->folders; }
    const Placed& placed() const { return data_->placed; }
    // Whether both are the very same value, not only equal.
    bool sameAs(const PresetFolders& other) const { return data_ == other.data_; }
    friend bool operator==(const PresetFolders& a, const PresetFolders& b) {
        return a.sameAs(b) || (a.folders() == b.folders() && a.placed() == b.placed());
    }

    // Queries.
    QList<PresetFolder> foldersIn(const std::optional<QString>& parent) const;
    bool isWithin(const std::optional<QString>& a, const QString& b) const;
    std::optional<QString> folderOf(const QString& presetKey) const;
    int countIn(const QString& folderId, const QStringList& presetKeys) const;
    bool canMovePreset(const QString& presetKey, const std::optional<QString>& target) const;
    bool canMoveFolder(const QString& folderId, const std::optional<QString>& parent) const;

    // Changes.
    std::pair<PresetFolders, QString> add(const std::optional<QString>& parent = std::nullopt) const;
    PresetFolders rename(const QString& folderId, const QString& name) const;
    PresetFolders setOpen(const QString& folderId, bool open) const;
    PresetFolders movePresets(const QStringList& presetKeys, const std::optional<QString>& target) const;
    PresetFolders moveFolder(const QString& folderId, const std::optional<QString>& parent) const;
    PresetFolders remove(const QString& folderId) const;
    PresetFolders forget(const QStringList& presetKeys) const;

    nlohmann::ordered_json toJson() const;
    // Never fails: what does not fit is skipped, anything but an object gives the empty value.
    static PresetFolders fromJson(const nlohmann::ordered_json& json);

private:
    struct Data {
        Folders folders;
        Placed placed;
    };

    // The stored parent when it exists and does not loop back to the folder, else none.
    std::optional<QString> parentOf(const PresetFolder& folder) const;
    QString newId() const;
    PresetFolders withFolders(Folders folders) const;

    std::shared_ptr<const Data> data_;
};

} // namespace app
