/*
 * Points the XDG base folder variables into a temporary directory and puts the old values back on
 * destruction. QStandardPaths reads these variables on Linux, so the folder getters need no paths
 * of their own. The environment belongs to the whole process, so nested objects must go in reverse
 * order of creation.
 */
#include "tests/support/temp_app_support.h"

#include <QDir>
#include <QStandardPaths>

namespace kstest {
namespace {

QString created(const QString& path) {
    QDir().mkpath(path);
    return path;
}

} // namespace

TempAppSupport::TempAppSupport() {
    const std::pair<const char*, const char*> folders[] = {
        {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"}, {"XDG_CACHE_HOME", "cache"},
        {"XDG_STATE_HOME", "state"}, {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto& [variable, folder] : folders) {
        const QByteArray name(variable);
        // An unset variable is kept as nullopt, apart from one set to empty, so that the
        // destructor can unset it again.
        saved_[name] = qEnvironmentVariableIsSet(variable) ? std::optional(qgetenv(variable)) : std::nullopt;
        const QString path = created(dir_.filePath(QString::fromLatin1(folder)));
        // The XDG rules ask for a runtime folder that only its owner can use.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(variable, QFile::encodeName(path));
    }
}

TempAppSupport::~TempAppSupport() {
    for (const auto& [name, value] : saved_) {
        if (value) qputenv(name.constData(), *value);
        else qunsetenv(name.constData());
    }
}

QString TempAppSupport::supportDir() const {
    return created(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString TempAppSupport::configDir() const {
    return created(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

QString TempAppSupport::cacheDir() const {
    return created(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

QString TempAppSupport::filePath(const QString& relative) const { return QDir(supportDir()).filePath(relative); }

} // namespace kstest
