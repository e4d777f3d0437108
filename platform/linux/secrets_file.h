#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace platform {

// Secrets kept in one JSON file that only the user may read or write (mode 0600): the store of a
// session without a protected one. The file is read on first use and rewritten whole through a
// ".tmp" sibling made with the same mode, so no moment exposes it to others. A file that is not
// a JSON object of texts is moved to "<file>.bad" (keeping its mode) and the store starts empty.
class SecretsFile {
public:
    // `onSetAside` is called once the unreadable file was moved aside, with the name it got.
    SecretsFile(QString filePath, std::function<void(const QString&)> log,
                std::function<void(const QString&)> onSetAside = {});

    QString filePath() const { return filePath_; }
    bool exists() const;

    std::optional<QString> read(const QString& key);
    // Throws SecretStoreError when the file cannot be written; memory then keeps the old state.
    void write(const QString& key, const std::optional<QString>& value);
    bool holds(const QString& key);
    QStringList keys();
    // Removes the keys in one rewrite, and the file itself once it holds none. Throws
    // SecretStoreError when the file cannot be changed; memory then keeps the old state.
    void remove(const QStringList& keys);

private:
    void ensureLoaded();
    void save(const nlohmann::ordered_json& values) const;

    QString filePath_;
    std::function<void(const QString&)> log_;
    std::function<void(const QString&)> onSetAside_;
    bool loaded_ = false;
    nlohmann::ordered_json values_ = nlohmann::ordered_json::object();
};

} // namespace platform
