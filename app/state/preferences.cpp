/*
 * Keeps settings as JSON values in memory, in the order of the file, and saves them through a
 * writer created at the first write. Getters read memory alone and give nothing when the key is
 * missing or its value has another type. Setters change memory first and then return the task of
 * the write, so a new value can be read at once, even if saving fails later. When the file exists
 * but could not be read, changes stay in memory and each write reports an error.
 */
#include "app/state/preferences.h"

#include "ks_core/base/atomic_file.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <utility>
#include <cstdio>

namespace app {
namespace {

using nlohmann::ordered_json;

std::string keyOf(const QString& key) {
    return key.toStdString();
}

// Moves an unreadable file aside so that the next write does not destroy what it held.
void setAside(const QString& path, const QString& reason) {
    const QString bad = path + QStringLiteral(".bad");
    // Clears the way for the rename, which on Windows fails when the target exists; one set-aside
    // file is kept at most.
    QFile::remove(bad);
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(bad).constData()) == 0)
        ks::debugLog(QStringLiteral("preferences unreadable, moved to %1: %2").arg(QFileInfo(bad).fileName(), reason));
    else
        ks::debugLog(QStringLiteral("preferences unreadable and not moved aside: %1").arg(reason));
}

} // namespace

// A missing file gives empty settings and is created by a later write. A file that cannot be read
// blocks writing, while one that was read but is no JSON object is moved aside, so writing can go
// on.
Preferences::Preferences(QString filePath) : filePath_(std::move(filePath)) {
    QFile file(filePath_);
    if (!file.exists()) return;
    // Unreadable for now (rights, a passing error): leave it where it is and start from defaults,
    // but never write over it, as that would replace every setting it holds.
    const auto unreadable = [this](const QString& reason) {
        unreadable_ = true;
        ks::debugLog(QStringLiteral("preferences not read, so changes are kept for this session only and %1 is not "
                                    "written over: %2")
                         .arg(QFileInfo(filePath_).fileName(), reason));
    };
    if (!file.open(QIODevice::ReadOnly)) {
        unreadable(file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    // Has to be checked apart, since readAll() returns what it got without reporting a failure; a
    // partial read would otherwise be taken for broken JSON and the file moved away.
    if (file.error() != QFileDevice::NoError) {
        unreadable(file.errorString());
        return;
    }
    // Closed before a possible move, because Windows does not rename a file that is held open.
    file.close();
    // The last argument turns exceptions off: broken text, an empty file included, gives a
    // discarded value.
    ordered_json parsed = ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (parsed.is_discarded()) {
        setAside(filePath_, QStringLiteral("not JSON"));
    } else if (!parsed.is_object()) {
        setAside(filePath_, QStringLiteral("not a JSON object"));
    } else {
        for (auto& [key, value] : parsed.items())
            values_.emplace_back(key, std::make_shared<const ordered_json>(std::move(value)));
    }
}

Preferences::~Preferences() = default;

QString Preferences::defaultFilePath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // The location returned by Qt need not exist yet.
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("preferences.json"));
}

// Gives a pointer into the stored values, to be used before the next change of that key. Callers
// that keep the value must copy it, as value() does.
const ordered_json* Preferences::find(const QString& key) const {
    const std::string wanted = keyOf(key);
    for (const auto& [stored, value] : values_)
        if (stored == wanted) return value.get();
    return nullptr;
}

bool Preferences::contains(const QString& key) const {
    // True for a stored JSON null too, although the typed getters give nothing for it.
    return find(key) != nullptr;
}

QStringList Preferences::keys() const {
    QStringList keys;
    for (const auto& [key, value] : values_) keys.append(QString::fromStdString(key));
    return keys;
}

std::optional<ordered_json> Preferences::value(const QString& key) const {
    const ordered_json* stored = find(key);
    if (!stored) return std::nullopt;
    return *stored;
}

std::optional<bool> Preferences::getBool(const QString& key) const {
    const ordered_json* value = find(key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<qint64> Preferences::getInt(const QString& key) const {
    const ordered_json* value = find(key);
    // A number written with a fraction, such as 3.0, is no integer here and gives nothing.
    if (!value || !value->is_number_integer()) return std::nullopt;
    // The parser stores non-negative integers as unsigned. 9223372036854775808 is one above the
    // largest qint64 and would turn negative in the conversion, so it gives nothing.
    if (value->is_number_unsigned() && value->get<std::uint64_t>() > std::uint64_t(INT64_MAX)) return std::nullopt;
    return value->get<qint64>();
}

std::optional<double> Preferences::getDouble(const QString& key) const {
    const ordered_json* value = find(key);
    // Accepts integers as well: a stored 3 is read as 3.0.
    if (!value || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

std::optional<QString> Preferences::getString(const QString& key) const {
    const ordered_json* value = find(key);
    if (!value || !value->is_string()) return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

std::optional<QStringList> Preferences::getStringList(const QString& key) const {
    const ordered_json* value = find(key);
    if (!value || !value->is_array()) return std::nullopt;
    QStringList list;
    for (const ordered_json& item : *value) {
        // One entry of another type voids the whole list, so a caller does not mistake a part for
        // the full list; an empty array gives an empty list.
        if (!item.is_string()) return std::nullopt;
        list.append(QString::fromStdString(item.get<std::string>()));
    }
    return list;
}

// Like the other setters it passes on the task of put(), which has already changed the value in
// memory when it returns.
QCoro::Task<void> Preferences::setBool(QString key, bool value) {
    return put(std::move(key), value);
}

QCoro::Task<void> Preferences::setInt(QString key, qint64 value) {
    return put(std::move(key), value);
}

QCoro::Task<void> Preferences::setDouble(QString key, double value) {
    return put(std::move(key), value);
}

QCoro::Task<void> Preferences::setString(QString key, QString value) {
    return put(std::move(key), value.toStdString());
}

// Takes the bytes as they are, without a detour through QString.
QCoro::Task<void> Preferences::setUtf8String(QString key, std::string value) {
    return put(std::move(key), ordered_json(std::move(value)));
}

QCoro::Task<void> Preferences::setStringList(QString key, QStringList value) {
    ordered_json list = ordered_json::array();
    for (const QString& item : value) list.push_back(item.toStdString());
    return put(std::move(key), std::move(list));
}

// An existing key keeps its place and a new one goes to the end, so the order of the settings
// stays stable. Stored values are const and shared: a change swaps the pointer and leaves the old
// value intact for whoever still holds it.
QCoro::Task<void> Preferences::put(QString key, ordered_json value) {
    const std::string name = keyOf(key);
    auto shared = std::make_shared<const ordered_json>(std::move(value));
    const auto found = std::find_if(values_.begin(), values_.end(), [&](const auto& item) { return item.first == name; });
    if (found == values_.end()) {
        values_.emplace_back(name, std::move(shared));
        return writeFile();
    }
    // The old value is not released here but goes along with the write.
    PreferencesWriter::Value old = std::exchange(found->second, std::move(shared));
    return writeFile(std::move(old));
}

QCoro::Task<void> Preferences::remove(QString key) {
    const std::string name = keyOf(key);
    const auto found = std::find_if(values_.begin(), values_.end(), [&](const auto& item) { return item.first == name; });
    // Removing a key that is not there succeeds without a write.
    if (found == values_.end()) co_return;
    PreferencesWriter::Value old = std::move(found->second);
    values_.erase(found);
    co_await writeFile(std::move(old));
}

bool Preferences::flush(std::chrono::milliseconds limit) {
    // Without a writer nothing was ever handed over for saving, so there is nothing to wait for.
    return !writer_ || writer_->flush(limit);
}

QCoro::Task<void> Preferences::writeFile(PreferencesWriter::Value dropped) {
    // Thrown inside the coroutine, so the error reaches whoever awaits the task, and the change in
    // memory stands.
    if (unreadable_)
        throw ks::Error(QStringLiteral("The preferences file %1 could not be read, so it is not written over; the "
                                       "change lasts until the program ends.")
                            .arg(QDir::toNativeSeparators(filePath_)));
    if (!writer_) writer_ = std::make_unique<PreferencesWriter>(filePath_);
    std::vector<PreferencesWriter::Value> letGo;
    if (dropped) letGo.push_back(std::move(dropped));
    // Hands over all settings, not just the changed one, as they are at this moment.
    const QFuture<void> written = writer_->write(values_, std::move(letGo));
    co_await written;
}

} // namespace app
