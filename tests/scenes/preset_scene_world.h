#pragma once

#include <QObject>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace app {
class AppSettings;
class MilkdropPresets;
class Preferences;
} // namespace app

// What the presets card's scenes stand on: for each scene a presets library of its own over a
// temporary folder and preferences file, with the presets, marks and favourites folders the scene
// asks for. The scenes reach it as "presetWorld".
class PresetSceneWorld : public QObject {
    Q_OBJECT

public:
    PresetSceneWorld();
    ~PresetSceneWorld() override;

    // A scanned library. Keys: "presets" (relative names), "favorites", "hidden", "openKinds",
    // "byKind", "tab", "current" (a relative name), and "folders": a list of maps with "name",
    // "parent" (the name of a folder made before), "holding" (relative names) and "open".
    Q_INVOKABLE QObject* library(const QVariantMap& scene);

private:
    struct Library {
        QTemporaryDir dir;
        std::unique_ptr<app::Preferences> preferences;
        std::unique_ptr<app::AppSettings> settings;
        std::unique_ptr<app::MilkdropPresets> presets;
        ~Library();
    };
    std::vector<std::unique_ptr<Library>> libraries_;
};
