#pragma once

#include "app/sources/server_source.h"
#include "tests/support/fake_backend.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace kstest {

// Saved servers in their live states, as the app state holds them: connected to a fake source,
// down since a time with a failure text, or in an attempt.
class ScopeServers {
public:
    struct Server {
        QString tag;
        QString kind = QStringLiteral("plex");
        QString name;                  // the server's own name
        std::optional<QString> label;  // the user's
        std::optional<QString> url;
        bool connected = true;
        bool connecting = false;
        std::optional<QDateTime> downSince; // for a server that is down: none while it never was up
        std::optional<QString> error;
        std::optional<QString> lastError;
        bool signedOut = false;
        QList<ks::Library> libraries; // of a connected one, raw ids
        QSet<QString> librariesOff;
    };

    app::ServerSource& add(const Server& server) {
        app::SavedServer saved;
        saved.id = server.kind + QLatin1Char(':') + server.tag;
        saved.kind = server.kind;
        saved.tag = server.tag;
        saved.name = server.name;
        saved.label = server.label;
        saved.url = server.url;
        saved.librariesOff = server.librariesOff;
        auto source = std::make_unique<app::ServerSource>(saved);
        if (server.connected) {
            auto* backend = new FakeBackend(saved.id, server.name);
            backend->libraryList = server.libraries;
            source->setBackend(app::OwnedBackend(backend));
            backends.push_back(backend);
        } else if (server.downSince) {
            source->setBackend(app::OwnedBackend(), *server.downSince);
        }
        if (server.lastError) source->setError(server.lastError);
        source->setError(server.error); // none keeps the last failure
        source->connecting = server.connecting;
        source->signedOut = server.signedOut;
        list.push_back(std::move(source));
        return *list.back();
    }

    QList<app::ServerSource*> pointers() const {
        QList<app::ServerSource*> all;
        for (const auto& source : list) all.append(source.get());
        return all;
    }
    QList<const app::ServerSource*> constPointers() const {
        QList<const app::ServerSource*> all;
        for (const auto& source : list) all.append(source.get());
        return all;
    }

    std::vector<std::unique_ptr<app::ServerSource>> list;
    std::vector<FakeBackend*> backends; // owned by their sources
};

} // namespace kstest
