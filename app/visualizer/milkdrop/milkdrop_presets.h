#pragma once

#include "app/state/preset_folders.h"
#include "app/visualizer/milkdrop/milkdrop_preset.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace app {

class AppSettings;

// The library of Milkdrop presets: one presets folder in the application-support folder, filled
// on first start from the shipped collection (unpacked on a worker thread) and the program's own
// preset, extended by imports, and listed recursively. It also runs the rotation the Milkdrop
// view follows (a history of at most 200, a random pick past hidden, failed and recent presets)
// and is the one place through which the screens change the user's marks on presets, which the
// settings store keeps and announces. UI thread only.
class MilkdropPresets : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool unpacking READ unpacking NOTIFY changed)
    Q_PROPERTY(int unpacked READ unpacked NOTIFY changed)
    Q_PROPERTY(int toUnpack READ toUnpack NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString currentName READ currentName NOTIFY changed)

public:
    static constexpr int historyLimit = 200;
    static constexpr int recentLimit = 30;
    static constexpr int copyBatch = 16;
    static constexpr int reportEvery = 50;
    static constexpr const char* folderName = "MilkDrop presets";
    static constexpr const char* texturesName = "textures";
    static constexpr const char* shippedMarker = ".shipped-presets";
    static constexpr const char* ownMarker = ".kestrand-presets";
    static constexpr const char* transitionFolder = "! Transition/";
    static constexpr const char* shippedAsset = ":/assets/milkdrop/presets.tar.xz";
    static constexpr const char* ownAsset = ":/assets/milkdrop/Kestrand - Lock.milk";

    // How the library finds its folder, the shipped archive's bytes and the own presets (keyed
    // by their relative names); each gives none when it has nothing.
    struct Loaders {
        std::function<QCoro::Task<std::optional<QString>>()> folder;
        std::function<QCoro::Task<std::optional<QByteArray>>()> shippedArchive;
        std::function<QCoro::Task<QList<std::pair<QString, QByteArray>>>()> ownPresets;
    };
    // "MilkDrop presets" in the application-support folder, the archive and the own preset from
    // the program's resources.
    static Loaders defaultLoaders();

    explicit MilkdropPresets(AppSettings* settings, QObject* parent = nullptr);
    MilkdropPresets(AppSettings* settings, Loaders loaders, QObject* parent = nullptr);
    ~MilkdropPresets() override;

    AppSettings* settings() const { return settings_; }
    std::optional<QString> folder() const { return folder_; }
    std::optional<QString> textures() const;
    const QList<MilkdropPreset>& all() const { return all_; }
    int count() const { return int(all_.size()); }
    bool ready() const { return ready_; }
    bool unpacking() const { return unpacking_; }
    int unpacked() const { return unpacked_; }
    int toUnpack() const { return toUnpack_; }

    // The scan: started by the first call, the same scan (pending or done) for every later one.
    QCoro::Task<void> load();
    // Copies presets, folders of them and their textures into the presets folder, never over a
    // file that is there, then scans again. Progress is (presets copied, presets to copy).
    QCoro::Task<MilkdropImport> import(QStringList paths, std::function<void(int, int)> progress = {});

    // The rotation.
    const QList<MilkdropPreset>& history() const { return history_; }
    int position() const { return position_; }
    std::optional<MilkdropPreset> current() const;
    QString currentName() const;
    const QSet<QString>& broken() const { return broken_; }
    std::optional<QString> startWith() const { return startWith_; }
    std::optional<MilkdropPreset> next();
    std::optional<MilkdropPreset> previous();
    std::optional<MilkdropPreset> shuffle();
    MilkdropPreset select(const MilkdropPreset& preset);
    // The random pick behind next and shuffle: a preset neither hidden nor failed, outside the
    // recent end of the history when there is one; none without candidates.
    std::optional<MilkdropPreset> pick();
    // A preset that could not be shown: never picked again during this run. Does not notify.
    void failed(const MilkdropPreset& preset);

    // The marks.
    bool isFavorite(const MilkdropPreset& preset) const;
    bool isHidden(const MilkdropPreset& preset) const;
    QCoro::Task<void> setFavorites(QList<MilkdropPreset> presets, bool on);
    QCoro::Task<void> setFavorite(MilkdropPreset preset, bool on);
    QCoro::Task<void> setHiddenAll(QList<MilkdropPreset> presets, bool hidden);
    QCoro::Task<void> setHidden(MilkdropPreset preset);

    // The favourites folders; each stores only a changed value.
    QCoro::Task<void> moveToFolder(QList<MilkdropPreset> presets, std::optional<QString> folderId);
    QCoro::Task<void> moveFolder(QString folderId, std::optional<QString> parent);
    QCoro::Task<void> setFolderOpen(QString folderId, bool open);
    QCoro::Task<void> deleteFolder(QString folderId);
    QCoro::Task<void> renameFolder(QString folderId, QString name);
    // Opens the parent and the folders above it, adds a folder there holding the presets, starts
    // storing it and gives the new folder's id at once.
    QString newFolder(QList<MilkdropPreset> presets, std::optional<QString> parent);

Q_SIGNALS:
    void changed();
    // The scan handed out by `load` has ended.
    void scanEnded();
    // The unpacking worker's end, passed on to the UI thread.
    void unpackEnded(QString error, bool complete);

private:
    QCoro::Task<void> scan();
    QCoro::Task<void> unpackShipped(QString folder);
    QCoro::Task<void> writeOwn(QString folder);
    std::optional<MilkdropPreset> go(std::optional<MilkdropPreset> preset);
    QCoro::Task<void> storeFolders(PresetFolders folders);

    AppSettings* settings_;
    Loaders loaders_;
    std::optional<QString> folder_;
    QList<MilkdropPreset> all_;
    bool ready_ = false;
    bool unpacking_ = false;
    int unpacked_ = 0;
    int toUnpack_ = 0;
    bool scanStarted_ = false;
    bool scanDone_ = false;

    QList<MilkdropPreset> history_;
    int position_ = -1;
    QSet<QString> broken_;
    std::optional<QString> startWith_;
    QRandomGenerator generator_;
};

} // namespace app
