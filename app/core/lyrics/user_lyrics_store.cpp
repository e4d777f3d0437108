/*
 * Holds the user's lyrics and the sidecar records in memory, backed by one JSON file. Access
 * starts at data(), which loads the file on a worker thread and lets callers that arrive meanwhile
 * share that load. Changes go through update(), which edits the memory first, waits for save() and
 * rolls back if saving fails. save() joins callers to a save that has not started yet, and
 * runSave() keeps the saves in sequence, so two writes of the file do not overlap.
 */
#include "app/core/lyrics/user_lyrics_store.h"

#include "ks_core/base/atomic_file.h"
#include "ks_core/base/log.h"
#include "ks_core/base/worker_thread.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>

#include <nlohmann/json.hpp>

namespace app {
namespace {

std::string lyricsUtf8(const QString& text) { return text.toStdString(); }
// Throws when the value is not a string, so callers check with isString() first.
QString text(const nlohmann::json& value) { return QString::fromStdString(value.get<std::string>()); }

bool isString(const nlohmann::json& object, const char* key) {
    return object.contains(key) && object[key].is_string();
}

} // namespace

QString toString(UserLyricsFrom from) {
    return from == UserLyricsFrom::file ? QStringLiteral("file") : QStringLiteral("pasted");
}

std::optional<UserLyricsFrom> userLyricsFromString(const QString& name) {
    if (name == QLatin1String("file")) return UserLyricsFrom::file;
    if (name == QLatin1String("pasted")) return UserLyricsFrom::pasted;
    return std::nullopt;
}

UserLyricsStoreException::UserLyricsStoreException(bool reading)
    : ks::Error(reading ? QStringLiteral("The lyrics kept on this device cannot be read")
                        : QStringLiteral("The lyrics kept on this device cannot be saved")),
      reading_(reading) {}

UserLyricsStore::UserLyricsStore(SupportFolder supportFolder) : supportFolder_(std::move(supportFolder)) {}

// A JSON array quotes each part, so a comma inside one cannot make two keys alike: "a" and "b,c"
// stay distinct from "a,b" and "c". The result is also the key in the file, so another form would
// no longer find saved entries.
QString UserLyricsStore::idOf(const LyricsKey& key) {
    return QString::fromStdString(
        nlohmann::json::array({lyricsUtf8(key.sourceId), lyricsUtf8(key.itemId), lyricsUtf8(key.mediaKey)}).dump());
}

QString UserLyricsStore::filePath() const {
    const QString folder = supportFolder_ ? supportFolder_() : QString();
    if (folder.isEmpty()) return {};
    return QDir(folder).filePath(QStringLiteral("lyrics/user.json"));
}

// Runs on the worker thread and touches no members. A missing file gives empty data, but a failed
// read throws, so that a file that is merely out of reach is not taken for an empty one and saved
// over.
UserLyricsStore::Data UserLyricsStore::loadFrom(const QString& path) {
    Data data;
    if (path.isEmpty())
        throw ks::Error(QStringLiteral("There is no folder for the lyrics kept on this device."));
    QFile file(path);
    if (!file.exists()) return data;
    if (!file.open(QIODevice::ReadOnly))
        throw ks::Error(QStringLiteral("The lyrics kept on this device could not be read: %1.").arg(file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got even after an error, so the error has to be asked for.
    if (file.error() != QFileDevice::NoError)
        throw ks::Error(QStringLiteral("The lyrics kept on this device could not be read: %1.").arg(file.errorString()));
    file.close();
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    // Invalid UTF-8 is handled like broken JSON instead of being kept with replacement characters.
    // With exceptions turned off, parse() reports bad input as a discarded value.
    const nlohmann::json json = decoder.hasError() ? nlohmann::json(nlohmann::json::value_t::discarded)
                                                   : nlohmann::json::parse(decoded.toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("version") || !json["version"].is_number() ||
        json["version"] != 1) {
        setAsideAsBad(path);
        return data;
    }
    if (json.contains("lyrics") && json["lyrics"].is_object()) {
        for (const auto& [id, value] : json["lyrics"].items()) {
            // A malformed entry is skipped by itself and the rest are kept. Since a save writes
            // only what is in memory, the skipped entry is absent from the next saved file.
            if (!value.is_object() || !isString(value, "text") || !isString(value, "from")) continue;
            const auto from = userLyricsFromString(text(value["from"]));
            if (!from) continue;
            data.lyrics.putLast(QString::fromStdString(id), {*from, text(value["text"])});
        }
    }
    if (json.contains("sidecars") && json["sidecars"].is_object()) {
        for (const auto& [audio, value] : json["sidecars"].items()) {
            if (!value.is_object() || !isString(value, "path") || !isString(value, "print")) continue;
            data.sidecars.putLast(QString::fromStdString(audio), {text(value["path"]), text(value["print"])});
        }
    }
    return data;
}

// The ordered JSON type keeps the order of insertion, so the file lists entries in the order of
// the maps.
QByteArray UserLyricsStore::textOf(const Data& data) {
    nlohmann::ordered_json lyrics = nlohmann::ordered_json::object();
    for (const auto& [id, entry] : data.lyrics)
        lyrics[lyricsUtf8(id)] = nlohmann::ordered_json{{"text", lyricsUtf8(entry.text)}, {"from", lyricsUtf8(toString(entry.from))}};
    nlohmann::ordered_json sidecars = nlohmann::ordered_json::object();
    for (const auto& [audio, record] : data.sidecars)
        sidecars[lyricsUtf8(audio)] = nlohmann::ordered_json{{"path", lyricsUtf8(record.path)}, {"print", lyricsUtf8(record.print)}};
    const nlohmann::ordered_json file{{"version", 1}, {"lyrics", std::move(lyrics)}, {"sidecars", std::move(sidecars)}};
    return QByteArray::fromStdString(file.dump());
}

QCoro::Task<UserLyricsStore::Data*> UserLyricsStore::data() {
    if (data_) co_return &*data_;
    if (!loading_) {
        // The path is settled once, so that loading and saving use the same file even if the
        // folder function later gives another answer.
        if (!resolvedPath_) resolvedPath_ = filePath();
        const QString path = *resolvedPath_;
        std::function<Data()> work = [path] { return loadFrom(path); }; // named: see JsonAnswer
        // The function is passed as a parameter because a coroutine keeps its parameters but not
        // the captures of its lambda, which is gone after this statement.
        loading_ = std::make_shared<SharedTask<Data>>(
            [](std::function<Data()> read) -> QCoro::Task<Data> {
                co_return co_await ks::runOnNewThread<Data>(std::move(read));
            }(std::move(work)));
    }
    // This copy keeps the shared load alive while waiting, even when another caller resets the
    // member.
    const auto loading = loading_;
    try {
        Data loaded = co_await loading->wait();
        // Several callers can wake from the same load. Only the first may store the result, or a
        // later one would wipe out changes made to the memory in between.
        if (!data_) data_ = std::move(loaded);
        lastReadFailed_ = false;
    } catch (const std::exception& failure) {
        // Another waiter may already have started a new attempt, so only the load that failed is
        // cleared; the next call then tries again.
        if (loading_ == loading) loading_.reset();
        lastReadFailed_ = true;
        ks::debugLog(QStringLiteral("the lyrics kept on this device could not be read: %1").arg(ks::messageOf(failure)));
        throw UserLyricsStoreException(true);
    }
    co_return &*data_;
}

QCoro::Task<void> UserLyricsStore::load() { co_await data(); }

// A store that cannot be loaded looks the same as a missing entry here, as in sidecar() and
// audioFor(), whereas update() and remove() let the exception out.
QCoro::Task<std::optional<UserLyricsEntry>> UserLyricsStore::read(LyricsKey key) {
    try {
        Data* data = co_await this->data();
        if (const auto* entry = data->lyrics.find(idOf(key))) co_return *entry;
    } catch (const UserLyricsStoreException&) {
    }
    co_return std::nullopt;
}

QCoro::Task<void> UserLyricsStore::write(LyricsKey key, QString text, UserLyricsFrom from) {
    Changes changes;
    changes.lyrics.append({key, UserLyricsEntry{from, text}});
    co_await update(std::move(changes));
}

QCoro::Task<bool> UserLyricsStore::remove(LyricsKey key) {
    Data* data = co_await this->data();
    if (!data->lyrics.contains(idOf(key))) co_return false;
    Changes changes;
    changes.lyrics.append({key, std::nullopt});
    co_await update(std::move(changes));
    co_return true;
}

QCoro::Task<std::optional<SidecarRecord>> UserLyricsStore::sidecar(QString audioPath) {
    try {
        Data* data = co_await this->data();
        if (const auto* record = data->sidecars.find(audioPath)) co_return *record;
    } catch (const UserLyricsStoreException&) {
    }
    co_return std::nullopt;
}

QCoro::Task<QStringList> UserLyricsStore::audioFor(QString sidecarPath) {
    QStringList audio;
    try {
        Data* data = co_await this->data();
        for (const auto& [path, record] : data->sidecars) {
            if (record.path == sidecarPath) audio.append(path);
        }
    } catch (const UserLyricsStoreException&) {
    }
    co_return audio;
}

// Only clears the record; new records arrive through update().
QCoro::Task<void> UserLyricsStore::setSidecar(QString audioPath) {
    Changes changes;
    changes.sidecars.append({audioPath, std::nullopt});
    co_await update(std::move(changes));
}

// After the load, all edits are made without a suspension, so other coroutines on this thread do
// not see half a batch. Each real change adds a step that restores the old value.
QCoro::Task<void> UserLyricsStore::update(Changes changes) {
    Data* data = co_await this->data();
    QList<std::function<void()>> undo;
    for (const auto& [key, value] : changes.lyrics) {
        const QString id = idOf(key);
        const auto* found = data->lyrics.find(id);
        // The old value is copied, since the found pointer may not survive the change to the map.
        const std::optional<UserLyricsEntry> old = found ? std::optional(*found) : std::nullopt;
        if (old == value) continue;
        if (value) data->lyrics.set(id, *value);
        else data->lyrics.remove(id);
        undo.append([this, id, old] {
            if (old) data_->lyrics.set(id, *old);
            else data_->lyrics.remove(id);
        });
    }
    for (const auto& [audio, value] : changes.sidecars) {
        const auto* found = data->sidecars.find(audio);
        const std::optional<SidecarRecord> old = found ? std::optional(*found) : std::nullopt;
        if (old == value) continue;
        if (value) data->sidecars.set(audio, *value);
        else data->sidecars.remove(audio);
        undo.append([this, audio = audio, old] {
            if (old) data_->sidecars.set(audio, *old);
            else data_->sidecars.remove(audio);
        });
    }
    // When every value was already as asked, the file is not written.
    if (undo.isEmpty()) co_return;
    try {
        co_await save();
    } catch (const UserLyricsStoreException&) {
        // Undone in reverse, so a key changed twice in a batch returns to its first value: A to B
        // to C goes back through B to A.
        for (auto step = undo.rbegin(); step != undo.rend(); ++step) (*step)();
        throw;
    }
}

QCoro::Task<void> UserLyricsStore::save() {
    // A waiting save has not taken its bytes yet, so it will include this caller's change. With
    // one save writing and one waiting, two more callers join the waiting one, and four updates
    // cost two writes.
    if (pendingSave_) {
        const auto pending = pendingSave_;
        co_await pending->wait();
        co_return;
    }
    auto previous = lastSave_;
    auto run = std::make_shared<SharedTask<void>>(runSave(std::move(previous)));
    lastSave_ = run;
    // The task runs at once up to its first suspension. If it is still waiting for the previous
    // save, later callers may join it; if it has started, its bytes are already taken and they may
    // not.
    if (!saveStarted_) pendingSave_ = run;
    co_await run->wait();
}

QCoro::Task<void> UserLyricsStore::runSave(std::shared_ptr<SharedTask<void>> previous) {
    // Must be reset before the first wait, because save() reads it as soon as this call returns.
    saveStarted_ = false;
    if (previous) {
        try {
            co_await previous->wait();
        } catch (...) {
            // the failure was its own callers'
        }
    }
    saveStarted_ = true;
    // Closing the save to newcomers and taking the bytes happen without a suspension between them,
    // so each change that joined is in the bytes and a later one begins a new save.
    pendingSave_.reset();
    const QByteArray bytes = textOf(*data_);
    const QString path = resolvedPath_.value_or(QString());
    try {
        if (path.isEmpty()) throw ks::Error(QStringLiteral("There is no folder for the lyrics kept on this device."));
        // The worker gets copies of the path and the bytes, so the data in memory may change while
        // it writes.
        std::function<void()> work = [path, bytes] { // named: see JsonAnswer
            if (!QDir().mkpath(QFileInfo(path).path()))
                throw ks::Error(QStringLiteral("The folder of the lyrics kept on this device could not be made."));
            ks::writeFileAtomically(path, bytes);
        };
        co_await ks::runOnNewThread<void>(std::move(work));
    } catch (const std::exception& failure) {
        ks::debugLog(QStringLiteral("the lyrics kept on this device could not be saved: %1").arg(ks::messageOf(failure)));
        // Failures of the write leave as this one type, which is what update() catches to roll
        // back.
        throw UserLyricsStoreException(false);
    }
}

} // namespace app
