#include "app/start/composition.h"
#include "platform/audio_outputs.h"

#include "app/start/app_info.h"
#include "app/artwork/user_agent.h"
#include "app/backends/local/local_backend.h"
#include "app/backends/opened/opened_files.h"
#include "app/books/book_rules.h"
#include "app/cast/cast_controller.h"
#include "app/books/bookshelf.h"
#include "app/books/bookshelf_player.h"
#include "app/core/artists/artist_photos.h"
#include "app/core/artists/artists_index_store.h"
#include "app/core/artists/artists_indexing.h"
#include "app/core/artists/artists_pass.h"
#include "app/core/combined/combined_artist_lists.h"
#include "app/core/combined/combined_artist_views.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/combined/combined_search.h"
#include "app/core/file_tags/file_tag_connection.h"
#include "app/core/file_tags/file_tag_reading.h"
#include "app/core/file_tags/file_tag_store.h"
#include "app/core/kept/kept_edits.h"
#include "app/core/kept/kept_following.h"
#include "app/core/kept/kept_genres.h"
#include "app/core/kept/tag_store.h"
#include "app/core/lyrics/app_lyrics.h"
#include "app/eq/eq_capabilities.h"
#include "app/eq/eq_controller.h"
#include "app/eq/eq_engine.h"
#include "app/eq/eq_output_watcher.h"
#include "app/eq/eq_track_scan.h"
#include "app/eq/mevik_eq_sink.h"
#include "app/eq/ui/panel/eq_band_meter.h"
#include "app/eq/ui/panel/eq_panel.h"
#include "app/eq/ui/window/eq_popover.h"
#include "app/eq/ui/window/eq_window.h"
#include "app/ui/fx/text/caret_blink.h"
#include "app/ui/tag_sheet/tag_sheet_window.h"
#include "app/ui/tag_sheet/tag_sheet_windows.h"
#include "app/eq/ui/panel/eq_frequency_areas.h"
#include "app/playback/book_player.h"
#include "app/playback/loudness_scan.h"
#include "app/playback/loudness_store.h"
#include "app/playback/play_history.h"
#include "app/playback/play_log.h"
#include "app/playback/playback_failures.h"
#include "app/playback/playback_reporter.h"
#include "app/playback/player_service.h"
#include "app/playback/preview_player.h"
#include "app/artwork/artwork_finder.h"
#include "app/artwork/hidden_browser.h"
#include "app/suggestions/apple_previews.h"
#include "app/suggestions/suggestion_finder.h"
#include "app/playback/queue_persistence.h"
#include "app/playback/saved_volume.h"
#include "app/playback/system_media_controls.h"
#include "app/commands/app_command.h"
#include "app/commands/command_runner.h"
#include "app/commands/remote_control.h"
#include "app/playback/track_places.h"
#include "app/scrobble/last_fm_scrobbler.h"
#include "app/scrobble/listen_brainz_scrobbler.h"
#include "app/scrobble/play_counter.h"
#include "app/state/app_settings.h"
#include "app/sources/app_state.h"
#include "app/start/similar_in_library.h"
#include "app/smart/smart_playlists.h"
#include "app/state/artist_backgrounds.h"
#include "app/state/artist_splits.h"
#include "app/state/composer_check.h"
#include "app/state/library_filter.h"
#include "app/state/notices.h"
#include "app/state/playlists_store.h"
#include "app/state/preferences.h"
#include "app/backends/ksserver/ks_home.h"
#include "app/state/ratings_store.h"
#include "app/state/saved_radios.h"
#include "app/state/secret_store.h"
#include "app/sources/source_moves.h"
#include "app/state/turned_off.h"
#include "app/links/app_link.h"
#include "app/updates/updater.h"
#include "app/links/audio_arguments.h"
#include "app/links/link_inbox.h"
#include "app/shell/file_manager_entries.h"
#include "app/shell/launch_at_login.h"
#include "app/shell/installed_copy.h"
#include "app/artwork/hidden_browser.h"
#include "app/ui/settings/settings_registry.h"
#include "app/ui/settings/sources/source_dialogs.h"
#include "app/ui/settings/settings_run_facts.h"
#include "app/windows/native_panel.h"
#include "app/windows/placement.h"
#include "platform/desktop_entries.h"
#include "app/windows/live_resize.h"
#include "app/start/quit_steps.h"
#include "app/start/store_tree.h"
#include "app/mini/mini_player.h"
#include "app/tray/tray.h"
#include "app/tray/tray_popover.h"
#include "app/ui/now_playing/bar/now_playing_art.h"
#include "app/windows/window_state.h"
#include "app/windows/native_window.h"
#include "app/windows/second_windows.h"
#include "app/visualizer/analysis/visualizer_feed.h"
#include "aulo_mevik/aulo_mevik.h"
#include "aulo_mevik/exclusive_output.h"
#include "aulo_mevik/output_report.h"
#include "ks_core/base/clock_wait.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/base/signal_wait.h"
#include "platform/secret_store.h"
#include "platform/url_opener.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmapCache>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent>
#include <QSet>
#include <QTimer>
#include <QUrl>

namespace app {

// The exclusive-output switch as the settings keep it.
class ExclusiveSettingOf : public aulo::ExclusiveSetting {
public:
    explicit ExclusiveSettingOf(AppSettings& settings) : settings_(settings) {
        connect(&settings, &AppSettings::changed, this, [this] {
            if (settings_.exclusiveOutput() == last_) return;
            last_ = settings_.exclusiveOutput();
            Q_EMIT changed();
        });
    }
    bool exclusiveOutput() const override { return settings_.exclusiveOutput(); }
    void setExclusiveOutput(bool on) override {
        ks::runDetached(settings_.setExclusiveOutput(on), QStringLiteral("exclusive output setting: "));
    }

private:
    AppSettings& settings_;
    bool last_ = settings_.exclusiveOutput();
};

namespace {

QSet<QString> setOf(const QStringList& items) { return QSet<QString>(items.begin(), items.end()); }

// How long the quit steps give the fade-out before they go on without it.
constexpr std::chrono::milliseconds fadeLimit{1300};
// How long the quit steps give the playlist deletes still waiting.
constexpr std::chrono::milliseconds deleteLimit{2000};
// How long the quit steps give the visualizer's analysis to stop.
constexpr std::chrono::milliseconds analysisStopLimit{1000};
// How long after start the desktop entries are written again for the running program.
constexpr int desktopEntriesDelayMs = 5000;

QCoro::Task<void> applyFileManagerEntries(FileManagerEntries* entries, bool on, bool atLaunch) {
    QCoro::Task<bool> applied = entries->apply(on, atLaunch);
    co_await std::move(applied);
}

QCoro::Task<void> flushedDeletes(PlaylistsStore& playlists) { co_await playlists.flushDeletes(); }

// A KS Server's record for the source moves, read within the start's limit.
QCoro::Task<std::optional<QString>> keySecretAtStart(SecretStore& secrets, QString key, ks::Clock& clock,
                                                     std::shared_ptr<bool> unanswered) {
    if (*unanswered) throw platform::SecretStoreError(QStringLiteral("The secret store did not answer."));
    try {
        QCoro::Task<std::optional<QString>> reading = secrets.readWithin(std::move(key), SecretStore::startLimitMs, clock);
        co_return co_await std::move(reading);
    } catch (...) {
        *unanswered = true;
        throw;
    }
}

// The mini player, the tray, the equalizer's window and the tag sheet's window, closing at once;
// the sheet's unsaved edits go without a question.
QCoro::Task<void> closeBeside(MiniPlayer* mini, Tray* tray, EqWindow* eqWindow) {
    std::optional<QCoro::Task<void>> trayClosed;
    if (tray) trayClosed.emplace(tray->close());
    std::optional<QCoro::Task<void>> eqClosed;
    if (eqWindow) eqClosed.emplace(eqWindow->close());
    QCoro::Task<void> sheetClosed = TagSheetWindow::closeAll();
    if (mini) {
        QCoro::Task<void> miniClosed = mini->close();
        co_await std::move(miniClosed);
    }
    if (trayClosed) co_await std::move(*trayClosed);
    if (eqClosed) co_await std::move(*eqClosed);
    co_await std::move(sheetClosed);
}

// Waits for the task at most `limit`; a task cut off goes on by itself.
QCoro::Task<void> atMost(QCoro::Task<void> task, std::chrono::milliseconds limit) {
    struct Wait {
        bool done = false;
        ks::ClockWake wake;
    };
    auto wait = std::make_shared<Wait>();
    const auto body = [](QCoro::Task<void> inner, std::shared_ptr<Wait> wait) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (...) {
            ks::debugLog(QStringLiteral("quit step failed: ") + ks::messageOf(std::current_exception()));
        }
        wait->done = true;
        wait->wake.poke();
    };
    body(std::move(task), wait);
    if (!wait->done) co_await ks::nextSignal(&wait->wake, &ks::ClockWake::woke, limit);
}

} // namespace

Composition::Composition(StartInputs inputs, QObject* parent) : QObject(parent), inputs_(std::move(inputs)) {}

Composition::~Composition() {
    // The tree first: what it made reads the objects below. The home server's sync and the lyrics
    // follow the app state the tree made, so they go before it.
    ksHome_.reset();
    lyrics_.reset();
    tree_.reset();
    if (bookshelfPlayer_) bookshelfPlayer_->detach();
    if (queue_) queue_->detach();
    if (player_) player_->setAudiobook(nullptr);
    if (mediaControls_) mediaControls_->setBooks(nullptr);
    aulo::AuloMevik::settings().reportSink = {};
    aulo::AuloMevik::settings().rebuiltHook = {};
    if (registeredSettings_) {
        SettingsRegistry::setBuilder({});
        SettingsRunFacts::setReader({});
        SourceDialogs::showAddShareDialog = {};
        SourceDialogs::showAddServerDialog = {};
    }
}

void Composition::ran(int step) { done_.append(StepDone{step, true}); }
void Composition::waits(int step) { done_.append(StepDone{step, false}); }

void Composition::prepare() {
    QPixmapCache::setCacheLimit(int(imageCacheBytes / 1024));
    preferences_ = std::make_unique<Preferences>(inputs_.preferencesFile);
    settings_ = std::make_unique<AppSettings>();
    settings_->setKeymapRules(commandKeymapRules());
    settings_->load(*preferences_);
    telemetry_ = std::make_unique<Telemetry>(inputs_.telemetry);
    files_ = audioFilesFromArgs(inputs_.arguments);
    filesGiven_ = !files_.isEmpty();
}

QCoro::Task<void> Composition::openFiles(QStringList paths) {
    // The tags are read on a worker: a batch of hundreds of files would hold the window.
    const QPointer<Composition> self(this);
    QFuture<QList<ks::Track>> reading = QtConcurrent::run([paths, artFolder = opened_->artFolder()] {
        QList<ks::Track> read;
        for (const QString& path : paths)
            if (QFileInfo(path).isFile()) read.append(OpenedFiles::trackOf(path, artFolder));
        return read;
    });
    const QList<ks::Track> read = co_await reading;
    if (!self) co_return;
    QList<ks::Track> tracks;
    for (const ks::Track& track : read) {
        opened_->keep(track);
        tracks.append(combined_->trackOf(track, openedTag));
    }
    if (tracks.isEmpty()) co_return;
    QCoro::Task<void> opening = player_->openFiles(combined_.get(), tracks);
    co_await std::move(opening);
}

QCoro::Task<void> Composition::moveSourcesAtStart(AppSettings& settings, SecretStore& secrets, QString folder,
                                                 Telemetry& telemetry, ks::Clock& clock) {
    try {
        source_moves::Moves moves = co_await source_moves::settleSubsonicIds(settings);
        // A store that does not answer in time is not asked again at this start: the servers
        // keep their ids until the next.
        auto unanswered = std::make_shared<bool>(false);
        source_moves::SecretReader reader = [&secrets, &clock, unanswered](QString key) {
            return keySecretAtStart(secrets, std::move(key), clock, unanswered);
        };
        QCoro::Task<source_moves::Moves> settling = source_moves::settleKsServerIds(settings, std::move(reader));
        const source_moves::Moves ks = co_await std::move(settling);
        for (const auto& [from, to] : ks)
            if (!moves.contains(from)) moves[from] = to;
        QCoro::Task<void> moving = source_moves::moveSources(std::move(moves), settings, std::move(folder));
        co_await std::move(moving);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        ks::debugLog(QStringLiteral("source moves failed: ") + ks::messageOf(failure));
        telemetry.reportOnce(QStringLiteral("source-moves"), failure);
    }
}

QCoro::Task<void> Composition::run(std::function<void(StoreTree&)> runAppView) {
    if (!settings_) prepare();
    QCoro::Task<void> running = telemetry_->run(*settings_, [this, runAppView] { return start(runAppView); });
    co_await std::move(running);
}

QCoro::Task<void> Composition::start(std::function<void(StoreTree&)> runAppView) {
    if (!settings_) prepare();
    AppSettings& settings = *settings_;
    Preferences& preferences = *preferences_;
    const QDir support(inputs_.supportFolder);
    QDir().mkpath(support.path());

    // 1. The playback bridge.
    aulo::AuloMevik::ensureInitialized();
    aulo::AuloMevik::Settings& bridge = aulo::AuloMevik::settings();
    bridge.title = QStringLiteral("Kestrand");
    bridge.pitch = false;
    bridge.prefetchPlaylist = true;
    bridge.mpvProperties = aulo::AuloMevik::startupProperties();
    for (const auto& property : inputs_.playerProperties) bridge.mpvProperties.push_back(property);
    ran(1);

    // 2, 3. The equalizer over the bridge, following the output in use.
    eqSink_ = std::make_unique<MevikEqSink>();
    eqEngine_ = std::make_unique<EqEngine>(*eqSink_);
    EqEngine* equalizer = eqEngine_.get();
    bridge.rebuiltHook = [equalizer] { equalizer->rebuilt(); };
    ran(2);
    {
        QCoro::Task<std::unique_ptr<EqOutputWatcher>> watching =
            EqOutputWatcher::platform(std::shared_ptr<platform::AudioOutputs>(platform::AudioOutputs::system()));
        eqWatcher_ = co_await std::move(watching);
    }
    eqController_ = std::make_unique<EqController>(preferences, EqCapabilities::probe(), *eqEngine_, *eqWatcher_);
    // Every equalizer panel shown from now on measures the playing track's spectrum and the
    // movement of its dynamic bands.
    EqPanelState::spectrumMaker = [](PlayerService& player, EqController& eq) -> std::unique_ptr<EqPanelAnalyzer> {
        return std::make_unique<EqSpectrum>(player, eq);
    };
    EqPanelState::meterMaker = [](PlayerService& player, EqController& eq) -> std::unique_ptr<EqPanelAnalyzer> {
        return std::make_unique<EqBandMeter>(player, eq);
    };
    ran(3);

    // 4, 5. The player and its levelling.
    player_ = std::make_unique<PlayerService>();
    PlayerService& player = *player_;
    player.setPauseFade(std::chrono::milliseconds(180));
    playLog_ = std::make_unique<PlayLog>(&preferences);
    player.setPlayLog(playLog_.get());
    savedVolume_ = std::make_unique<SavedVolume>(&preferences);
    player.keepVolumeIn(savedVolume_.get());
    player.qualityFor = [&settings](const ks::MusicBackend& source) -> std::optional<ks::StreamQuality> {
        return settings.qualityFor(source);
    };
    player.codec = [&settings]() -> std::optional<ks::StreamCodec> { return settings.transcodeCodec(); };
    player.clearOnPlay = [&settings] { return settings.clearQueueOnPlay(); };
    player.setLoudness(settings.loudness());
    ran(4);
    connect(&settings, &AppSettings::changed, &player, [&settings, &player] { player.setLoudness(settings.loudness()); });
    ran(5);

    // 6, 7. The equalizer's headroom follows the current track, and its scan measures the track.
    EqController* eq = eqController_.get();
    const auto headroom = [&player, eq] {
        const QueueEntryPtr entry = player.currentEntry();
        if (!entry) {
            eq->setHeadroom(std::nullopt, 0, 0);
            return;
        }
        const ks::Track track = player.levelTrack(entry->track);
        const LoudnessSettings loudness = player.loudness();
        eq->setHeadroom(track.id, loudness.headroomDbFor(track), loudness.levelDbFor(track).value_or(0));
    };
    connect(&player, &PlayerService::changed, eq, headroom);
    headroom();
    ran(6);
    eqScan_ = std::make_unique<EqTrackScan>(player, *eq);
    eqScan_->attach();
    ran(7);

    // 8. The loudness store and scan, not waited for.
    loudnessStore_ = std::make_unique<LoudnessStore>(support.filePath(QStringLiteral("loudness.json")));
    player.setLoudnessStore(loudnessStore_.get());
    const auto loadLoudness = [](QPointer<Composition> self) -> QCoro::Task<void> {
        co_await self->loudnessStore_->load();
        if (!self) co_return;
        self->loudnessScan_ = std::make_unique<LoudnessScan>(*self->player_, *self->loudnessStore_);
        self->loudnessScan_->attach();
    };
    ks::runDetached(loadLoudness(this), QStringLiteral("loudness store: "));
    ran(8);

    // 9, 10. Media controls and the reporter.
    SystemMediaControls::initialize();
    mediaControls_ = std::make_unique<SystemMediaControls>(player);
    mediaControls_->attachWindows();
    ran(9);
    reporter_ = std::make_unique<PlaybackReporter>(player);
    reporter_->attach();
    ran(10);

    // 11. Secrets.
    secrets_ = SecretStore::forDesktop(support.path());
    ran(11);
    // 12. The command runner, empty until the library shell binds its commands, and the remote
    // control over it, which follows its settings from now on.
    commandRunner_ = std::make_unique<CommandRunner>();
    remoteControl_ = std::make_unique<RemoteControl>(*commandRunner_, *secrets_, settings);
    remoteControl_->start();
    ran(12);
    // 13 to 15. The scrobblers, switched on and off by the settings, and the play counter that
    // feeds them; their stored state is read without holding the start.
    makeScrobblers();
    ran(13);
    playCounter_ = std::make_unique<PlayCounter>(QList<ScrobbleService*>{listenBrainz_.get(), lastFm_.get()},
                                                 ks::Clock::system());
    playCounter_->follow(&player);
    ran(14);
    ks::runDetached(listenBrainz_->load(), QStringLiteral("listenbrainz load failed: "));
    ks::runDetached(lastFm_->load(), QStringLiteral("lastfm load failed: "));
    ran(15);

    // 16. Source ids of older forms carry their data over; a failure is reported and the start
    // goes on (the same moves are worked out again at the next start).
    {
        QCoro::Task<void> moving = moveSourcesAtStart(settings, *secrets_, support.path(), *telemetry_, ks::Clock::system());
        co_await std::move(moving);
    }
    ran(16);

    // 17 to 19.
    history_ = std::make_unique<PlayHistory>(preferences);
    history_->follow(&player);
    ran(17);
    failures_ = std::make_unique<PlaybackFailures>(player);
    failures_->attach();
    ran(18);
    notices_ = std::make_unique<Notices>();
    Notices* notices = notices_.get();
    secrets_->setNoticeSink([notices](const QString& text) { notices->say(text); });
    // Said before any screen listens: the notices keep it for the first that does.
    if (const std::optional<QString>& equalizer = eqController_->loadNotice()) notices->say(*equalizer);
    ran(19);
    // 20. The cast controller.
    cast_ = std::make_unique<CastController>(
        player, preferences, [notices](const QString& text) { notices->say(text); }, settings,
        [notices](const std::optional<QString>& text) { notices->working(text); });
    ran(20);

    // 21. Output reports and exclusive output.
    outputEngine_ = std::make_unique<aulo::MevikOutputEngine>();
    aulo::MevikOutputEngine* engine = outputEngine_.get();
    bridge.reportSink = [engine](const aulo::OutputReport& report) { engine->publish(report); };
    exclusiveSetting_ = std::make_unique<ExclusiveSettingOf>(settings);
    exclusive_ = std::make_unique<aulo::ExclusiveOutput>(
        exclusiveSetting_.get(), engine,
        [eq] {
            // The fallback output names no device: the notice then says what it is.
            const EqOutput& output = eq->inUse();
            return output.id == EqOutput::fallback().id ? QString() : output.name;
        },
        [&player] { ks::runDetached(player.pause(), QStringLiteral("exclusive output pause: ")); },
        [notices](const QString& text) { notices->say(text); });
    ran(21);

    // 22 to 24. Queue, bookshelf, places.
    queue_ = std::make_unique<QueuePersistence>(player, preferences);
    queue_->attach();
    ran(22);
    bookshelf_ = std::make_unique<Bookshelf>(&preferences);
    bookPlayer_ = std::make_unique<BookPlayer>(player);
    player.setAudiobook(bookPlayer_.get());
    CastController* cast = cast_.get();
    bookPlayer_->castHook = [cast] { cast->bookPlays(); };
    bookshelfPlayer_ = std::make_unique<BookshelfPlayer>(*bookshelf_);
    bookshelfPlayer_->attach(*bookPlayer_);
    mediaControls_->setBooks(bookPlayer_.get());
    ran(23);
    places_ = std::make_unique<TrackPlaces>(preferences);
    places_->read();
    player.setTrackPlaces(places_.get());
    player.tracksFrom = [&settings] { return settings.tracksFrom(); };
    player.booksFrom = [&settings] { return settings.booksFrom(); };
    ran(24);

    // 25, 26. Package information, opened files and the combined library.
    co_await AppInfo::load();
    ran(25);
    opened_ = std::make_unique<OpenedFiles>(support.filePath(QStringLiteral("art")));
    combined_ = std::make_unique<CombinedBackend>(opened_.get());
    feed_ = std::make_unique<VisualizerFeed>(player);
    feed_->attach();
    ran(26);

    // 27 to 29. Files of the command line, and how the window first shows.
    if (filesGiven_) {
        ks::runDetached(openFiles(files_), QStringLiteral("opening files failed: "));
        ran(27);
    } else {
        ran(27);
    }
    const bool atLogin = launchedAtLogin(inputs_.arguments);
    openInMini_ = filesGiven_ && filesGoToMini();
    startAway_ = atLogin && settings.startMinimised() && !filesGiven_;
    const bool showOnFirstFrame = !openInMini_ && !startAway_;
    ran(28);
    ran(29); // the media controls were readied at once

    // 30 to 34. The window state, and how the window first shows.
    windowState_ = std::make_unique<WindowState>(inputs_.messenger,
                                                 inputs_.windowClock ? *inputs_.windowClock : ks::Clock::system());
    WindowState& windowState = *windowState_;
    windowState.firstDrawn = inputs_.firstDrawn;
    if (inputs_.window)
        co_await windowState.initialize(preferences, *inputs_.window, settings.windowCollapsed(), showOnFirstFrame);
    ran(30);
    if (atLogin) windowState.keepHidden();
    ran(31);
    // 32. The second windows, their failures reported once per step name; the caret of every
    // text field in them and in the main window rests after a while without typing.
    if (inputs_.engine) caretBlink_ = std::make_unique<CaretBlink>();
    secondWindows_ = std::make_unique<SecondWindows>(inputs_.engine);
    Telemetry* reports = telemetry_.get();
    secondWindows_->reporter = [reports](const QString& what, std::exception_ptr error, const QStringList& stack) {
        reports->reportOnce(what, error, stack);
    };
    if (inputs_.engine) co_await secondWindows_->enable();
    ran(32);
    // 33. Only the mini player shows files opened in it (it is made at step 52), and it needs
    // second windows and an engine to draw them; otherwise the main window plays them.
    const bool miniPlayerMade = inputs_.engine != nullptr;
    if (openInMini_ && !(secondWindows_->enabled() && miniPlayerMade)) {
        try {
            co_await windowState.bringForward();
        } catch (...) {
        }
        openInMini_ = false;
    }
    ran(33);
    if (openInMini_) windowState.keepHidden();
    ran(34);

    // 35 to 37.
    libraryFilter_ = std::make_unique<LibraryFilter>(&preferences);
    composerCheck_ = std::make_unique<ComposerCheck>();
    connect(libraryFilter_.get(), &LibraryFilter::changed, &player, [this] {
        const std::optional<TextSet> selected = libraryFilter_->selected();
        ks::LibraryFilter libraries;
        if (selected) libraries = setOf(selected->items());
        ks::runDetached(player_->keepToLibraries(libraries), QStringLiteral("keeping to the libraries failed: "));
    });
    playlists_ = std::make_unique<PlaylistsStore>(&preferences);
    ran(35);
    turnedOff_ = std::make_unique<TurnedOff>(&preferences);
    turnedOff_->setPlayerHook([&player](const QList<OffKey>& keys) {
        ks::runDetached(player.removeTurnedOff(QSet<OffKey>(keys.begin(), keys.end())), QStringLiteral("turned-off tracks: "));
    });
    TurnedOff* off = turnedOff_.get();
    player.leavesOut = [off](const ks::Track& track, const QSet<QString>& picked) { return off->leavesOut(track, picked); };
    player.creditedTo = [off](const ks::Track& track, const QSet<OffKey>& keys) { return off->creditedTo(track, keys); };
    ran(36);
    splits_ = std::make_unique<ArtistSplits>(&preferences);
    const QString backgroundsFolder = support.path();
    backgrounds_ = std::make_unique<ArtistBackgrounds>([backgroundsFolder] { return backgroundsFolder; });
    ran(37);

    // 38 to 41. The stores beside the combined library.
    Telemetry* telemetry = telemetry_.get();
    tagStore_ = openTagStore(support.path(), [telemetry](const std::exception_ptr& failure) {
        ks::debugLog(QStringLiteral("tag store: ") + ks::messageOf(failure));
        telemetry->reportOnce(QStringLiteral("tag-store"), failure);
    });
    ran(38);
    indexStore_ = std::make_unique<ArtistsIndexStore>(support.filePath(QStringLiteral("artists-index")));
    ran(39);
    const QString supportPath = support.path();
    // The task is made in a statement of its own: the compiler destroys the temporaries of a
    // statement that awaits twice.
    QCoro::Task<std::shared_ptr<FileTagStore>> opening = openFileTagStore(
        [supportPath]() -> QCoro::Task<QString> { co_return supportPath; },
        [telemetry](const QString& error) {
            ks::debugLog(QStringLiteral("file-tag store: ") + error);
            telemetry->reportOnce(QStringLiteral("file-tag-store"), error);
        });
    // A quit at the first frame can end the program while these are read: nothing of it is
    // touched after that.
    const QPointer<Composition> self(this);
    std::shared_ptr<FileTagStore> opened = co_await std::move(opening);
    if (!self) co_return;
    fileTagStore_ = std::move(opened);
    fileTags_ = std::make_unique<FileTagReading>(fileTagStore_);
    ran(40);
    photos_ = std::make_unique<ArtistPhotos>(support.filePath(QStringLiteral("artwork/artist-photos")));
    QCoro::Task<void> loadingPhotos = photos_->load();
    co_await std::move(loadingPhotos);
    if (!self) co_return;
    ran(41);

    CombinedBackend& combined = *combined_;
    combined.setKeptTags(tagStore_.get());
    combined.setArtistPhotos(photos_.get());
    following_ = std::make_unique<KeptFollowing>(combined, tagStore_.get());
    indexing_ = std::make_unique<ArtistsIndexing>(combined, indexStore_.get());
    // The reading of server files' tags, with its notices back to the index and the library.
    fileTagConnection_ = std::make_unique<FileTagConnection>(combined, *indexing_, *fileTags_);
    combined.setArtistsIndex(indexing_.get());
    auto edits = std::make_unique<KeptEdits>(combined, tagStore_.get());
    KeptEdits* keptEdits = edits.get();
    combined.setEditsPart(std::move(edits));
    CombinedArtistLists& lists = CombinedArtistLists::install(combined, tagStore_.get(), following_.get(), indexing_.get(), keptEdits);
    combined.setKeptGenres(std::make_unique<KeptGenreLists>(combined, following_.get()));
    searchViews_ = std::make_unique<CombinedArtistViews>(combined, indexing_.get(), &lists, &lists);
    combined.setSearchPart(std::make_unique<CombinedSearcher>(combined, *searchViews_, indexing_.get(), &lists, &lists,
                                                              following_.get()));
    // 42. The stores follow an artist that took another id or name.
    TurnedOff* offItems = turnedOff_.get();
    ArtistSplits* splits = splits_.get();
    ArtistBackgrounds* backgrounds = backgrounds_.get();
    CombinedBackend* library = &combined;
    combined.onArtistMoved = [offItems, splits, backgrounds, library](const QString& from, const QString& to,
                                                                     const QString& name, bool intoExisting) {
        offItems->moveArtist(from, to, name, intoExisting);
        ks::runDetached(splits->moveArtist(from, to, name),
                        QStringLiteral("the split of %1 could not follow it to %2: ").arg(from, to));
        if (from != to)
            ks::runDetached(backgrounds->move(from, to, *library),
                            QStringLiteral("the background of %1 could not follow it to %2: ").arg(from, to));
    };
    ran(42);

    // 43. Audiobooks for the player.
    player.bookLibraries = [&settings] { return setOf(settings.bookLibraries()); };
    player.isBook = [&settings](const ks::Track& track) { return isBookTrack(track, setOf(settings.bookLibraries())); };
    ran(43);
    // 44. The updater, on its schedule; the window's focus and the exit step reach it below.
    QPointer<WindowState> quitting = windowState_.get();
    updater_ = std::make_unique<Updater>(AppInfo::plainVersion(), settings, UpdaterParts::ofThisBuild([quitting] {
        if (quitting) ks::runDetached(quitting->quit(), QStringLiteral("quit failed: "));
    }));
    updater_->start();
    if (inputs_.window && updater_->updatable())
        connect(inputs_.window, &WindowManagement::focused, updater_.get(), &Updater::onWindowFocus);
    ran(44);
    // 45. The links inbox says "ready": what later launches handed the host comes now. Its file
    // batches are taken once the mini player exists (step 53).
    WindowState* shown = windowState_.get();
    const QPointer<WindowState> raised = shown;
    linkInbox_ = std::make_unique<LinkInbox>(inputs_.messenger, linkFromArgs(inputs_.arguments),
                                             [raised]() -> QCoro::Task<void> {
                                                 if (raised) co_await raised->bringForward();
                                             });
    linkInbox_->quitting = [shown] { return shown->closing(); };
    Notices* said = notices_.get();
    linkInbox_->onRefused = [said](const QString& sentence) { said->say(sentence); };
    ks::runDetached(linkInbox_->listen(), QStringLiteral("Links unavailable: "));
    ran(45);
    // 46. Saved radios.
    savedRadios_ = std::make_unique<SavedRadios>(&preferences);
    SavedRadios* radios = savedRadios_.get();
    connect(&player, &PlayerService::changed, radios, [radios, &player] {
        // The queue is walked only while some radio still lacks covers.
        const QList<SavedRadio>& saved = radios->radios();
        if (std::none_of(saved.begin(), saved.end(), [](const SavedRadio& r) { return r.covers.size() < SavedRadios::maxCovers; }))
            return;
        QList<std::pair<QString, ks::Track>> entries;
        for (const QueueEntryPtr& entry : player.entries()) entries.append({entry->from.value_or(QString()), entry->track});
        radios->takeCovers(entries);
    });
    ran(46);
    // 47. The artwork finder and its sources.
    makeArtworkFinder(support.path());
    ran(47);
    // 48. Profile folders that hidden browsers of earlier runs left, when the Spotify search may run.
    if (settings.findArtworkOnline() && settings.findArtworkOnSpotify())
        ks::runDetached(HiddenBrowser::sweep(), QStringLiteral("hidden browser sweep: "));
    ran(48);
    // 49. The suggestion finder over the artwork finder; the user's ListenBrainz token follows the
    // scrobbler's (none while ListenBrainz refuses it).
    suggestionFinder_ = std::make_unique<SuggestionFinder>(*artworkFinder_, SuggestionHosts{},
                                                           inputs_.scrobbleHosts.listenBrainzSuggestionToken,
                                                           ks::Clock::system());
    SuggestionFinder* suggestions = suggestionFinder_.get();
    ListenBrainzScrobbler* scrobbler = listenBrainz_.get();
    const auto followToken = [suggestions, scrobbler] { suggestions->setPersonToken(scrobbler->token()); };
    followToken();
    connect(scrobbler, &ScrobbleService::changed, suggestions, followToken);
    ran(49);
    // 50. Radio mixes add similar artists of the library while "radio.online" is on.
    player.similarArtists = [this](QString name, ks::LibraryFilter libraries) {
        CombinedBackend* library = appState_ ? appState_->library() : nullptr;
        return similarInLibrary(settings_->radioOnline(), QPointer<SuggestionFinder>(suggestionFinder_.get()),
                                QPointer<ks::MusicBackend>(library), appState_ ? appState_->libraryVersion() : 0,
                                std::move(name), std::move(libraries));
    };
    ran(50);
    // 51. The covers of the current and next tracks, held decoded for every now-playing view.
    // The app state is not made for it: until a reader makes it, nothing plays.
    nowPlayingArt_ = std::make_unique<NowPlayingArt>(
        [this]() -> CombinedBackend* { return appState_ ? appState_->library() : nullptr; }, player);
    ran(51);
    // 52. The mini player, shown for opened files when they go to it; beside it the equalizer's
    // own window, which the panel pops out into.
    makeMiniPlayer();
    makeEqWindow();
    makeTagSheetWindow();
    ran(52);
    // 53. Files handed over later play, one batch after the other.
    linkInbox_->onFiles = [this](QStringList paths) { queueFileBatch(std::move(paths)); };
    ran(53);
    // 54. The tray, started with the windows beside the main one; its close hook comes at 56.
    makeTray();
    ran(54);
    waits(55);

    // 56, 57. The quit hooks (the tray's comes with it) and live resize.
    windowState.quitHandler = [this] { return quit(); };
    Tray* tray = tray_.get();
    windowState.closeToTrayHook = [tray] { return tray->closeToTray(); };
    Updater* updater = updater_.get();
    windowState.atExitHook = [updater] { return updater->installOnQuit(); };
    windowState.lastWritesHook = [this] { lastWrites(); };
    ran(56);
    liveResize_ = std::make_unique<LiveResize>(inputs_.messenger);
    liveResize_->start();
    ran(57);

    // 58, 59. The store tree and the app view, with the lyrics its screens share.
    makeLyrics();
    buildTree();
    ran(58);
    if (runAppView) runAppView(*tree_);
    ran(59);

    // 60 to 64.
    ks::runDetached(windowState.showWhenDrawn(), QStringLiteral("showing the window failed: "));
    ran(60);
    nowPlayingArt_->start();
    ran(61);
    // Started away at login: hidden in the tray when the tray runs and one of its settings is on,
    // else minimised.
    if (startAway_) {
        startWindows();
        const bool toTray = Tray::available() && (settings.minimiseToTray() || settings.closeToTray());
        ks::runDetached(windowState.startAway(toTray), QStringLiteral("starting away failed: "));
    }
    ran(62);
    // 63. The file manager's entry and the login entry follow their settings.
    followDesktopEntries();
    ran(63);
    waits(64);
}

void Composition::makeScrobblers() {
    const ScrobbleHosts& hosts = inputs_.scrobbleHosts;
    ks::Clock& clock = ks::Clock::system();
    const std::function<QString()> userAgent = [] { return programUserAgent(); };
    ListenBrainzClient::Settings listenBrainz{hosts.listenBrainzApi, hosts.listenBrainzSite, userAgent,
                                              [] { return AppInfo::plainVersion(); }, hosts.listenBrainzSuggestionToken};
    listenBrainz_ = std::make_unique<ListenBrainzScrobbler>(
        *preferences_, *secrets_, std::make_unique<ListenBrainzClient>(std::move(listenBrainz), clock), clock);
    lastFm_ = std::make_unique<LastFmScrobbler>(
        *preferences_, *secrets_, std::make_unique<LastFmClient>(hosts.lastFmService, hosts.lastFmSite, userAgent, clock),
        clock, platform::UrlOpener::system());
    const auto follow = [this] {
        listenBrainz_->setSending(settings_->listenBrainzOn());
        lastFm_->setSending(settings_->lastFmOn());
    };
    follow();
    connect(settings_.get(), &AppSettings::changed, listenBrainz_.get(), follow);
}

void Composition::followDesktopEntries() {
    const QString program = inputs_.programPath;
    fileManagerEntries_ = std::make_unique<FileManagerEntries>(platform::DesktopEntries::system(), program);
    launchAtLogin_ = std::make_unique<LaunchAtLogin>(platform::DesktopEntries::system(), program);
    if (!fileManagerEntries_->available()) return; // a copy that is not installed leaves the desktop alone
    // 5 s after start each entry is written again for the running program (an entry that is off
    // is left alone); from then on a change of either setting applies it.
    QTimer::singleShot(desktopEntriesDelayMs, this, [this] {
        const AppSettings& settings = *settings_;
        appliedOpenWith_ = settings.fileManagerEntry();
        appliedLaunchAtLogin_ = settings.launchAtLogin();
        ks::runDetached(applyFileManagerEntries(fileManagerEntries_.get(), *appliedOpenWith_, true), QStringLiteral("[open with] "));
        launchAtLogin_->apply(*appliedLaunchAtLogin_);
        connect(settings_.get(), &AppSettings::changed, this, [this] {
            const AppSettings& now = *settings_;
            if (now.fileManagerEntry() != appliedOpenWith_) {
                appliedOpenWith_ = now.fileManagerEntry();
                ks::runDetached(applyFileManagerEntries(fileManagerEntries_.get(), *appliedOpenWith_, false),
                                QStringLiteral("[open with] "));
            }
            if (now.launchAtLogin() != appliedLaunchAtLogin_) {
                appliedLaunchAtLogin_ = now.launchAtLogin();
                launchAtLogin_->apply(*appliedLaunchAtLogin_, false);
            }
        });
    });
}

void Composition::makeTray() {
    TrayParts parts;
    NowPlayingArt* art = nowPlayingArt_.get();
    parts.artReady = [art]() -> QCoro::Task<void> { co_await art->ready(1000); };
    ks::ChannelMessenger* messenger = inputs_.messenger;
    parts.makeIcon = [messenger] { return TrayIconBackend::forPlatform(messenger); };
    QPointer<WindowState> state = windowState_.get();
    WindowManagement* window = inputs_.window;
    parts.window = window;
    parts.windowVisible = [window] { return !window || window->isVisible(); };
    parts.bringForward = [state]() -> QCoro::Task<void> {
        if (state) co_await state->bringForward();
    };
    parts.putAway = [state]() -> QCoro::Task<void> {
        if (state) co_await state->putAway();
    };
    parts.quit = [state]() -> QCoro::Task<void> {
        if (state) co_await state->quit();
    };
    QPointer<SecondWindows> windows = secondWindows_.get();
    parts.secondWindowsOn = [windows] { return windows && windows->enabled(); };
    if (inputs_.engine && windows) {
        QQmlComponent* content = TrayPopover::makeContent(*inputs_.engine, this);
        parts.makePopover = [windows, content, window](Tray& owner) -> std::unique_ptr<TrayPopoverPort> {
            if (!windows) return nullptr;
            Tray* tray = &owner;
            TrayPopover::Parts popover;
            popover.bounds = [tray] { return tray->iconBounds(); };
            popover.artReady = [tray] { return tray->artReady(); };
            popover.quit = [tray] { return tray->quit(); };
            popover.showApp = [tray] { return tray->showApp(); };
            popover.mainFocused = []() -> std::optional<bool> {
                for (const NativeWindow& native : NativeWindow::all())
                    if (native.title() == QStringLiteral("Kestrand")) return native.hasFocus();
                return std::nullopt;
            };
            popover.focusMain = [window] {
                if (window) window->focus();
            };
            return std::make_unique<TrayPopover>(*windows, content, std::move(popover));
        };
    }
    tray_ = std::make_unique<Tray>(*player_, *settings_, std::move(parts));
}

void Composition::makeTagSheetWindow() {
    if (!inputs_.engine) return;
    TagSheetWindows::shared().setUp(secondWindows_.get(),
                                    TagSheetWindows::makeContent(*inputs_.engine, secondWindows_.get()), ks::Clock::system());
}

void Composition::makeEqWindow() {
    if (!inputs_.engine) return;
    EqWindow& window = EqWindow::shared();
    window.setUp(secondWindows_.get(), EqWindow::makeContent(*inputs_.engine, secondWindows_.get()), ks::Clock::system());
    eqWindowSet_ = true;
    EqPopover::shared().setWindow({
        .available = [] { return EqWindow::shared().available(); },
        .open = [](EqController& eq) { return EqWindow::shared().open(eq); },
        .close = [] { EqWindow::shared().closeWindow(); },
        .isOpen = [] { return EqWindow::shared().isOpen(); },
    });
}

void Composition::makeMiniPlayer() {
    if (!inputs_.engine) return;
    miniPlayer_ = std::make_unique<MiniPlayer>(*nowPlayingArt_, *player_, *settings_, *secondWindows_);
    MiniPlayer& mini = *miniPlayer_;
    mini.setContent(MiniPlayer::makeContent(*inputs_.engine, &mini));
    QPointer<WindowState> state = windowState_.get();
    mini.main.focused = []() -> std::optional<bool> {
        for (const NativeWindow& window : NativeWindow::all())
            if (window.title() == QStringLiteral("Kestrand")) return window.hasFocus();
        return std::nullopt;
    };
    WindowManagement* window = inputs_.window;
    mini.main.focus = [window] {
        if (window) window->focus();
    };
    mini.main.bringForward = [state]() -> QCoro::Task<void> {
        if (state) co_await state->bringForward();
    };
    mini.main.shownSinceStart = [state] { return !state || !state->miniOnly(); };
    mini.main.quit = [state]() -> QCoro::Task<void> {
        if (state) co_await state->quit();
    };
    mini.giveUp = [state] {
        if (state) ks::runDetached(state->bringForward(), QStringLiteral("bring forward: "));
    };
    if (openInMini_) mini.presentForFiles();
}

bool Composition::filesGoToMini() const {
    const OpenFileView view = settings_->openFileView();
    return view == OpenFileView::miniPlayer || (view == OpenFileView::last && settings_->openFileLastMini());
}

void Composition::queueFileBatch(QStringList paths) {
    fileBatches_.append(std::move(paths));
    if (openingBatches_) return;
    openingBatches_ = true;
    ks::runDetached(openFileBatches(this), QStringLiteral("opening files failed: "));
}

QCoro::Task<void> Composition::openFileBatches(QPointer<Composition> self) {
    while (self && !self->fileBatches_.isEmpty()) {
        const QStringList batch = self->fileBatches_.takeFirst();
        try {
            QCoro::Task<void> opening = self->openFiles(batch);
            co_await std::move(opening);
            if (!self) co_return;
            WindowState& window = *self->windowState_;
            if (window.onScreen()) continue;
            if (self->filesGoToMini() && self->miniPlayer_ && self->secondWindows_->enabled()) {
                self->miniPlayer_->presentForFiles();
            } else {
                try {
                    co_await window.bringForward();
                } catch (...) {
                }
            }
        } catch (...) {
            ks::debugLog(QStringLiteral("opening files failed: ") + ks::messageOf(std::current_exception()));
        }
    }
    if (self) self->openingBatches_ = false;
}

void Composition::startWindows() {
    if (windowsStarted_) return;
    windowsStarted_ = true;
    if (miniPlayer_) miniPlayer_->start();
    if (tray_) tray_->start();
}

AppState& Composition::ensureAppState() {
    return *qobject_cast<AppState*>(tree_->reach(QStringLiteral("AppState")));
}

void Composition::buildTree() {
    tree_ = std::make_unique<StoreTree>();
    StoreTree& tree = *tree_;
    tree.give(QStringLiteral("AppSettings"), settings_.get());
    tree.create(QStringLiteral("AppState"), [this]() -> QObject* {
        auto* state = new AppState(AppStateParts{*combined_, *settings_, *secrets_, *notices_, player_.get(), splits_.get(),
                                                 tagStore_.get(), fileTags_.get(), inputs_.supportFolder,
                                                 indexing_.get()});
        appState_ = state;
        // Beside the state: the home KS Server through which turned-off items follow the user.
        ksHome_ = std::make_unique<KsHome>(*state, *turnedOff_, *preferences_);
        connect(state, &AppState::changed, this, &Composition::restoreQueueOnce);
        connect(state, &AppState::changed, this, &Composition::checkComposers);
        connect(libraryFilter_.get(), &LibraryFilter::changed, this, &Composition::checkComposers);
        return state;
    });
    tree.give(QStringLiteral("PlayerService"), player_.get());
    tree.give(QStringLiteral("EqController"), eqController_.get());
    tree.give(QStringLiteral("PlayHistory"), history_.get());
    tree.give(QStringLiteral("ListenBrainzScrobbler"), listenBrainz_.get());
    tree.give(QStringLiteral("LastFmScrobbler"), lastFm_.get());
    tree.give(QStringLiteral("Bookshelf"), bookshelf_.get());
    tree.give(QStringLiteral("PlaybackFailures"), failures_.get());
    tree.give(QStringLiteral("Notices"), notices_.get());
    tree.give(QStringLiteral("ExclusiveOutput"), exclusive_.get());
    tree.give(QStringLiteral("CastController"), cast_.get());
    tree.give(QStringLiteral("Updater"), updater_.get());
    tree.awaitOwner(QStringLiteral("LinkInbox"), QStringLiteral("the links inbox"));
    tree.give(QStringLiteral("LibraryFilter"), libraryFilter_.get());
    tree.give(QStringLiteral("TurnedOff"), turnedOff_.get());
    tree.give(QStringLiteral("ArtistSplits"), splits_.get());
    tree.give(QStringLiteral("ArtistBackgrounds"), backgrounds_.get());
    tree.give(QStringLiteral("TagStore"), tagStore_.get());
    tree.give(QStringLiteral("ArtistsPass"), &indexing_->pass());
    tree.create(QStringLiteral("RatingsStore"), [] { return new RatingsStore; });
    tree.give(QStringLiteral("PlaylistsStore"), playlists_.get());
    tree.create(QStringLiteral("SmartPlaylists"), [this]() -> QObject* {
        auto* smart = new SmartPlaylists(preferences_.get());
        AppSettings* settings = settings_.get();
        smart->setBookLibraries([settings] { return setOf(settings->bookLibraries()); });
        return smart;
    });
    tree.give(QStringLiteral("SavedRadios"), savedRadios_.get());
    tree.give(QStringLiteral("ArtworkFinder"), artworkFinder_.get());
    tree.give(QStringLiteral("SuggestionFinder"), suggestionFinder_.get());
    tree.create(QStringLiteral("ApplePreviews"), [this] {
        return new ApplePreviews(ArtworkServices().appleSearch, *appleLimiter_);
    });
    tree.create(QStringLiteral("PreviewPlayer"), [this] { return new PreviewPlayer(*player_); });
    if (miniPlayer_) tree.give(QStringLiteral("MiniPlayer"), miniPlayer_.get());
    else tree.awaitOwner(QStringLiteral("MiniPlayer"), QStringLiteral("the now-playing views"));
    tree.give(QStringLiteral("Tray"), tray_.get());
    tree.give(QStringLiteral("CommandRunner"), commandRunner_.get());
    tree.give(QStringLiteral("RemoteControl"), remoteControl_.get());
    registerSettingsPages();
}

void Composition::registerSettingsPages() {
    QPointer<Composition> self(this);
    SettingsRunFacts::setReader([self](const SettingsContext&) {
        SettingsRunFacts facts;
        if (!self) return facts;
        facts.secondWindows = self->secondWindows_ && self->secondWindows_->enabled();
        if (facts.secondWindows) {
            facts.displays = NativePanel::displays();
            facts.labels = Placement::labels(facts.displays);
        }
        facts.installedCopy = isInstalledCopy(QCoreApplication::applicationFilePath());
        facts.trayRunning = Tray::available();
        facts.exclusiveOutput = self->exclusive_ != nullptr;
        facts.chromiumBrowser = HiddenBrowser::installed();
        facts.stopCrashReports = [self] {
            if (self && self->telemetry_) self->telemetry_->stopReporting();
        };
        if (self->telemetry_) {
            Telemetry* telemetry = self->telemetry_.get();
            facts.sendFeedback = [telemetry](QString message, std::optional<QString> email) {
                return telemetry->sendFeedback(std::move(message), std::move(email));
            };
        }
        return facts;
    });
    SettingsRegistry::setBuilder(settingsPages);
    // The sign-in screen's cards open their dialogs over the screen that listens for them.
    SourceDialogs::showAddShareDialog = [] { SourceDialogRequests::instance().askForShare(); };
    SourceDialogs::showAddServerDialog = [](QStringList kinds) { SourceDialogRequests::instance().askForServer(kinds); };
    registeredSettings_ = true;
}

void Composition::makeArtworkFinder(const QString& supportFolder) {
    ArtworkServices services;
    services.version = AppInfo::plainVersion();
    services.contact = programContact();
    appleLimiter_ = std::make_unique<WindowLimiter>(ks::Clock::system());
    auto apple = std::make_unique<AppleArt>(services, *appleLimiter_);
    auto youTubeMusic = std::make_unique<YouTubeMusicArt>(services, ArtworkFinder::userAgentOf(services));
    HiddenBrowserSettings browser;
    const QString cacheFolder = QDir(supportFolder).filePath(QStringLiteral("Hidden browser cache"));
    browser.diskCache = [cacheFolder]() -> QCoro::Task<std::optional<QString>> { co_return cacheFolder; };
    auto spotify = std::make_unique<SpotifyArt>(services, browser, ks::Clock::system());
    Telemetry* telemetry = telemetry_.get();
    // Only the sources' own failures go to the crash reports, once per source.
    ArtworkFinder::ErrorHook reportSourceFailures = [telemetry](const QString& source, std::exception_ptr error,
                                                                const QStringList& stack) {
        try {
            std::rethrow_exception(error);
        } catch (const ArtworkSourceError&) {
            telemetry->reportOnce(QStringLiteral("artwork-") + source.toLower().replace(QLatin1Char(' '), QLatin1Char('-')),
                                  error, stack);
        } catch (...) {
        }
    };
    AppSettings* settings = settings_.get();
    artworkFinder_ = std::make_unique<ArtworkFinder>(std::move(apple), std::move(reportSourceFailures), std::move(spotify),
                                                     [settings] { return settings->findArtworkOnSpotify(); },
                                                     std::move(youTubeMusic), services, ks::Clock::system());
}

void Composition::makeLyrics() {
    AppLyrics::Inputs inputs;
    inputs.library = [this]() -> CombinedBackend* { return appState_ ? appState_->library() : nullptr; };
    AppSettings* settings = settings_.get();
    inputs.findOnline = [settings] { return settings->findLyricsOnline(); };
    // The app state's change counter and the folder library's lyrics revision.
    inputs.libraryMark = [this]() -> std::pair<qint64, qint64> {
        if (!appState_) return {0, 0};
        const LocalBackend* local = appState_->local();
        return {appState_->libraryVersion(), local ? local->lyricsRevision() : 0};
    };
    inputs.supportFolder = [folder = inputs_.supportFolder] { return folder; };
    inputs.lrclib.version = AppInfo::version();
    lyrics_ = std::make_unique<AppLyrics>(std::move(inputs), ks::Clock::system());
}

void Composition::checkComposers() {
    if (!appState_) return;
    ks::runDetached(composerCheck_->run(*appState_, *libraryFilter_, *settings_), QStringLiteral("composers not read: "));
}

void Composition::restoreQueueOnce() {
    if (restoring_ || !appState_ || appState_->stage() != AppStage::ready || !queue_) return;
    restoring_ = true;
    const auto restore = [](QPointer<Composition> self) -> QCoro::Task<void> {
        const bool restored = co_await self->queue_->restoreFor(self->combined_.get());
        if (!self) co_return;
        // The book left in the player comes back after the queue, paused at its place and speed.
        if ((restored || !self->player_->hasQueue()) && self->bookPlayer_ && self->bookshelfPlayer_)
            co_await self->bookshelfPlayer_->restoreFor(*self->bookPlayer_, self->combined_.get());
        if (self) Q_EMIT self->queueRestored(restored);
    };
    ks::runDetached(restore(this), QStringLiteral("queue restore failed: "));
}

QCoro::Task<void> Composition::quit() {
    // Steps 1 to 24 run before the start first waits, so a quit finds either all of them or none.
    if (!eqController_ || !player_ || !queue_ || !bookshelfPlayer_ || !places_) co_return;
    quitDone_.clear();
    const auto step = [this](int number) { quitDone_.append(StepDone{number, quitSteps().at(number - 1).owner.isEmpty()}); };
    // The visualizer's analysis of coming tracks stops: its decoding would only hold the way out.
    if (feed_) feed_->dispose();
    // Other programs' requests no longer run commands, and the updater stops its schedule (what it
    // downloaded is installed at exit).
    if (remoteControl_) remoteControl_->dispose();
    if (updater_) updater_->dispose();
    // 1, 2. The slow saves start first.
    step(1);
    queue_->detach();
    QCoro::Task<void> queueSaved = queue_->saveNow();
    step(2);
    QCoro::Task<void> shelfSaved = bookshelfPlayer_->saveNow();
    bookshelfPlayer_->detach();
    // 3. The equalizer stops watching and saves.
    step(3);
    QCoro::Task<void> equalizerClosed = eqController_->close();
    // 4. Whether this run ended in the mini player, for the next files opened.
    step(4);
    if (windowState_)
        ks::runDetached(settings_->setOpenFileLastMini(windowState_->miniOnly()), QStringLiteral("open-file setting: "));
    // 5. The artwork search stops using the network and its hidden browser ends.
    step(5);
    if (artworkFinder_) artworkFinder_->close();
    // 6. Fade out and stop, given at most 1.3 s.
    step(6);
    QCoro::Task<void> fading = atMost(player_->fadeOutAndStop(), fadeLimit);
    co_await std::move(fading);
    // 7. The mini player's window and the tray close together, given at most 0.5 s with the other
    // second windows.
    step(7);
    QCoro::Task<void> windowsClosed = atMost(closeBeside(miniPlayer_.get(), tray_.get(), eqWindowSet_ ? &EqWindow::shared() : nullptr),
                                                 std::chrono::milliseconds(500));
    co_await std::move(windowsClosed);
    // 8, 9.
    step(8);
    co_await queueSaved;
    co_await shelfSaved;
    step(9);
    places_->flush();
    // 10. The playlist deletes still waiting are sent, given at most 2 s.
    step(10);
    if (playlists_) {
        QCoro::Task<void> deletes = atMost(flushedDeletes(*playlists_), deleteLimit);
        co_await std::move(deletes);
    }
    // 11.
    step(11);
    playLog_->flush();
    history_->flush();
    // 12. The scrobblers' last queue writes. 13.
    step(12);
    if (listenBrainz_) co_await listenBrainz_->lastSave();
    if (lastFm_) co_await lastFm_->lastSave();
    step(13);
    co_await player_->flushVolume();
    // The computer may sleep again.
    if (cast_) cast_->dispose();
    // 14.
    step(14);
    co_await std::move(equalizerClosed);
    preferences_->flush();
    // The analysis stopped at the start ends before the objects go, so nothing waits on one that is gone.
    if (feed_) {
        QCoro::Task<void> settling = atMost(feed_->settled(), analysisStopLimit);
        co_await std::move(settling);
    }
}

void Composition::lastWrites() {
    // What a step cut off by the quit's limit did not write yet is written now; the stores that
    // wrote already have nothing pending.
    if (places_) places_->flush();
    if (history_) history_->flush();
    if (playLog_) playLog_->flush();
    if (player_) ks::runDetached(player_->flushVolume(), QStringLiteral("volume save failed: "));
    // Written on a thread of its own; the store waits for it when it goes.
    if (loudnessStore_ && loudnessStore_->savePending())
        ks::runDetached(loudnessStore_->save(), QStringLiteral("loudness store: "));
    // A write in flight finishes; one that cannot leaves the file as it was before it.
    if (preferences_ && !preferences_->flush())
        ks::debugLog(QStringLiteral("preferences: the last writes did not finish in time"));
}

} // namespace app
