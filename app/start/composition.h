#pragma once

#include "app/start/start_steps.h"
#include "app/crash/telemetry.h"
#include "app/scrobble/scrobble_hosts.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QQmlEngine;

namespace aulo {
class ExclusiveOutput;
class MevikOutputEngine;
}

namespace ks {
class ChannelMessenger;
class Clock;
} // namespace ks

namespace app {

class AppLyrics;
class AppSettings;
class EqController;
class EqEngine;
class EqOutputWatcher;
class EqTrackScan;
class MevikEqSink;
class AppState;
class ArtistBackgrounds;
class ArtworkFinder;
class SuggestionFinder;
class WindowLimiter;
class CaretBlink;
class ArtistPhotos;
class ArtistsIndexStore;
class ArtistsIndexing;
class ArtistSplits;
class BookPlayer;
class MiniPlayer;
class Tray;
class NowPlayingArt;
class CastController;
class Bookshelf;
class BookshelfPlayer;
class CombinedArtistViews;
class CombinedBackend;
class CommandRunner;
class FileTagConnection;
class FileTagReading;
class FileTagStore;
class KeptFollowing;
class LibraryFilter;
class LinkInbox;
class FileManagerEntries;
class LaunchAtLogin;
class ComposerCheck;
class LoudnessScan;
class LoudnessStore;
class Notices;
class OpenedFiles;
class PlaybackFailures;
class PlaybackReporter;
class PlayerService;
class PlayHistory;
class PlayLog;
class PlaylistsStore;
class SavedRadios;
class Preferences;
class QueuePersistence;
class RemoteControl;
class SavedVolume;
class SecretStore;
class StoreTree;
class SystemMediaControls;
class TagStore;
class TrackPlaces;
class TurnedOff;
class Updater;
class KsHome;
class LastFmScrobbler;
class ListenBrainzScrobbler;
class PlayCounter;
class VisualizerFeed;
class ExclusiveSettingOf;
class LiveResize;
class SecondWindows;
class WindowManagement;
class WindowState;

// Where the start finds its files and what it was given.
struct StartInputs {
    QStringList arguments;           // every command-line argument as the host passed it
    QString supportFolder;           // the application-support folder
    QString preferencesFile;         // the preferences file
    // mpv properties that every player gets after the start's own, such as where tests send the sound.
    std::vector<std::pair<QString, QString>> playerProperties;
    // Where crash reports go and where a crash leaves its marker; by default nothing is sent.
    TelemetryConfig telemetry;
    // The main window and the host's channels; without them the start runs with no window.
    WindowManagement* window = nullptr;
    ks::ChannelMessenger* messenger = nullptr;
    // Completes once the window's content is made and can be drawn.
    std::function<QCoro::Task<void>()> firstDrawn;
    // The clock of the window's waits (its saves and the quit's limits); the system's when none.
    ks::Clock* windowClock = nullptr;
    // The engine the second windows are made in; without it there are none.
    QQmlEngine* engine = nullptr;
    // Where the scrobble services answer.
    ScrobbleHosts scrobbleHosts = ScrobbleHosts::ofThisBuild();
    // The running program, whose desktop entries an installed copy writes; none in tests.
    QString programPath;
};

// The composition root: makes every long-lived object of the process in the fixed order of the
// start, hands each what it needs of the others (as constructor arguments or hooks), and makes
// them reachable by the screens through the store tree. It keeps every object for the life of
// the process; the quit steps flush the ones that hold unsaved state. UI thread only.
class Composition : public QObject {
    Q_OBJECT

public:
    explicit Composition(StartInputs inputs, QObject* parent = nullptr);
    ~Composition() override;

    // The main entry's preparation: the image cache limit and the settings (steps of `main`).
    static constexpr qint64 imageCacheBytes = 50'331'648;
    void prepare();
    // The rest of the main entry: the start inside the crash reports' wrapper, which reports a
    // failure that ends it when the setting "telemetry.crashReports" is on.
    QCoro::Task<void> run(std::function<void(StoreTree&)> runAppView);
    // Steps 1 to 64. `runAppView` is step 59: the app view starts reading the tree.
    QCoro::Task<void> start(std::function<void(StoreTree&)> runAppView);
    // Step 16: the source moves, any failure reported once as "source-moves".
    // The secret store is waited for at most SecretStore::startLimitMs on the clock.
    static QCoro::Task<void> moveSourcesAtStart(AppSettings& settings, SecretStore& secrets, QString folder,
                                                Telemetry& telemetry, ks::Clock& clock);
    // The 14 quit steps: the queue and the bookshelf saved, the player faded out, places, play log,
    // history, the scrobble queues and volume flushed.
    QCoro::Task<void> quit();
    // What the quit did with each of its steps, in the order they started.
    const QList<StepDone>& quitStepsDone() const { return quitDone_; }
    // After the quit steps, also when they were cut off: writes every store's pending change and
    // waits (a few seconds at most) until the preferences file holds what was written.
    void lastWrites();

    // What the start did with each step, in order.
    const QList<StepDone>& stepsDone() const { return done_; }
    // Opens the existing files among the paths as opened-files tracks and plays them.
    QCoro::Task<void> openFiles(QStringList paths);

    AppSettings& settings() const { return *settings_; }
    Telemetry& telemetry() const { return *telemetry_; }
    StoreTree& storeTree() const { return *tree_; }
    PlayerService* player() const { return player_.get(); }
    // The feature feed of the visualizer scenes, made with the combined library.
    VisualizerFeed* feed() const { return feed_.get(); }
    CombinedBackend& combined() const { return *combined_; }
    SecretStore& secrets() const { return *secrets_; }
    CommandRunner* commandRunner() const { return commandRunner_.get(); }
    RemoteControl* remoteControl() const { return remoteControl_.get(); }
    Updater* updater() const { return updater_.get(); }
    ListenBrainzScrobbler* listenBrainz() const { return listenBrainz_.get(); }
    LastFmScrobbler* lastFm() const { return lastFm_.get(); }
    Notices& notices() const { return *notices_; }
    CastController* cast() const { return cast_.get(); }
    QueuePersistence* queuePersistence() const { return queue_.get(); }
    TrackPlaces* trackPlaces() const { return places_.get(); }
    WindowState* windowState() const { return windowState_.get(); }
    // Made at step 45.
    LinkInbox* linkInbox() const { return linkInbox_.get(); }
    NowPlayingArt* nowPlayingArt() const { return nowPlayingArt_.get(); }
    LiveResize* liveResize() const { return liveResize_.get(); }
    SecondWindows* secondWindows() const { return secondWindows_.get(); }
    ArtworkFinder* artworkFinder() const { return artworkFinder_.get(); }
    MiniPlayer* miniPlayer() const { return miniPlayer_.get(); }
    // Made at step 54.
    Tray* tray() const { return tray_.get(); }
    // The lyrics service the screens share, made with the store tree.
    AppLyrics* lyrics() const { return lyrics_.get(); }
    // The windows beside the main one start: the root view calls this once it starts loading
    // (a start away starts them itself).
    void startWindows();
    // The start's flags: started with audio files, and the window put away at login.
    bool openedWithFiles() const { return filesGiven_; }
    bool startsAway() const { return startAway_; }
    // Made by the store tree on first read; none before.
    AppState* appState() const { return appState_; }
    // The app state, made now when nothing read it yet.
    AppState& ensureAppState();

Q_SIGNALS:
    // The queue of the last run is back in the player (or there was none to bring back), and
    // after it the book the last run left there.
    void queueRestored(bool restored);

private:
    void ran(int step);
    void makeScrobblers();
    void makeMiniPlayer();
    void makeEqWindow();
    void makeTagSheetWindow();
    void makeTray();
    void waits(int step);
    void buildTree();
    // Hands the settings dialog its pages and the facts of this run they are built over.
    void registerSettingsPages();
    void makeLyrics();
    void followDesktopEntries();
    void makeArtworkFinder(const QString& supportFolder);
    void restoreQueueOnce();
    void checkComposers();
    // Opened files show in the mini player, as the settings say (when it can be shown).
    bool filesGoToMini() const;
    // Files handed over by later launches: each batch opens after the one before it has.
    void queueFileBatch(QStringList paths);
    static QCoro::Task<void> openFileBatches(QPointer<Composition> self);

    StartInputs inputs_;
    QList<StepDone> done_;
    QList<StepDone> quitDone_;
    bool restoring_ = false;

    std::unique_ptr<Preferences> preferences_;
    std::unique_ptr<AppSettings> settings_;
    bool registeredSettings_ = false;
    std::unique_ptr<Telemetry> telemetry_;
    std::unique_ptr<MevikEqSink> eqSink_;
    std::unique_ptr<EqEngine> eqEngine_;
    std::unique_ptr<EqOutputWatcher> eqWatcher_;
    std::unique_ptr<EqController> eqController_;
    std::unique_ptr<PlayerService> player_;
    std::unique_ptr<EqTrackScan> eqScan_; // made after the player and the controller, so it goes first
    std::unique_ptr<PlayLog> playLog_;
    std::unique_ptr<SavedVolume> savedVolume_;
    std::unique_ptr<LoudnessStore> loudnessStore_;
    std::unique_ptr<LoudnessScan> loudnessScan_;
    std::unique_ptr<SystemMediaControls> mediaControls_;
    std::unique_ptr<PlaybackReporter> reporter_;
    std::unique_ptr<SecretStore> secrets_;
    std::unique_ptr<CommandRunner> commandRunner_;
    std::unique_ptr<RemoteControl> remoteControl_;
    std::unique_ptr<ListenBrainzScrobbler> listenBrainz_;
    std::unique_ptr<LastFmScrobbler> lastFm_;
    std::unique_ptr<PlayCounter> playCounter_;
    std::unique_ptr<PlayHistory> history_;
    std::unique_ptr<PlaybackFailures> failures_;
    std::unique_ptr<Notices> notices_;
    std::unique_ptr<CastController> cast_;
    std::unique_ptr<aulo::MevikOutputEngine> outputEngine_;
    std::unique_ptr<ExclusiveSettingOf> exclusiveSetting_;
    std::unique_ptr<aulo::ExclusiveOutput> exclusive_;
    std::unique_ptr<QueuePersistence> queue_;
    std::unique_ptr<Bookshelf> bookshelf_;
    std::unique_ptr<BookPlayer> bookPlayer_;
    std::unique_ptr<BookshelfPlayer> bookshelfPlayer_;
    std::unique_ptr<TrackPlaces> places_;
    std::unique_ptr<OpenedFiles> opened_;
    std::unique_ptr<CombinedBackend> combined_;
    std::unique_ptr<KeptFollowing> following_;
    std::unique_ptr<ArtistsIndexStore> indexStore_;
    std::unique_ptr<ArtistsIndexing> indexing_;
    std::unique_ptr<CombinedArtistViews> searchViews_;
    std::unique_ptr<LibraryFilter> libraryFilter_;
    std::unique_ptr<ComposerCheck> composerCheck_;
    std::unique_ptr<PlaylistsStore> playlists_;
    std::unique_ptr<ArtistBackgrounds> backgrounds_;
    std::unique_ptr<SavedRadios> savedRadios_;
    std::unique_ptr<WindowLimiter> appleLimiter_; // shared by the Apple searches, before the finder that uses it
    std::unique_ptr<ArtworkFinder> artworkFinder_;
    std::unique_ptr<SuggestionFinder> suggestionFinder_; // after the artwork finder it asks
    std::unique_ptr<NowPlayingArt> nowPlayingArt_;
    std::unique_ptr<TurnedOff> turnedOff_;
    std::unique_ptr<ArtistSplits> splits_;
    std::unique_ptr<TagStore> tagStore_;
    std::shared_ptr<FileTagStore> fileTagStore_;
    std::unique_ptr<FileTagReading> fileTags_;
    std::unique_ptr<FileTagConnection> fileTagConnection_; // after the reading, the index and the library it joins
    std::unique_ptr<ArtistPhotos> photos_;
    std::unique_ptr<VisualizerFeed> feed_;
    std::unique_ptr<WindowState> windowState_;
    std::unique_ptr<CaretBlink> caretBlink_;
    std::unique_ptr<SecondWindows> secondWindows_;
    std::unique_ptr<MiniPlayer> miniPlayer_; // before the second windows and the art it uses go
    bool eqWindowSet_ = false; // the equalizer's window is set up over the second windows
    std::unique_ptr<Tray> tray_;             // likewise, and before the window state it hides
    bool windowsStarted_ = false;
    std::unique_ptr<LiveResize> liveResize_;
    std::unique_ptr<StoreTree> tree_;
    std::unique_ptr<AppLyrics> lyrics_; // reads the app state, which the tree owns
    std::unique_ptr<KsHome> ksHome_; // made beside the app state
    AppState* appState_ = nullptr; // owned by the store tree
    std::unique_ptr<LinkInbox> linkInbox_;
    std::unique_ptr<FileManagerEntries> fileManagerEntries_;
    std::unique_ptr<LaunchAtLogin> launchAtLogin_;
    std::optional<bool> appliedOpenWith_;      // the settings the entries were last applied with
    std::optional<bool> appliedLaunchAtLogin_;
    std::unique_ptr<Updater> updater_;
    QList<QStringList> fileBatches_;
    bool openingBatches_ = false;
    QStringList files_;
    bool filesGiven_ = false;
    bool startAway_ = false;
    bool openInMini_ = false;
};

} // namespace app
