#pragma once

#include "tests/support/program_world.h"

#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/genre.h"
#include "ks_core/models/playlist.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

class QQmlEngine;

namespace app {
class LaunchModel;
}

// What the scenes of the program's screens stand on: the program's own objects over a fresh
// profile (the first start: the app state loading, then loaded without a source), and after
// `fillLibrary` a music folder that the
// fixtures make, read by the real folder source, with playlists, ratings and saved radios made as
// the user makes them and a queue from the first album. The scenes reach it as "world": page
// descriptions of the library's items, and the player's transport.
class SceneWorld : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The launch of the first start as the app view makes it, begun while the app state loads.
    Q_PROPERTY(QObject* launch READ launch CONSTANT)

public:
    SceneWorld();
    ~SceneWorld() override;

    // Makes the folder, adds it, and makes what the library pages show beyond its files.
    void fillLibrary();
    // Before each scene of the library: the player paused at the same place of the queue's first
    // track, so that no scene depends on the one before.
    void rest();
    // The program's context for a scene's engine, and this world as "world".
    void prepare(QQmlEngine& engine);
    // A transport step that a scene asked for is still under way.
    bool busy() const { return pending_ > 0; }

    // The descriptions of pages as the library's own links make them.
    Q_INVOKABLE QVariantMap albumPage(const QString& title) const;
    Q_INVOKABLE QVariantMap artistPage(const QString& name) const;
    Q_INVOKABLE QVariantMap genrePage(const QString& name) const;
    // A playlist as the sidebar opens it ("id" and "name").
    Q_INVOKABLE QVariantMap playlist(const QString& name) const;
    // The queue's player plays on from where it rests.
    Q_INVOKABLE void play();
    // Whether lyrics are looked up online by themselves ("lyrics.online"), for this scene only:
    // the next scene starts with the setting on again.
    Q_INVOKABLE void lyricsOnline(bool on);
    // The app state loads as the start loads it, once; until then the start waits on it.
    Q_INVOKABLE void load();
    // The equalizer of the output in use holds these bands ("freq", "gain", "q", "slope", "bandOn",
    // "dyn", "threshold", "range", and "shape" and "place" by their ids). Options: "on"; "view",
    // "graphic" or "graphic10", "graphic15", "graphic31" for the bands' curve made into that
    // graphic set; "preset", a name the bands are saved as; "solo", a band index; "bypass", the
    // bypass held; "tray", the band tray open on the first band.
    // Also "corrections", names the user saved (of the first two bands), and "correction", the
    // profile's ("model", "source", where "Yours" picks a saved one, and "on").
    Q_INVOKABLE void equalizer(const QVariantList& bands, const QVariantMap& options = {});
    // Opens that menu of the panel shown in the popover; for the correction menu, options "tab"
    // and "import" (a file read once, as if dropped). False while no panel shows.
    Q_INVOKABLE bool openEqMenu(const QString& menu, const QVariantMap& options = {});
    // The genre map's data of its scenes ("rich" or "empty") and a pose of its view state
    // (tests/scenes/genre_map_poses.h).
    Q_INVOKABLE QObject* genreMapData(const QString& kind);
    Q_INVOKABLE void poseGenreMap(QObject* state, const QVariantMap& pose);

    QObject* launch() const;

Q_SIGNALS:
    void busyChanged();

private:
    kstest::ProgramWorld world_{false};
    std::unique_ptr<app::LaunchModel> launch_;
    QList<ks::Album> albums_;
    QList<ks::Artist> artists_;
    QList<ks::Genre> genres_;
    QList<ks::Playlist> playlists_;
    bool filled_ = false;
    bool lyricsOffForScene_ = false;
    int pending_ = 0;
};
