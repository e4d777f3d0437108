#pragma once

#include "app/core/lyrics/lyrics_key.h"
#include "app/core/lyrics/ordered_map.h"
#include "app/core/lyrics/shared_task.h"
#include "app/core/lyrics/support_folder.h"
#include "ks_core/base/error.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace app {

// How the user gave lyrics of their own.
enum class UserLyricsFrom { file, pasted };

QString toString(UserLyricsFrom from);
std::optional<UserLyricsFrom> userLyricsFromString(const QString& name);

// Lyrics the user gave for a track, kept on this device.
struct UserLyricsEntry {
    UserLyricsFrom from = UserLyricsFrom::pasted;
    QString text;

    friend bool operator==(const UserLyricsEntry&, const UserLyricsEntry&) = default;
};

// A sidecar file the program wrote beside an audio file, with the fingerprint of what it wrote.
struct SidecarRecord {
    QString path;
    QString print;

    friend bool operator==(const SidecarRecord&, const SidecarRecord&) = default;
};

class UserLyricsStoreException : public ks::Error {
public:
    explicit UserLyricsStoreException(bool reading);
    bool reading() const { return reading_; }

private:
    bool reading_;
};

// The user's own lyrics and the sidecar files the program wrote, kept in "lyrics/user.json".
// Loaded on first use (a read that failed is tried again on the next call; a file that cannot be
// understood is set aside as ".bad"), saved after every change through a temporary sibling, one
// save at a time; a failed save puts the change back. Used on the UI thread only; it must outlive
// its calls.
class UserLyricsStore {
public:
    struct Changes {
        QList<std::pair<LyricsKey, std::optional<UserLyricsEntry>>> lyrics; // none removes
        QList<std::pair<QString, std::optional<SidecarRecord>>> sidecars;  // by audio path; none removes
    };

    explicit UserLyricsStore(SupportFolder supportFolder);

    // None also when the file cannot be read.
    QCoro::Task<std::optional<UserLyricsEntry>> read(LyricsKey key);
    QCoro::Task<void> write(LyricsKey key, QString text, UserLyricsFrom from);
    // Whether an entry was there and is now removed.
    QCoro::Task<bool> remove(LyricsKey key);
    // None also when the file cannot be read.
    QCoro::Task<std::optional<SidecarRecord>> sidecar(QString audioPath);
    // The audio paths whose sidecar record names exactly this sidecar; empty also when the file
    // cannot be read.
    QCoro::Task<QStringList> audioFor(QString sidecarPath);
    // Drops the audio file's sidecar record.
    QCoro::Task<void> setSidecar(QString audioPath);
    QCoro::Task<void> update(Changes changes);

    // Loads the data when it is not loaded; fails with UserLyricsStoreException (reading).
    QCoro::Task<void> load();
    // Whether the last attempt to read the file failed.
    bool lastReadFailed() const { return lastReadFailed_; }

    // The entry id of a key: the compact JSON array of its three texts.
    static QString idOf(const LyricsKey& key);
    QString filePath() const;

private:
    struct Data {
        OrderedMap<QString, UserLyricsEntry> lyrics;
        OrderedMap<QString, SidecarRecord> sidecars;
    };

    QCoro::Task<Data*> data();
    static Data loadFrom(const QString& path);
    static QByteArray textOf(const Data& data);
    QCoro::Task<void> save();
    QCoro::Task<void> runSave(std::shared_ptr<SharedTask<void>> previous);

    SupportFolder supportFolder_;
    std::optional<QString> resolvedPath_;
    std::shared_ptr<SharedTask<Data>> loading_;
    std::optional<Data> data_;
    bool lastReadFailed_ = false;
    std::shared_ptr<SharedTask<void>> lastSave_;
    std::shared_ptr<SharedTask<void>> pendingSave_; // asked for, not started yet
    bool saveStarted_ = false;
};

} // namespace app
