/*
 * Keeps LRCLIB answers in an ordered map, oldest first, and mirrors that map to a JSON file. Both
 * read and write first wait for one shared load, so the map is filled from the file before it is
 * used. A write then changes the map and queues a save, which copies the map on the calling thread
 * and hands the copy to a worker. Saves form a chain in which each waits for the one before.
 */
#include "app/core/lyrics/online_lyrics_cache.h"

#include "ks_core/base/atomic_file.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/base/worker_thread.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>

#include <algorithm>

namespace app {
namespace {

nlohmann::ordered_json entryJson(const OnlineLyricsCache::Row& row) {
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["at"] = row.atMs;
    // Held in a variable because items() only refers to the object; a temporary would be gone
    // before the loop ran.
    const nlohmann::ordered_json answer = row.answer.toJson();
    for (const auto& [key, value] : answer.items()) entry[key] = value;
    return entry;
}

} // namespace

OnlineLyricsCache::OnlineLyricsCache(SupportFolder supportFolder, ks::Clock& clock)
    : supportFolder_(std::move(supportFolder)), clock_(clock) {}

// JSON quoting keeps the fields apart: artist "a,b" with title "c" gets another id than artist "a"
// with title "b,c".
QString OnlineLyricsCache::idOf(const LrclibKey& key) {
    const nlohmann::json id = nlohmann::json::array(
        {key.artist.toStdString(), key.title.toStdString(), key.album.toStdString(), key.seconds});
    return QString::fromStdString(id.dump());
}

QString OnlineLyricsCache::filePath() const {
    const QString folder = supportFolder_ ? supportFolder_() : QString();
    // An empty path means there is no place for the file; load and runSave then return early and
    // the answers live in memory only.
    if (folder.isEmpty()) return {};
    return QDir(folder).filePath(QStringLiteral("lyrics/online.json"));
}

QList<OnlineLyricsCache::Row> OnlineLyricsCache::readRows(const QString& path) {
    QFile file(path);
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly))
        throw ks::Error(QStringLiteral("The online lyrics cache could not be read: %1.").arg(file.errorString()));
    const QByteArray bytes = file.readAll();
    file.close();
    // Stateless makes a sequence cut off at the end of the file count as an error. hasError is
    // meaningful only after the text has been decoded.
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    const nlohmann::json json =
        decoder.hasError() ? nlohmann::json(nlohmann::json::value_t::discarded)
                           : nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (json.is_discarded()) {
        setAsideAsBad(path);
        return {};
    }
    // Readable JSON of another version or shape is not set aside; it just gives no rows, and the
    // next save replaces it.
    if (!json.is_object() || !json.contains("version") || !json["version"].is_number() || json["version"] != 2 ||
        !json.contains("entries") || !json["entries"].is_object())
        return {};
    QList<Row> rows;
    for (const auto& [id, value] : json["entries"].items()) {
        // Without a whole-number time the age cannot be told, so only this row is skipped.
        if (!value.is_object() || !value.contains("at") || !value["at"].is_number_integer()) continue;
        rows.append({QString::fromStdString(id), value["at"].get<qint64>(), OnlineLyrics::fromJson(value)});
    }
    return rows;
}

void OnlineLyricsCache::writeRows(const QString& path, const QList<Row>& rows) {
    if (!QDir().mkpath(QFileInfo(path).path()))
        throw ks::Error(QStringLiteral("The folder of the online lyrics cache could not be made."));
    nlohmann::ordered_json entries = nlohmann::ordered_json::object();
    for (const Row& row : rows) entries[row.id.toStdString()] = entryJson(row);
    const nlohmann::ordered_json file{{"version", 2}, {"entries", std::move(entries)}};
    ks::writeFileAtomically(path, QByteArray::fromStdString(file.dump()));
}

bool OnlineLyricsCache::expired(const Entry& entry) const {
    const qint64 lifetime = entry.answer.isEmpty() ? emptyLifetimeMs : lyricsLifetimeMs;
    // An age equal to the lifetime already counts as expired.
    return clock_.nowMs() - entry.atMs >= lifetime;
}

QCoro::Task<void> OnlineLyricsCache::entries() {
    // The task is kept after it ends, so the file is read once and later callers pass straight
    // through.
    if (!loading_) loading_ = std::make_shared<SharedTask<void>>(load());
    const auto loading = loading_;
    co_await loading->wait();
}

QCoro::Task<void> OnlineLyricsCache::load() {
    QList<Row> rows;
    try {
        const QString path = filePath();
        if (path.isEmpty()) co_return;
        std::function<QList<Row>()> work = [path] { return readRows(path); }; // named: see JsonAnswer
        rows = co_await ks::runOnNewThread<QList<Row>>(std::move(work));
    } catch (const std::exception& failure) {
        ks::debugLog(QStringLiteral("the online lyrics cache starts empty: %1").arg(ks::messageOf(failure)));
        co_return;
    }
    QList<Row> kept;
    for (Row& row : rows) {
        if (!expired({row.atMs, row.answer})) kept.append(std::move(row));
    }
    // The parsed object yields its rows by id, not by age, so the order the map relies on is
    // restored here. With 2003 rows kept, the 3 oldest are then skipped.
    std::stable_sort(kept.begin(), kept.end(), [](const Row& a, const Row& b) { return a.atMs < b.atMs; });
    const qsizetype skipped = std::max<qsizetype>(0, kept.size() - capacity);
    for (qsizetype i = skipped; i < kept.size(); ++i) map_.putLast(kept[i].id, {kept[i].atMs, kept[i].answer});
}

QCoro::Task<std::optional<OnlineLyrics>> OnlineLyricsCache::read(LrclibKey key) {
    co_await entries();
    const QString id = idOf(key);
    const Entry* entry = map_.find(id);
    if (!entry) co_return std::nullopt;
    if (expired(*entry)) {
        // Dropped from the map only; the file keeps the entry until the next save.
        map_.remove(id);
        co_return std::nullopt;
    }
    co_return entry->answer;
}

QCoro::Task<void> OnlineLyricsCache::write(LrclibKey key, OnlineLyrics answer) {
    // Loading must end first, or older rows from the file could later replace this answer.
    co_await entries();
    map_.putLast(idOf(key), {clock_.nowMs(), std::move(answer)});
    while (map_.size() > capacity) map_.removeFirst();
    save();
}

QCoro::Task<void> OnlineLyricsCache::saved() {
    if (!lastSave_) co_return;
    const auto last = lastSave_;
    co_await last->wait();
    // Another save may have been queued during the wait, so this repeats until the last one
    // awaited is still the latest.
    if (last != lastSave_) co_await saved();
}

void OnlineLyricsCache::save() {
    // A waiting save has not copied the map yet and will include this change, so several writes
    // during one running save lead to a single further save.
    if (saveWaiting_) return;
    // Set before runSave is called, since that starts at once and may clear the flag before
    // returning; set afterwards, it would stay true and block later saves.
    saveWaiting_ = true;
    auto previous = lastSave_;
    lastSave_ = std::make_shared<SharedTask<void>>(runSave(std::move(previous)));
}

QCoro::Task<void> OnlineLyricsCache::runSave(std::shared_ptr<SharedTask<void>> previous) {
    if (previous) co_await previous->wait(); // never fails
    // Nothing suspends between here and the copy of the map, so a change is either in these rows
    // or queues a new save.
    saveWaiting_ = false;
    QList<Row> rows;
    rows.reserve(map_.size());
    for (const auto& [id, entry] : map_) rows.append({id, entry.atMs, entry.answer});
    const QString path = filePath();
    if (path.isEmpty()) co_return;
    try {
        std::function<void()> work = [path, rows] { writeRows(path, rows); }; // named: see JsonAnswer
        co_await ks::runOnNewThread<void>(std::move(work));
    } catch (const std::exception& failure) {
        // The answers stay in the map, and the next save writes them all again.
        ks::debugLog(QStringLiteral("the online lyrics cache could not be saved: %1").arg(ks::messageOf(failure)));
    }
}

} // namespace app
