// Deleting the files of local tracks: held aside for a while so that the delete can be undone,
// then moved to the trash.

#include "app/backends/local/local_backend.h"

#include "ks_core/base/atomic_file.h"
#include "ks_core/base/log.h"
#include "ks_core/base/worker_thread.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <variant>

namespace app {
namespace {

// Deletes files in two steps: a file is first renamed to a held name beside its old place, and
// when its timer runs out it goes to the trash. deleteFiles notes all it needs in HeldFile
// records, writes the list of held files to disk, and only then renames. From held_ an entry
// leaves by restoreFiles, by finishHeld or by releaseHeld, and each of them settles the completion
// that the caller's later answer waits on. The list on disk carries held files over a restart,
// where finishHeldFromLastTime finishes them.
constexpr qint64 sliceMs = 8;

using ColumnValue = std::variant<std::nullopt_t, qint64, double, QString, QByteArray>;

// Known codes get a sentence meant for the user. A failure without a code is looked up as -1 and,
// like other unknown codes, shows its own message.
QString failureText(const platform::FileSystemFailure& failure) {
    switch (failure.code().value_or(-1)) {
    case platform::file_error::notFound:
    case platform::file_error::pathNotFound: return QStringLiteral("The file is gone already.");
    case platform::file_error::accessDenied: return QStringLiteral("That file can't be changed.");
    case platform::file_error::inUse: return QStringLiteral("The file is in use, perhaps playing. Try again in a moment.");
    default: return failure.message();
    }
}

// QFileInfo::exists follows links and says no for one whose target is gone. The second test makes
// such a link count, since it still occupies the name.
bool exists(const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

// The first text of the completions, once all of them are done.
QCoro::Task<std::optional<QString>> firstOf(QList<std::shared_ptr<SharedTask<std::optional<QString>>>> all) {
    std::optional<QString> first;
    for (const auto& each : all) {
        // Each one is waited for, even after a text was found. First means first in the list, not
        // first in time: none, "x", "y" gives "x". An empty list ends at once with none.
        const std::optional<QString> text = co_await each->wait();
        if (!first && text) first = text;
    }
    co_return first;
}

// A completion that is set once from outside.
struct Completion {
    Latch done;
    std::optional<QString> text;

    void complete(std::optional<QString> value) {
        // Only the first call counts; later ones change neither the text nor the latch.
        if (done.isOpen()) return;
        // The text is set before the latch opens, because a waiter reads it as soon as it wakes.
        text = std::move(value);
        done.open();
    }
};

// Takes the pointer by value, so the coroutine keeps the completion alive for as long as it waits.
QCoro::Task<std::optional<QString>> whenComplete(std::shared_ptr<Completion> completion) {
    auto done = completion->done.wait(); // named: GCC 12 destroys awaited temporaries twice
    co_await done;
    co_return completion->text;
}

} // namespace

// What is needed to undo one delete or to finish it. It is shared by pointer because finishHeld
// and restoreFiles take it out of held_ and go on using it while they wait.
struct LocalBackend::HeldFile {
    QString ownPath;
    QString heldPath;
    // The key under which the library's folder is enqueued: "l" and the library's number, so
    // library 3 gives "l3".
    QString folderKey;
    // Column names with their values, so rowBack can rebuild the row without a fixed list of
    // columns.
    std::vector<std::pair<QString, ColumnValue>> trackRow;
    std::vector<std::pair<qint64, qint64>> playlistEntries; // playlist id, position
    // The track's waiting_tags row, its changes and an optional cover; none when the track had no
    // such row.
    std::optional<std::pair<QString, std::optional<QByteArray>>> parked;
    std::unique_ptr<ks::ClockTimer> holdTimer;
    // Must stay declared before late, whose initial value is built from it.
    std::shared_ptr<Completion> finished = std::make_shared<Completion>();
    std::shared_ptr<SharedTask<std::optional<QString>>> late =
        std::make_shared<SharedTask<std::optional<QString>>>(whenComplete(finished));
};

bool LocalBackend::canDeleteFile(const ks::Track& track) const {
    if (!track.file || track.file->isEmpty()) return false;
    return trash_.canTrash(*track.file);
}

// Works in three passes: read what each delete needs, write the held list, then rename. A file
// that fails is skipped and the others go on. The answer's ids name only the files really set
// aside, its error is the first failure met, and later ends once each of those files is restored,
// trashed or given up.
QCoro::Task<FilesDeleted> LocalBackend::deleteFiles(QStringList ids, qint64) {
    FilesDeleted answer;
    QList<std::shared_ptr<SharedTask<std::optional<QString>>>> lateList;
    std::map<QString, QStringList> pathsByFolder;
    const auto setError = [&answer](const QString& text) {
        if (!answer.error) answer.error = text;
    };
    // What each file's delete needs is read first; the held list names the files before any of
    // them is renamed, so that a kill in between hides none of them from the next start.
    struct Planned {
        QString id;
        qint64 rowId;
        std::shared_ptr<HeldFile> held;
    };
    std::vector<Planned> planned;
    // Reading what hundreds of deletes need takes longer than a frame: the loop turns meanwhile.
    QElapsedTimer slice;
    slice.start();
    for (const QString& id : ids) {
        // After 8 ms of work the event loop gets a turn. Other calls can run in it, the closing of
        // the source included, so closed_ is looked at afterwards.
        if (slice.elapsed() >= sliceMs) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            slice.restart();
        }
        if (closed_) break;
        const qint64 rowId = num(id);
        auto held = std::make_shared<HeldFile>();
        {
            auto row = db_.db().prepare(QStringLiteral("SELECT * FROM tracks WHERE id = ?"));
            row.bindAll(rowId);
            if (!row.step()) {
                setError(QStringLiteral("The file is gone already."));
                held->finished->complete(std::nullopt); // nothing is held: nothing waits for it
                continue;
            }
            // SQLite types each value rather than each column, so the kind is asked for cell by
            // cell. NULL takes the default branch and stays nullopt.
            for (int column = 0; column < row.columnCount(); ++column) {
                ColumnValue value = std::nullopt;
                switch (row.columnType(column)) {
                case 1: value = row.int64(column); break;  // SQLITE_INTEGER
                case 2: value = row.real(column); break;   // SQLITE_FLOAT
                case 3: value = row.text(column); break;   // SQLITE_TEXT
                case 4: value = row.blob(column); break;   // SQLITE_BLOB
                default: break;
                }
                const QString name = row.columnName(column);
                if (name == QLatin1String("path")) held->ownPath = row.text(column);
                if (name == QLatin1String("library_id")) held->folderKey = QStringLiteral("l") + QString::number(row.int64(column));
                held->trackRow.emplace_back(name, std::move(value));
            }
        }
        {
            // Copied along with the row, so that tag changes still waiting to be written survive
            // an undo.
            auto parked = db_.db().prepare(QStringLiteral("SELECT changes, cover FROM waiting_tags WHERE track_id = ?"));
            parked.bindAll(rowId);
            if (parked.step()) {
                std::optional<QByteArray> cover;
                if (!parked.isNull(1)) cover = parked.blob(1);
                held->parked.emplace(parked.text(0), cover);
            }
        }
        {
            auto entries = db_.db().prepare(QStringLiteral("SELECT playlist_id, position FROM playlist_items WHERE track_id = ?"));
            entries.bindAll(rowId);
            while (entries.step()) held->playlistEntries.emplace_back(entries.int64(0), entries.int64(1));
        }
        // The held name lies in the same folder, so setting a file aside is a plain rename there.
        // Cutting the suffix off gives the old path back, which the search in
        // finishHeldFromLastTime relies on.
        held->heldPath = held->ownPath + ks::heldFileSuffix;
        if (exists(held->heldPath)) {
            setError(failureText(platform::FileSystemFailure(QStringLiteral("A file of that name is in the way"), held->heldPath)));
            held->finished->complete(std::nullopt);
            continue;
        }
        planned.push_back({id, rowId, std::move(held)});
    }
    // Nothing was held, so lateList is empty and later ends at once without a text.
    if (planned.empty()) {
        answer.later = std::make_shared<SharedTask<std::optional<QString>>>(firstOf(lateList));
        co_return answer;
    }

    // These files are not in held_ yet, so saveHeldList has to be given them separately.
    std::vector<LeftOver> toHold;
    for (const auto& [id, rowId, held] : planned) toHold.push_back({held->ownPath, held->heldPath});
    if (!saveHeldList(toHold)) {
        // Without the list a file set aside now could be hidden for good: none is touched.
        setError(QStringLiteral("The files can't be deleted now: the list of deleted files could not be written."));
        for (const auto& [id, rowId, held] : planned) held->finished->complete(std::nullopt);
        answer.later = std::make_shared<SharedTask<std::optional<QString>>>(firstOf(lateList));
        co_return answer;
    }

    slice.restart();
    for (const auto& [id, rowId, held] : planned) {
        if (slice.elapsed() >= sliceMs) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            slice.restart();
        }
        if (closed_) {
            // Closed meanwhile: the files not set aside yet stay where they are.
            held->finished->complete(std::nullopt);
            continue;
        }
        try {
            // Looked at again because the loop may have turned since the first check, and a rename
            // must not take the place of another file.
            if (exists(held->heldPath))
                throw platform::FileSystemFailure(QStringLiteral("A file of that name is in the way"), held->heldPath);
            platform::renameFile(held->ownPath, held->heldPath);
        } catch (const platform::FileSystemFailure& failure) {
            setError(failureText(failure));
            held->finished->complete(std::nullopt);
            continue;
        }
        // Entered before startHold, which finds the file through held_.
        held_[rowId] = held;
        startHold(rowId);
        answer.ids.append(id);
        lateList.append(held->late);
        pathsByFolder[held->folderKey].append(held->ownPath);
    }
    saveHeldList(); // those that could not be set aside leave it again
    if (!pathsByFolder.empty()) {
        // One call for each folder with all of its paths, then a single run for all of them.
        for (const auto& [folder, paths] : pathsByFolder) enqueue(folder, paths);
        co_await run();
    }
    answer.later = std::make_shared<SharedTask<std::optional<QString>>>(firstOf(lateList));
    co_return answer;
}

// The list on disk is left as it is, which is how the next start finds these files.
void LocalBackend::releaseHeld() {
    // Their deletes end at the next start: whoever waits for them is told so, as they are not done.
    const auto held = std::move(held_);
    held_.clear();
    for (const auto& [rowId, file] : held) {
        file->holdTimer.reset();
        file->finished->complete(
            QStringLiteral("The folders closed before the file went to the Trash; it goes there at the next start."));
    }
}

void LocalBackend::startHold(qint64 rowId) {
    const auto held = held_.find(rowId);
    if (held == held_.end()) return;
    held->second->holdTimer = clock_.makeTimer();
    // The timer keeps only the row's id. finishHeld looks the file up again and does nothing if it
    // was restored in the meantime.
    held->second->holdTimer->onTimeout = [this, rowId] { detach(finishHeld(rowId)); };
    held->second->holdTimer->start(holdMs);
}

// Ends one hold. The entry leaves held_ before the first wait, so a restore that comes later finds
// nothing and reports the file as gone to the Trash. When the trash refuses, the file gets its
// name and its row back, and the reason becomes the text of the completion.
QCoro::Task<void> LocalBackend::finishHeld(qint64 rowId) {
    if (closed_) co_return;
    const auto entry = held_.find(rowId);
    if (entry == held_.end()) co_return;
    const std::shared_ptr<HeldFile> held = entry->second;
    held_.erase(entry);
    // The timer may be the caller: it goes once its call is over.
    if (held->holdTimer) held->holdTimer->stop();

    // Started by the hold's timer: the source may be gone when the trash answers.
    const std::weak_ptr<int> life = life_;
    std::optional<QString> text;
    // Only noted here: C++ allows no co_await inside a catch block, and putting the row back has
    // to wait.
    bool putBack = false;
    try {
        co_await trashHeld(held->ownPath, held->heldPath);
    } catch (const platform::FileSystemFailure& failure) {
        text = failureText(failure);
        putBack = true;
    }
    // From here on no member may be touched when the source is gone; the completion belongs to
    // held, which this coroutine keeps alive.
    if (life.expired()) {
        held->finished->complete(text);
        co_return;
    }
    if (putBack) {
        bool recovered = true;
        try {
            // trashHeld may have left the file under its own name when it could not set it aside
            // again; there is nothing to rename then.
            if (!exists(held->ownPath)) platform::renameFile(held->heldPath, held->ownPath);
        } catch (const platform::FileSystemFailure&) {
            recovered = false;
        }
        if (recovered) {
            std::function<QCoro::Task<void>()> back = [this, held, rowId]() -> QCoro::Task<void> {
                rowBack(rowId, *held);
                co_return;
            };
            co_await whenQuiet(std::move(back));
            if (!life.expired() && !closed_) {
                // The row returned with a zero size and time, so the folder is enqueued to have
                // the file's tags read again.
                enqueue(held->folderKey, QStringList{held->ownPath});
                co_await run();
            }
        }
    }
    if (!life.expired() && !closed_) saveHeldList();
    held->finished->complete(text);
}

// Gives the file its own name back before the trash takes it, so that it lies there under the name
// the user knows. When the trash refuses, it is set aside again and the refusal is thrown to the
// caller.
QCoro::Task<void> LocalBackend::trashHeld(QString path, QString held) {
    if (exists(path)) {
        // Another file has taken the name meanwhile: the held one goes under its held name.
        co_await trash_.trash(held);
        co_return;
    }
    platform::renameFile(held, path);
    std::exception_ptr refused;
    try {
        co_await trash_.trash(path);
    } catch (const platform::FileSystemFailure&) {
        refused = std::current_exception();
    }
    if (!refused) co_return;
    // Still deleted as far as the user knows: the file goes back aside, named in the held list.
    try {
        if (!exists(held)) platform::renameFile(path, held);
    } catch (const platform::FileSystemFailure&) {
    }
    // The refusal is what the caller learns, even if the rename after it failed as well.
    std::rethrow_exception(refused);
}

// Returns how many files could not be put back, with the first reason. An id missing from held_
// has no hold left to undo.
QCoro::Task<std::pair<qint64, std::optional<QString>>> LocalBackend::restoreFiles(QStringList ids) {
    qint64 notPutBack = 0;
    std::optional<QString> text;
    std::map<QString, QStringList> pathsByFolder;
    for (const QString& id : ids) {
        const qint64 rowId = num(id);
        const auto entry = held_.find(rowId);
        if (entry == held_.end()) {
            ++notPutBack;
            if (!text) text = QStringLiteral("It has gone to the Trash.");
            continue;
        }
        const std::shared_ptr<HeldFile> held = entry->second;
        held_.erase(entry);
        // Out of the map and without its timer, the file can no longer be sent to the trash while
        // the steps below wait.
        held->holdTimer.reset();
        bool failed = false;
        try {
            if (exists(held->ownPath))
                throw platform::FileSystemFailure(QStringLiteral("A file is at its old place again"), held->ownPath);
            platform::renameFile(held->heldPath, held->ownPath);
        } catch (const platform::FileSystemFailure& failure) {
            if (!text) text = failureText(failure);
            failed = true;
        }
        if (failed) {
            // The file cannot have its place back: it goes to the trash now.
            held_[rowId] = held;
            detach(finishHeld(rowId));
            ++notPutBack;
            continue;
        }
        std::function<QCoro::Task<void>()> back = [this, held, rowId]() -> QCoro::Task<void> {
            rowBack(rowId, *held);
            co_return;
        };
        co_await whenQuiet(std::move(back));
        pathsByFolder[held->folderKey].append(held->ownPath);
        // None as the text: an undone delete ends without an error.
        held->finished->complete(std::nullopt);
    }
    // Written once, after the loop. If the program dies before this, the list still names restored
    // files, but their held names no longer exist and the next start just drops them.
    if (!closed_) saveHeldList();
    if (!pathsByFolder.empty() && !closed_) {
        for (const auto& [folder, paths] : pathsByFolder) enqueue(folder, paths);
        co_await run();
    }
    co_return std::pair<qint64, std::optional<QString>>{notPutBack, text};
}

// Writes the row, its playlist entries and its waiting tags as they were. When a row with this id
// or this path is already there, nothing is written at all, which avoids a duplicate of the track.
void LocalBackend::rowBack(qint64 rowId, const HeldFile& held) {
    auto present = db_.db().prepare(QStringLiteral("SELECT 1 FROM tracks WHERE id = ? OR path = ?"));
    present.bindAll(rowId, held.ownPath);
    if (present.step()) return;
    present = {};

    QStringList columns;
    QStringList marks;
    for (const auto& [name, value] : held.trackRow) {
        columns.append(name);
        marks.append(QStringLiteral("?"));
    }
    auto insert = db_.db().prepare(QStringLiteral("INSERT INTO tracks (") + columns.join(QStringLiteral(", ")) +
                                   QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")"));
    int index = 0;
    for (const auto& [name, value] : held.trackRow) {
        // SQLite counts parameters from one, so the index is raised before it is used.
        ++index;
        // A zero size and time make the next scan read the file's tags again.
        if (name == QLatin1String("mtime") || name == QLatin1String("size")) {
            insert.bind(index, qint64(0));
            continue;
        }
        // Picks the bind that fits the kind of value the row held, so a number returns as a number
        // and NULL as NULL.
        std::visit([&](const auto& v) { insert.bind(index, v); }, value);
    }
    insert.step();
    insert = {};
    // The SELECT yields a row only while the playlist exists: entries of one deleted in the
    // meantime vanish silently, the others return to their old position.
    for (const auto& [playlist, position] : held.playlistEntries)
        db_.db().run(QStringLiteral("INSERT INTO playlist_items (playlist_id, track_id, position) "
                                    "SELECT id, ?, ? FROM playlists WHERE id = ?"),
                     rowId, position, playlist);
    if (held.parked)
        db_.db().run(QStringLiteral("INSERT INTO waiting_tags (track_id, changes, cover) VALUES (?, ?, ?)"), rowId,
                     held.parked->first, held.parked->second);
}

// Writes the whole list anew from three sources: files left from the last start, files held now,
// and those about to be held. On false the list is not on disk, so a caller must not rename files
// that rely on it. A database in memory keeps no list and counts as saved.
bool LocalBackend::saveHeldList(const std::vector<LeftOver>& toHold) {
    if (dbPath_ == inMemory) return true;
    const QString list = heldListPath();
    // With nothing held the file is removed; a missing list tells the next start that there is
    // nothing to finish.
    if (held_.empty() && leftOver_.empty() && toHold.empty()) {
        if (QFileInfo::exists(list)) QFile::remove(list);
        return true;
    }
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const LeftOver& entry : leftOver_)
        entries.push_back({{"path", entry.path.toStdString()}, {"held", entry.held.toStdString()}});
    for (const auto& [rowId, held] : held_)
        entries.push_back({{"path", held->ownPath.toStdString()}, {"held", held->heldPath.toStdString()}});
    for (const LeftOver& entry : toHold)
        entries.push_back({{"path", entry.path.toStdString()}, {"held", entry.held.toStdString()}});
    try {
        // Written through a synced ".tmp" sibling: the list is on the disk before a file is renamed.
        ks::writeFileAtomically(list, QByteArray::fromStdString(entries.dump()));
        return true;
    } catch (const std::exception& failure) {
        ks::debugLog(QStringLiteral("the list of held files could not be written: %1").arg(ks::messageOf(failure)));
        return false;
    }
}

QCoro::Task<void> LocalBackend::finishHeldFromLastTime() {
    if (dbPath_ == inMemory) co_return;
    const QString list = heldListPath();
    QFile file(list);
    if (!file.exists()) co_return;

    std::vector<LeftOver> entries;
    bool readable = file.open(QIODevice::ReadOnly);
    if (readable) {
        try {
            const nlohmann::json json = nlohmann::json::parse(file.readAll().toStdString());
            if (!json.is_array()) throw std::runtime_error("not a list");
            for (const nlohmann::json& entry : json)
                entries.push_back({QString::fromStdString(entry.at("path").get<std::string>()),
                                   QString::fromStdString(entry.at("held").get<std::string>())});
        } catch (const std::exception&) {
            // One bad entry makes the whole list unreadable. What was parsed before it is replaced
            // by the result of the folder search.
            readable = false;
        }
    }
    // Closed before the rename below, which Windows refuses for a file that is open.
    file.close();
    if (!readable) {
        // The list tells nothing: it is kept aside, and the held files are looked for in the folders.
        const QString bad = list + QStringLiteral(".bad");
        // QFile::rename does not replace an existing file, so an earlier ".bad" has to go first.
        QFile::remove(bad);
        QFile::rename(list, bad);
        ks::debugLog(QStringLiteral("the list of held files could not be read; it was kept as %1").arg(bad));
        // Collected here and copied into the thread, which then works without touching any member
        // of the source.
        QStringList roots;
        for (const ks::Library& library : libraries_) {
            if (const auto path = pathForLibrary(library.id)) roots.append(*path);
        }
        const std::weak_ptr<int> walked = life_;
        const QFuture<std::vector<LeftOver>> found = ks::runOnNewThread<std::vector<LeftOver>>([roots] {
            std::vector<LeftOver> files;
            for (const QString& root : roots) {
                QDirIterator walk(root, {QStringLiteral("*") + ks::heldFileSuffix}, QDir::Files | QDir::Hidden,
                                  QDirIterator::Subdirectories);
                while (walk.hasNext()) {
                    const QString held = walk.next();
                    files.push_back({held.left(held.size() - ks::heldFileSuffix.size()), held});
                }
            }
            return files;
        });
        entries = co_await found;
        if (walked.expired() || closed_) co_return;
    }

    // Taken over and saved before the first file moves, so after a folder search there is a proper
    // list on disk again.
    leftOver_ = entries;
    saveHeldList();
    const std::weak_ptr<int> life = life_;
    // Goes through the local copy, because leftOver_ shrinks inside the loop.
    for (const LeftOver& entry : entries) {
        if (life.expired() || closed_) co_return;
        // A held file that no longer exists counts as finished, and its entry leaves the list.
        bool finished = true;
        if (exists(entry.held)) {
            try {
                co_await trashHeld(entry.path, entry.held);
            } catch (const platform::FileSystemFailure& failure) {
                // Kept in the list for the next start.
                ks::debugLog(QStringLiteral("a deleted file could not go to the trash: %1").arg(failure.message()));
                finished = false;
            }
        }
        if (life.expired()) co_return;
        if (finished && !closed_) {
            // The list is saved after each finished file, so a stop in the middle repeats none of
            // the work already done.
            std::erase_if(leftOver_, [&](const LeftOver& e) { return e.held == entry.held; });
            saveHeldList();
        }
    }
}

} // namespace app
