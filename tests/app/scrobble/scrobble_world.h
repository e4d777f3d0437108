#pragma once

// Both scrobblers as the program makes them, over a profile of their own and pointed at the
// stand-ins, on a fake clock.

#include "app/scrobble/last_fm_scrobbler.h"
#include "app/scrobble/listen_brainz_scrobbler.h"
#include "app/state/preferences.h"
#include "app/state/secret_store.h"
#include "tests/app/scrobble/scrobble_stand_ins.h"
#include "tests/support/fake_clock.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace kstest {

class ScrobbleWorld {
public:
    // `suggestionToken`: the token the build gives the suggestions; `version`: the program's;
    // `folder`: the profile's folder, a temporary one of its own when empty.
    explicit ScrobbleWorld(QString suggestionToken = {}, QString version = QStringLiteral("1.4.2"), QString folder = {});
    ~ScrobbleWorld();

    // Made anew over the same profile, as after a restart (the stand-ins stay).
    void remake();

    // A play of its own title.
    static app::Listen play(const QString& title, qint64 startMs = 1'767'225'600'000,
                            std::optional<ks::Duration> duration = std::chrono::seconds(200));

    // Both services stop answering: every request ends without an answer, also one on a
    // connection opened before. `online` lets them answer again.
    void offline();
    void online();

    void connectListenBrainz();
    // Connects with the stand-in's key, which allows the program at its first poll.
    void connectLastFm();

    // Runs the event loop until the condition holds, moving the clock on by `stepMs` whenever a
    // turn of the loop leaves it unmet; false once `limitMs` of clock time has passed.
    bool advanceUntil(const std::function<bool()>& condition, qint64 stepMs = 1'000, qint64 limitMs = 3'600'000);
    // Waits for every queue write of both services.
    void saved();

    FakeClock clock;
    QTemporaryDir dir;
    QString folder;
    NoSessionBus bus;
    QString preferencesFile;
    QString secretsFile;
    LastFmStandIn lastFmSite;
    ListenBrainzStandIn listenBrainzSite;
    NotedBrowser browser;
    RecordedSecrets* secretWrites = nullptr; // held by `secrets`
    std::unique_ptr<app::Preferences> preferences;
    std::unique_ptr<app::SecretStore> secrets;
    std::unique_ptr<app::ListenBrainzScrobbler> listenBrainz;
    std::unique_ptr<app::LastFmScrobbler> lastFm;

private:
    void make();
    void drop();

    QString suggestionToken_;
    QString version_;
};

} // namespace kstest
