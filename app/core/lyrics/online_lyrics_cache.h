#pragma once

#include "app/core/lyrics/lrclib.h"
#include "app/core/lyrics/online_lyrics.h"
#include "app/core/lyrics/ordered_map.h"
#include "app/core/lyrics/shared_task.h"
#include "app/core/lyrics/support_folder.h"
#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace app {

// The answers of the LRCLIB service kept across runs in "lyrics/online.json": lyrics for 90 days,
// the answer that there are none for 7 days, at most 2000 answers, the oldest dropped first. The
// file is read once, in a worker, and written in a worker after every change, one save at a time.
// No failure reaches the caller: a broken file is set aside as ".bad" and the cache starts empty.
// Used on the UI thread only; it must outlive its calls.
class OnlineLyricsCache {
public:
    static constexpr qsizetype capacity = 2000;
    static constexpr qint64 emptyLifetimeMs = 7LL * 24 * 3600 * 1000;
    static constexpr qint64 lyricsLifetimeMs = 90LL * 24 * 3600 * 1000;

    // One stored answer, as the file and the workers carry it.
    struct Row {
        QString id;
        qint64 atMs = 0;
        OnlineLyrics answer;
    };

    OnlineLyricsCache(SupportFolder supportFolder, ks::Clock& clock);

    // The answer stored for the key, unless there is none or it has expired.
    QCoro::Task<std::optional<OnlineLyrics>> read(LrclibKey key);
    // Stores the answer as the newest and starts a save; completes without waiting for the save.
    QCoro::Task<void> write(LrclibKey key, OnlineLyrics answer);
    // Completes when every save asked for so far has ended.
    QCoro::Task<void> saved();

    // The entry id of a key: the compact JSON array of its four values.
    static QString idOf(const LrclibKey& key);
    QString filePath() const;

    // The file's rows (a broken file is set aside), and the file written from rows. Blocking.
    static QList<Row> readRows(const QString& path);
    static void writeRows(const QString& path, const QList<Row>& rows);

private:
    struct Entry {
        qint64 atMs;
        OnlineLyrics answer;
    };

    QCoro::Task<void> entries();
    QCoro::Task<void> load();
    bool expired(const Entry& entry) const;
    void save();
    QCoro::Task<void> runSave(std::shared_ptr<SharedTask<void>> previous);

    SupportFolder supportFolder_;
    ks::Clock& clock_;
    OrderedMap<QString, Entry> map_;
    std::shared_ptr<SharedTask<void>> loading_;
    std::shared_ptr<SharedTask<void>> lastSave_;
    bool saveWaiting_ = false;
};

} // namespace app
