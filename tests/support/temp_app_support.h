#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <optional>

namespace kstest {

// A private application-support, configuration and cache folder for one test: while it lives,
// QStandardPaths answers with folders inside a temporary directory that is removed afterwards.
class TempAppSupport {
public:
    TempAppSupport();
    ~TempAppSupport();
    TempAppSupport(const TempAppSupport&) = delete;
    TempAppSupport& operator=(const TempAppSupport&) = delete;

    QString root() const { return dir_.path(); }
    QString supportDir() const;  // QStandardPaths::AppDataLocation, created
    QString configDir() const;   // QStandardPaths::AppConfigLocation, created
    QString cacheDir() const;    // QStandardPaths::CacheLocation, created
    QString filePath(const QString& relative) const; // inside supportDir()

private:
    QTemporaryDir dir_;
    std::map<QByteArray, std::optional<QByteArray>> saved_;
};

} // namespace kstest
