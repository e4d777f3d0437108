#pragma once

#include "ks_core/base/clock.h"
#include "ks_core/tags/file_tags.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace ks {
class RangedFile;
}

namespace app {

// The outcome of reading one server file: its tags, or one failure text of a fixed set.
struct FileTagsRead {
    std::optional<ks::FileTags> tags;
    std::optional<QString> error;

    static FileTagsRead failed(const QString& text) { return {std::nullopt, text}; }
};

// How long the reads wait (the defaults are the program's; tests shorten them), and a flag that
// stops reads in flight.
struct FileTagReadOptions {
    ks::Clock* clock = &ks::Clock::system();
    qint64 headTimeoutMs = 30'000;  // for an answer's head
    qint64 chunkTimeoutMs = 30'000; // between two chunks of its body
    qint64 retryPauseMs = 300;      // before the one retry
    std::shared_ptr<std::atomic<bool>> stopped = std::make_shared<std::atomic<bool>>(false);
};

inline constexpr qint64 fileTagRequestLimit = 10;
inline constexpr qint64 fileTagByteLimit = 16 * 1024 * 1024;

// Reads the tags of the file at `address` by HTTP range requests through `client`, fetching
// only what the tag reader needs: the first 32 KiB, then where it ran out (in chunks that grow
// while it reads on), the last 160 bytes and an APE tag before them. Never fails: every problem
// is a failure text. Failure texts never hold an address's query or credentials.
QCoro::Task<FileTagsRead> readFileTags(QUrl address, QNetworkAccessManager& client, FileTagReadOptions times = {});

// The range an APE tag at the end of the file needs, given the piece just received, or none.
std::optional<std::pair<qint64, qint64>> apeTagRange(const ks::RangedFile& file, qint64 pieceStart, const QByteArray& piece);

} // namespace app
