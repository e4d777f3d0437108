#pragma once

#include "app/state/preferences_writer.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace app {

// The preferences file: typed values (booleans, integers, doubles, texts, lists of texts) under
// text keys, held in memory and written whole, as one JSON object, through a ".tmp" sibling that
// then replaces the file. The file is written on a thread of its own (PreferencesWriter); going,
// the store waits a few seconds for the last write. Only the UI thread uses it.
//
// A typed read answers nothing when the key is absent or holds a value of another type, so a
// hand-edited or damaged value counts as absent for its reader.
class Preferences {
public:
    // Reads the file. A missing file gives an empty store; a file that is not a JSON object is
    // moved to "<file>.bad" (replacing an older one), logged, and the store starts empty. A file
    // that is there but cannot be opened or read is left as it is and logged once; the store
    // starts empty and never writes over it: every write fails, the memory keeps the change.
    explicit Preferences(QString filePath);
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // The file of the running program: "preferences.json" in the configuration folder.
    static QString defaultFilePath();

    QString filePath() const { return filePath_; }

    bool contains(const QString& key) const;
    QStringList keys() const; // in stored order

    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const; // an integer reads as a double too
    std::optional<QString> getString(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const; // only when every item is a text
    // The stored value as it is, whatever its type.
    std::optional<nlohmann::ordered_json> value(const QString& key) const;

    // Each write changes memory at once, then writes the file; the task completes once the change
    // is in the file. A failed write fails the task with a ks::Error, the memory keeps the change
    // and the next write carries it to the file.
    QCoro::Task<void> setBool(QString key, bool value);
    QCoro::Task<void> setInt(QString key, qint64 value);
    QCoro::Task<void> setDouble(QString key, double value);
    QCoro::Task<void> setString(QString key, QString value);
    // The same for a text given as UTF-8, such as a long JSON text made on another thread: it is
    // kept as it is, without a conversion on this thread.
    QCoro::Task<void> setUtf8String(QString key, std::string value);
    QCoro::Task<void> setStringList(QString key, QStringList value);
    // Removing an absent key writes nothing.
    QCoro::Task<void> remove(QString key);

    // Blocks until every write so far is in the file (or has failed), at most `limit`; false when
    // the time ran out. For the end of the program, and for readers of the file itself.
    bool flush(std::chrono::milliseconds limit = PreferencesWriter::flushLimit);

private:
    QCoro::Task<void> put(QString key, nlohmann::ordered_json value);
    // `dropped`: a value just replaced or removed, let go on the writing thread.
    QCoro::Task<void> writeFile(PreferencesWriter::Value dropped = {});
    const nlohmann::ordered_json* find(const QString& key) const;

    QString filePath_;
    bool unreadable_ = false; // the file is there but could not be read
    // The values in file order. Each is shared with the writes in flight and never changed: a new
    // value replaces it.
    PreferencesWriter::Values values_;
    std::unique_ptr<PreferencesWriter> writer_;
};

} // namespace app
