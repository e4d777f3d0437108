#include "app/state/preferences.h"

#include "ks_core/base/atomic_file.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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
    QFile::remove(bad);
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(bad).constData()) == 0)
        ks::debugLog(QStringLiteral("preferences unreadable, moved to %1: %2").arg(QFileInfo(bad).fileName(), reason));
    else
        ks::debugLog(QStringLiteral("preferences unreadable and not moved aside: %1").arg(reason));
}

} // namespace

Preferences::Preferences(QString filePath) : filePath_(std::move(filePath)) {
    QFile file(filePath_);
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) {
        // Unreadable for now (rights, a passing error): leave it where it is, start from defaults.
        ks::debugLog(QStringLiteral("preferences not read: %1").arg(file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    ordered_json parsed = ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (parsed.is_discarded()) {
        setAside(filePath_, QStringLiteral("not JSON"));
    } else if (!parsed.is_object()) {
        setAside(filePath_, QStringLiteral("not a JSON object"));
    } else {
        values_ = std::move(parsed);
    }
}

QString Preferences::defaultFilePath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("preferences.json"));
}

const ordered_json* Preferences::find(const QString& key) const {
    const auto it = values_.find(keyOf(key));
    return it == values_.end() ? nullptr : &*it;
}

bool Preferences::contains(const QString& key) const {
    return find(key) != nullptr;
}

QStringList Preferences::keys() const {
    QStringList keys;
    for (const auto& [key, value] : values_.items()) keys.append(QString::fromStdString(key));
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
    if (!value || !value->is_number_integer()) return std::nullopt;
    if (value->is_number_unsigned() && value->get<std::uint64_t>() > std::uint64_t(INT64_MAX)) return std::nullopt;
    return value->get<qint64>();
}

std::optional<double> Preferences::getDouble(const QString& key) const {
    const ordered_json* value = find(key);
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
        if (!item.is_string()) return std::nullopt;
        list.append(QString::fromStdString(item.get<std::string>()));
    }
    return list;
}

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

QCoro::Task<void> Preferences::setStringList(QString key, QStringList value) {
    ordered_json list = ordered_json::array();
    for (const QString& item : value) list.push_back(item.toStdString());
    return put(std::move(key), std::move(list));
}

QCoro::Task<void> Preferences::put(QString key, ordered_json value) {
    values_[keyOf(key)] = std::move(value);
    writeFile();
    co_return;
}

QCoro::Task<void> Preferences::remove(QString key) {
    if (values_.erase(keyOf(key)) == 0) co_return;
    writeFile();
}

void Preferences::writeFile() const {
    const QString folder = QFileInfo(filePath_).absolutePath();
    if (!QDir().mkpath(folder))
        throw ks::Error(QStringLiteral("Could not create the folder %1.").arg(QDir::toNativeSeparators(folder)));
    ks::writeFileAtomically(filePath_, QByteArray::fromStdString(values_.dump(2)));
}

} // namespace app
