#pragma once

#include "app/backends/local/sidecar_files.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace app {

// Lyrics sidecar files on disk. Writes and deletes of one path run one after another in the order
// they were asked for, across every instance; a write goes through a temporary sibling that then
// replaces the file. Look-ups run on threads of their own. Used on the UI thread only.
class DiskSidecarFiles : public SidecarFiles {
public:
    // A whole number from 0 to 2^32 - 1, from a cryptographically secure source.
    using Random = std::function<quint32()>;

    static constexpr qint64 longestFingerprinted = 8'388'608;
    static constexpr int namesTried = 8;

    explicit DiskSidecarFiles(Random random = systemRandom());

    QCoro::Task<void> write(QString path, QByteArray bytes) override;
    QCoro::Task<void> remove(QString path) override;
    QCoro::Task<std::optional<QString>> find(QString audioPath) override;
    QCoro::Task<QStringList> siblings(QString audioPath) override;
    QCoro::Task<bool> syncedTags(QString audioPath) override;
    QCoro::Task<std::optional<QString>> fingerprint(QString path) override;

    // The paths of the other audio files of the folder that share the name. Blocking.
    static QStringList siblingsOf(const QString& audioPath);
    // Whether operations on the path are queued or running.
    static bool isBusy(const QString& path);

    static Random systemRandom();

private:
    QCoro::Task<void> oneAtATime(QString path, std::function<QCoro::Task<void>()> task);
    QCoro::Task<void> writeNow(QString path, QByteArray bytes);
    QCoro::Task<void> removeNow(QString path);

    Random random_;
};

} // namespace app
