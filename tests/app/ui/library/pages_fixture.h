#pragma once

// The library pages over a real app state: a real preferences file and folder library in a
// temporary folder, one saved server that opens as a source kept in memory (tag "sa", libraries
// "Music" and "Audiobooks"), and the real stores. The server's pictures are PNG files made in the
// folder, so covers really load; a picture key starting "broken" names a file that is not there.

#include "app/core/combined/combined_backend.h"
#include "app/smart/smart_playlists.h"
#include "app/state/app_settings.h"
#include "app/sources/app_state.h"
#include "app/state/library_filter.h"
#include "app/state/notices.h"
#include "app/state/playlists_store.h"
#include "app/state/preferences.h"
#include "app/state/ratings_store.h"
#include "app/state/saved_radios.h"
#include "app/sources/saved_server.h"
#include "app/state/secret_store.h"
#include "app/sources/server_reopening.h"
#include "app/sources/server_source.h"
#include "app/state/turned_off.h"
#include "platform/secret_store.h"
#include "app/ui/library/common/library_pages.h"
#include "tests/support/fake_backend.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <memory>

namespace kstest {

// A source in memory whose pictures are files: "<folder>/<key>.png", made on first use in a
// colour of the key (none for a key starting "broken").
class CoverBackend : public FakeBackend {
public:
    CoverBackend(QString sourceId, QString name, QString folder)
        : FakeBackend(std::move(sourceId), std::move(name)), folder_(std::move(folder)) {}

    std::optional<QUrl> imageUri(const QString& key, int) const override {
        if (key.isEmpty()) return std::nullopt;
        const QString path = QDir(folder_).filePath(key + QStringLiteral(".png"));
        if (!key.startsWith(QLatin1String("broken")) && !QFile::exists(path)) {
            QImage image(64, 64, QImage::Format_RGB32);
            const size_t hue = qHash(key) % 360;
            image.fill(QColor::fromHsv(int(hue), 150, 200));
            image.save(path);
        }
        return QUrl::fromLocalFile(path);
    }

private:
    QString folder_;
};

// The stores the library pages read, over a preferences file in a temporary folder that holds
// `values` from the start, and what an app state needs beside them.
class PageStores {
public:
    explicit PageStores(const nlohmann::ordered_json& values = nlohmann::ordered_json::object()) {
        QFile file(dir.filePath(QStringLiteral("preferences.json")));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(QByteArray::fromStdString(values.dump()));
        file.close();
        preferences = std::make_unique<app::Preferences>(dir.filePath(QStringLiteral("preferences.json")));
        settings.load(*preferences);
        filter = std::make_unique<app::LibraryFilter>(preferences.get());
        turnedOff = std::make_unique<app::TurnedOff>(preferences.get());
        playlists = std::make_unique<app::PlaylistsStore>(preferences.get(), clock);
        smart = std::make_unique<app::SmartPlaylists>(preferences.get());
        radios = std::make_unique<app::SavedRadios>(preferences.get(), clock);
    }

    // The stores as the pages take them, over `state`.
    app::LibraryPages::Stores storesOver(app::AppState& state) {
        app::LibraryPages::Stores stores;
        stores.settings = &settings;
        stores.app = &state;
        stores.filter = filter.get();
        stores.playlists = playlists.get();
        stores.radios = radios.get();
        stores.ratings = &ratings;
        stores.turnedOff = turnedOff.get();
        stores.smart = smart.get();
        return stores;
    }

    QTemporaryDir dir;
    FakeClock clock;
    std::unique_ptr<app::Preferences> preferences;
    app::AppSettings settings;
    app::SecretStore secrets{std::make_unique<Memory>()};
    app::Notices notices;
    app::CombinedBackend combined;
    std::unique_ptr<app::LibraryFilter> filter;
    std::unique_ptr<app::TurnedOff> turnedOff;
    std::unique_ptr<app::PlaylistsStore> playlists;
    std::unique_ptr<app::SmartPlaylists> smart;
    std::unique_ptr<app::SavedRadios> radios;
    app::RatingsStore ratings;

private:
    class Memory : public platform::SecretStore {
    public:
        QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
        QCoro::Task<void> write(QString, std::optional<QString>) override { co_return; }
    };
};

class PagesState : public PageStores {
public:
    PagesState() : PageStores(savedServer()) {
        QDir(dir.path()).mkpath(QStringLiteral("covers"));
        app::AppStateOptions options;
        options.clock = &clock;
        options.reopening = std::make_unique<Scripted>(dir.filePath(QStringLiteral("covers")));
        options.probe = [](QUrl) -> QCoro::Task<bool> { co_return false; };
        state = std::make_unique<app::AppState>(
            app::AppStateParts{combined, settings, secrets, notices, nullptr, nullptr, nullptr, nullptr, dir.path()},
            std::move(options));
        runTask(state->init());
        filter->useSource(state->filterKey());

        app::LibraryPages::Hooks hooks;
        hooks.toast = [this](const QString& text, int) { toasts << text; };
        hooks.undoToast = [this](qint64 deadline, const QString& message, std::function<void()> undo) {
            undos.append({deadline, message, std::move(undo)});
        };
        hooks.openAlbum = [this](const ks::Album& album) { opened << album.id; };
        hooks.clock = &clock;
        pages = std::make_unique<app::LibraryPages>(storesOver(*state), std::move(hooks));
    }
    ~PagesState() {
        pages.reset();
        runUntil([this] { return !state->savingServers(); });
        state->dispose();
    }

    // The server as the combined library holds it.
    FakeBackend& server() const { return *qobject_cast<FakeBackend*>(state->serverBackends().first()); }

    // An album of the server's music library (raw id), with a picture unless `thumb` is empty.
    ks::Album album(const QString& raw, const QString& title, qint64 addedMs = 0, QString thumb = QStringLiteral("cover"),
                    const QString& library = QStringLiteral("1")) {
        ks::Album made;
        made.id = raw;
        made.title = title;
        made.artistName = QStringLiteral("Artist of ") + title;
        made.library = ks::Library{library, library == QLatin1String("1") ? QStringLiteral("Music") : QStringLiteral("Audiobooks")};
        if (!thumb.isEmpty()) made.thumb = thumb == QLatin1String("cover") ? QStringLiteral("cover-") + raw : thumb;
        if (addedMs > 0) made.added = ks::timeFromEpochMs(addedMs);
        server().allAlbums.append(made);
        return made;
    }
    // A track of an album of the server.
    void trackOf(const QString& albumRaw, const QString& raw, const QString& library = QStringLiteral("1")) {
        ks::Track made;
        made.id = raw;
        made.title = QStringLiteral("Track ") + raw;
        made.albumId = albumRaw;
        made.library = ks::Library{library, QStringLiteral("Music")};
        server().allTracks.append(made);
    }
    // Tells the app state that the library changed, as a source's change feed would.
    void libraryChanged() { state->libraryChanged(); }

    struct Undo {
        qint64 deadline;
        QString message;
        std::function<void()> undo;
    };

    std::unique_ptr<app::AppState> state;
    std::unique_ptr<app::LibraryPages> pages;
    QStringList toasts;
    QList<Undo> undos;
    QStringList opened;

private:
    // The preferences with one saved server, tag "sa".
    static nlohmann::ordered_json savedServer() {
        app::SavedServer saved;
        saved.id = QStringLiteral("jellyfin:sa");
        saved.kind = QStringLiteral("jellyfin");
        saved.tag = QStringLiteral("sa");
        saved.name = QStringLiteral("Home server");
        nlohmann::ordered_json list = nlohmann::ordered_json::array({saved.toJson()});
        return {{"servers", list.dump()}};
    }

    class Scripted : public app::ServerReopening {
    public:
        explicit Scripted(QString covers) : covers_(std::move(covers)) {}
        QCoro::Task<app::Reopened> reopen(const app::ServerSource& source, app::SecretRecord) override {
            auto* backend = new CoverBackend(QStringLiteral("fake:") + source.saved.tag, QStringLiteral("Home server"), covers_);
            backend->libraryList = {{QStringLiteral("1"), QStringLiteral("Music")}, {QStringLiteral("2"), QStringLiteral("Audiobooks")}};
            co_return app::Reopened{app::OwnedBackend(backend), std::nullopt, false};
        }

    private:
        QString covers_;
    };
};

} // namespace kstest
