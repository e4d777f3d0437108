#pragma once

#include "app/core/combined/combined_backend.h"
#include "app/state/app_settings.h"
#include "app/sources/app_state.h"
#include "app/state/library_filter.h"
#include "app/state/notices.h"
#include "app/state/preferences.h"
#include "app/state/secret_store.h"
#include "app/sources/server_reopening.h"
#include "platform/secret_store.h"
#include "tests/support/fake_backend.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

namespace kstest {

// A real app state over a real preferences file and folder library in a temporary folder, whose
// saved servers open as the test scripts them: with fake sources of given libraries, failing with
// a given text, or (`real`) as the program opens them, at their address with their secret
// record. The library filter and the settings are the real ones over the same file.
class ScopeState {
public:
    struct Server {
        QString tag;
        QString kind = QStringLiteral("jellyfin");
        QString label;
        std::optional<QString> url;
        QStringList libraries; // names; ids are "1", "2", ...
        std::optional<QString> failure; // the server does not open
        bool real = false;              // opened by the program's own reopening
        std::optional<QString> user;
        app::SecretRecord secret;       // what the secret store holds for a real one
    };

    // Makes the source of a server that opens (a FakeBackend when not given).
    using Maker = std::function<FakeBackend*(const QString& tag, const QString& label)>;

    explicit ScopeState(const QList<Server>& servers, const QStringList& selected = {}, Maker maker = {})
        : servers_(servers), maker_(std::move(maker)) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const Server& server : servers) {
            app::SavedServer saved;
            saved.id = server.kind + QStringLiteral(":") + server.tag;
            saved.kind = server.kind;
            saved.tag = server.tag;
            saved.name = server.label + QStringLiteral(" server");
            saved.label = server.label;
            saved.url = server.url;
            saved.user = server.user;
            list.push_back(saved.toJson());
        }
        const nlohmann::ordered_json values = {{"servers", list.dump()}};
        QFile file(dir.filePath(QStringLiteral("preferences.json")));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(QByteArray::fromStdString(values.dump()));
        file.close();
        preferences = std::make_unique<app::Preferences>(dir.filePath(QStringLiteral("preferences.json")));
        settings.load(*preferences);
        filter = std::make_unique<app::LibraryFilter>(preferences.get());

        app::AppStateOptions options;
        options.clock = &clock;
        options.reopening = std::make_unique<Scripted>(*this);
        options.probe = [](QUrl) -> QCoro::Task<bool> { co_return false; };
        state = std::make_unique<app::AppState>(
            app::AppStateParts{combined, settings, secrets, notices, nullptr, nullptr, nullptr, nullptr, dir.path()},
            std::move(options));
        bool done = false;
        auto run = [](app::AppState& s, bool& flag) -> QCoro::Task<void> {
            co_await s.init();
            flag = true;
        };
        run(*state, done);
        runUntil([&] { return done; });
        // A selection saved for the scope, as a narrowing from an earlier run.
        if (!selected.isEmpty())
            runTask(preferences->setStringList(QStringLiteral("libraries.selected.") + state->filterKey(), selected));
        filter->useSource(state->filterKey());
    }
    ~ScopeState() {
        runUntil([this] { return !state->savingServers(); });
        state->dispose();
    }

    // The next reopening of that server opens it (or fails) as scripted now, after `holdMs` on the
    // fake clock.
    void script(const QString& tag, std::optional<QString> failure, qint64 holdMs = 0) {
        for (Server& server : servers_)
            if (server.tag == tag) server.failure = std::move(failure);
        holds_.insert(tag, holdMs);
    }

    QTemporaryDir dir;
    FakeClock clock;
    std::unique_ptr<app::Preferences> preferences;
    app::AppSettings settings;
    app::SecretStore secrets{std::make_unique<Memory>()};
    app::Notices notices;
    app::CombinedBackend combined;
    std::unique_ptr<app::LibraryFilter> filter;
    std::unique_ptr<app::AppState> state;

private:
    class Memory : public platform::SecretStore {
    public:
        QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
        QCoro::Task<void> write(QString, std::optional<QString>) override { co_return; }
    };
    class Scripted : public app::ServerReopening {
    public:
        explicit Scripted(ScopeState& owner) : owner_(owner) {}
        QCoro::Task<app::Reopened> reopen(const app::ServerSource& source, app::SecretRecord) override {
            const QString tag = source.saved.tag;
            if (const qint64 hold = owner_.holds_.value(tag); hold > 0) co_await owner_.clock.sleep(hold);
            for (const Server& server : owner_.servers_) {
                if (server.tag != tag) continue;
                if (server.real) {
                    app::BackendReopening reopening(owner_.secrets);
                    QCoro::Task<app::Reopened> opening = reopening.reopen(source, server.secret);
                    co_return co_await std::move(opening);
                }
                if (server.failure) co_return app::Reopened{{}, server.failure, false};
                FakeBackend* backend = owner_.maker_ ? owner_.maker_(tag, server.label)
                                                     : new FakeBackend(QStringLiteral("fake:") + tag, server.label);
                for (qsizetype i = 0; i < server.libraries.size(); ++i)
                    backend->libraryList.append({QString::number(i + 1), server.libraries[i]});
                co_return app::Reopened{app::OwnedBackend(backend), std::nullopt, false};
            }
            co_return app::Reopened{{}, QStringLiteral("Could not connect: not scripted"), false};
        }

    private:
        ScopeState& owner_;
    };

    QList<Server> servers_;
    Maker maker_;
    QHash<QString, qint64> holds_;
};

} // namespace kstest
