#pragma once

#include "ks_core/models/album.h"
#include "ks_core/models/track.h"
#include "tests/support/qml_scene.h"
#include "tests/support/temp_app_support.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class QQmlEngine;

namespace app {
class AppState;
class CombinedBackend;
class Composition;
class PlayerService;
class StoreTree;
} // namespace app

namespace kstest {

// The program's own objects over a fresh profile in a temporary folder: the composition root
// started as the program starts it and its app state loaded, with no source yet (the sign-in
// screen's state). Every player of the world sends its sound nowhere, no session bus is reached
// and no request leaves this computer (one to another host fails at once, as without a
// network). Folders are added as the sign-in screen adds them, and the screens read the store
// tree as the program's do.
class ProgramWorld {
public:
    // With `load` false the app state is made but not loaded yet (the splash's state) until
    // `load` is called.
    explicit ProgramWorld(bool load = true);
    ~ProgramWorld();
    ProgramWorld(const ProgramWorld&) = delete;
    ProgramWorld& operator=(const ProgramWorld&) = delete;

    // The profile's folder: music folders made for the world may go inside it.
    QString root() const { return dir_.path(); }

    // Loads the app state as the start does, once.
    void load();
    // Adds the folder as the sign-in screen does and waits until its scan is done and the library
    // shows it (at most a minute).
    void addFolder(const QString& path);

    app::Composition& composition() const { return *composition_; }
    app::StoreTree& stores() const;
    app::AppState& state() const;
    app::CombinedBackend& library() const;
    app::PlayerService& player() const;

    // The library's album of that title, and its tracks in their order.
    std::optional<ks::Album> album(const QString& title) const;
    QList<ks::Track> tracksOf(const ks::Album& album) const;
    // Plays the album from its track `index` and waits until the player plays it.
    void playAlbum(const QString& title, int index = 0);

    // Gives an engine what the program's does before it makes a screen: the image providers of
    // covers, the store tree as "stores" and the screens by their names as "screens".
    void prepare(QQmlEngine& engine);
    // The QML in a window prepared so.
    std::unique_ptr<QmlScene> show(const QString& qml, QSize size);

private:
    QTemporaryDir dir_;
    TempAppSupport support_;
    std::optional<QByteArray> bus_;
    std::unique_ptr<app::Composition> composition_;
    bool loaded_ = false;
};

} // namespace kstest
