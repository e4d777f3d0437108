#pragma once

// An app state over a real profile folder (preferences file, folder library database) with its
// secrets in memory, for the tests of adding, reopening and keeping sources against servers on
// 127.0.0.1.

#include "app/backends/local/local_backend.h"
#include "app/core/combined/combined_backend.h"
#include "app/state/app_settings.h"
#include "app/sources/app_state.h"
#include "app/state/notices.h"
#include "app/state/preferences.h"
#include "app/state/secret_store.h"
#include "platform/secret_store.h"
#include "platform/url_opener.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace sourcestest {

using nlohmann::ordered_json;

// Secrets in memory, answered at once; writes fail with the refusal while one is set.
class MemorySecrets : public platform::SecretStore {
public:
    QHash<QString, QString> values;
    std::optional<QString> refusal;
    QCoro::Task<std::optional<QString>> read(QString key) override {
        if (!values.contains(key)) co_return std::nullopt;
        co_return values.value(key);
    }
    QCoro::Task<void> write(QString key, std::optional<QString> value) override {
        if (refusal) throw platform::SecretStoreError(*refusal);
        if (value) values.insert(key, *value);
        else values.remove(key);
        co_return;
    }
};

class RecordingOpener : public platform::UrlOpener {
public:
    bool open(const QUrl& address) override {
        opened.append(address);
        return answer;
    }
    QList<QUrl> opened;
    bool answer = true;
};

class SourcesTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (state) {
            EXPECT_TRUE(kstest::runUntil([this] { return !state->savingServers(); }));
            // A folder scan still running would outlive the folder library.
            if (app::LocalBackend* folders = state->folders()) {
                EXPECT_TRUE(kstest::runUntil([folders] { return !folders->scanning() && !folders->isDraining(); }, std::chrono::seconds(30)));
            }
        }
        state.reset();
        if (preferences) preferences->flush();
    }

    QString path(const QString& relative) const { return QDir(dir.path()).filePath(relative); }

    // Preferences as given (each a stored value), before the state is made.
    void writePreferences(const ordered_json& values) {
        QFile file(path(QStringLiteral("preferences.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(values.dump()));
        file.close();
        preferences = std::make_unique<app::Preferences>(path(QStringLiteral("preferences.json")));
    }
    void saveServers(const QList<ordered_json>& entries, ordered_json more = ordered_json::object()) {
        ordered_json array = ordered_json::array();
        for (const auto& entry : entries) array.push_back(entry);
        more["servers"] = array.dump();
        writePreferences(more);
    }

    // Makes the state; with `fakeClock` it runs on the test's clock (the PIN polls), else on the
    // system's.
    app::AppState& make(bool fakeClock = false, std::optional<app::PlexAccountSites> plex = std::nullopt) {
        if (!preferences) writePreferences(ordered_json::object());
        settings.load(*preferences);
        app::AppStateOptions options;
        if (fakeClock) options.clock = &clock;
        options.plexSites = plex;
        options.browser = &browser;
        if (!realShares)
            options.pathExists = [this](QString folder) -> QCoro::Task<bool> { co_return QFileInfo(folder).isDir() || sharesThere.contains(folder); };
        state = std::make_unique<app::AppState>(
            app::AppStateParts{combined, settings, secrets, notices, nullptr, nullptr, nullptr, nullptr, dir.path()},
            std::move(options));
        return *state;
    }
    // Makes the state and runs its start to the end.
    app::AppState& started(bool fakeClock = false, std::optional<app::PlexAccountSites> plex = std::nullopt) {
        app::AppState& s = make(fakeClock, plex);
        kstest::runTask(s.init(), std::chrono::seconds(30));
        return s;
    }

    std::optional<ordered_json> secretOf(const QString& key) const {
        if (!memory->values.contains(key)) return std::nullopt;
        return ordered_json::parse(memory->values.value(key).toStdString());
    }
    ordered_json storedServers() {
        preferences->flush();
        return ordered_json::parse(preferences->getString(QStringLiteral("servers")).value_or("[]").toStdString());
    }

    // Every file of the profile folder that holds one of the texts, as "<file>: <text>".
    QStringList leaks(const QStringList& texts) {
        preferences->flush();
        QStringList found;
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QByteArray bytes = f.readAll();
            for (const QString& text : texts)
                if (!text.isEmpty() && bytes.contains(text.toUtf8())) found.append(QDir(dir.path()).relativeFilePath(file) + QStringLiteral(": ") + text);
        }
        for (const QString& line : log.lines())
            for (const QString& text : texts)
                if (!text.isEmpty() && line.contains(text)) found.append(QStringLiteral("log: ") + line);
        return found;
    }

    QTemporaryDir dir;
    kstest::LogCapture log;
    kstest::FakeClock clock;
    std::unique_ptr<app::Preferences> preferences;
    app::AppSettings settings;
    MemorySecrets* memory = new MemorySecrets;
    app::SecretStore secrets{std::unique_ptr<platform::SecretStore>(memory)};
    app::Notices notices;
    app::CombinedBackend combined;
    RecordingOpener browser;
    QSet<QString> sharesThere;
    // Whether a share path is looked for where the system mounts it, rather than in sharesThere.
    bool realShares = false;
    std::unique_ptr<app::AppState> state;
};

} // namespace sourcestest
