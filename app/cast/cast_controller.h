#pragma once

#include "app/cast/cast_file_host_port.h"
#include "app/cast/cast_session.h"
#include "app/cast/keep_awake.h"
#include "app/cast/remembered_speakers.h"
#include "ks_core/cast/cast_target.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace ks {
class Clock;
}

namespace app {

class AppSettings;
class PlayerService;
class Preferences;

// The one long-lived object behind casting: it searches for speakers of the three families,
// keeps the last results in the preference "cast.speakers" so that known speakers are listed at
// once after a start, starts casting to the speaker the user picks (opening its file host and
// letting the player service hand the queue over), brings playback back here, turns a session's
// own ending into a message and keeps the computer awake while a speaker plays. Screens listen
// to `changed`. UI thread only.
class CastController : public QObject {
    Q_OBJECT

public:
    using Target = std::shared_ptr<const ks::CastTarget>;
    using Targets = QList<Target>;
    using Finder = std::function<QCoro::Task<Targets>()>;
    // Sonos, Google Cast and UPnP, in this order.
    using Finders = std::array<Finder, 3>;
    using HostOpener = std::function<QCoro::Task<std::unique_ptr<CastFileHostPort>>(Target target)>;

    // Reads the remembered speakers; does not search.
    CastController(PlayerService& player, Preferences& preferences, std::function<void(const QString&)> say,
                   AppSettings& settings, std::function<void(const std::optional<QString>&)> working,
                   QObject* parent = nullptr);
    ~CastController() override;

    // The finders of the network, each with its own listening time.
    static Finders networkFinders();
    // Opens a file host with a libmpv converter, in the folder of converted files.
    static HostOpener fileHosts(ks::Clock& clock);

    // Seams: where speakers are found, how a file host opens, the keep-awake, the sessions' clock.
    void setFinders(Finders finders) { finders_ = std::move(finders); }
    void setHostOpener(HostOpener opener) { openHost_ = std::move(opener); }
    void setKeepAwake(std::unique_ptr<KeepAwake> keepAwake) { keepAwake_ = std::move(keepAwake); }
    void setClock(ks::Clock& clock);

    const Targets& speakers() const { return speakers_; }
    bool searching() const { return searching_; }
    Target playingOn() const { return playingOn_; }
    Target connecting() const { return connecting_; }
    const KeepAwake& keepAwake() const { return *keepAwake_; }

    // Completes when all three finders have finished; nothing while a search runs.
    QCoro::Task<void> search();
    // Completes when casting has started or has been given up.
    QCoro::Task<void> castTo(Target target);
    // Completes when playback is back on this computer.
    QCoro::Task<void> backToComputer();
    // A different book starts playing: casting stops here (the player service stops it there).
    void bookPlays();
    void dispose();

Q_SIGNALS:
    void changed();

private:
    Targets listed() const;
    void keep();
    void readKept();
    void on(Target target);
    void setConnecting(Target target);
    QCoro::Task<void> runFinder(int which);
    QCoro::Task<void> ended(Target target, CastEnd reason);
    void failed(Target target, const CastItem& item);

    PlayerService& player_;
    Preferences& preferences_;
    AppSettings& settings_;
    std::function<void(const QString&)> say_;
    std::function<void(const std::optional<QString>&)> working_;
    std::array<Targets, 3> found_;
    Finders finders_;
    HostOpener openHost_;
    std::unique_ptr<KeepAwake> keepAwake_;
    ks::Clock* clock_;
    Targets speakers_;
    bool searching_ = false;
    Target playingOn_;
    Target connecting_;
};

} // namespace app
