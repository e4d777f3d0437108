// The cast controller over a real player service (libmpv with no output) with scripted speakers:
// what is listed and remembered, how casting starts, ends by itself and comes back here.

#include "app/cast/cast_controller.h"
#include "app/state/app_settings.h"
#include "app/state/preferences.h"
#include "tests/app/cast/fake_target.h"
#include "tests/app/cast/scripted_speaker.h"
#include "tests/playback/player_fixture.h"
#include "tests/support/log_capture.h"

#include <nlohmann/json.hpp>

namespace kstest {
namespace {

using namespace std::chrono_literals;
using Targets = app::CastController::Targets;

// Keeps a balance instead of a flag: hold adds one and release takes one away. A test that expects
// 0 therefore notices a hold that was left over as well as a release too many, which would give
// -1.
class CountingInhibitor final : public platform::SleepInhibitor {
public:
    explicit CountingInhibitor(int* held) : held_(held) {}
    void hold(std::function<void(const QString&)>) override { ++*held_; }
    void release() override { --*held_; }

private:
    // Points to held_ in the test fixture, which outlives the controller that owns this object.
    int* held_;
};

// Makes a finder that gives the same answer on each search. The captured list lives in the closure
// and not in the coroutine, so the finder must stay in place while a search runs.
app::CastController::Finder finding(Targets targets) {
    // A copy: QCoro moves what a coroutine returns by name.
    return [targets]() -> QCoro::Task<Targets> { co_return Targets(targets); };
}

// Keeps the order given, so a comparison also checks how the controller sorts its speakers.
QStringList namesOf(const Targets& targets) {
    QStringList names;
    for (const auto& target : targets) names.append(target->name());
    return names;
}

// A book that is loaded at all times; that answer is what makes the controller refuse to cast. The
// remaining methods do nothing.
class BookHeld final : public app::AudiobookPort {
public:
    bool loaded() const override { return true; }
    bool loading() const override { return false; }
    QCoro::Task<bool> backToQueue() override { co_return false; }
    QCoro::Task<void> resume() override { co_return; }
    void playerStateChanged() override {}
    void tellPlace() override {}
    void tellPaused(ks::Duration, std::optional<int>) override {}
};

// The controller is built on the first call of controller(), so a test can fill the preferences
// beforehand. The switches openFails_, fetches_ and filesFail_ are read when a file host opens or
// a speaker is made, so they must be set before castTo().
class CastControllerTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        preferences_ = std::make_unique<app::Preferences>(dir_.filePath(QStringLiteral("preferences.json")));
    }
    // Casting is ended first, while controller and player service both still exist;
    // castConnecting() covers a hand-over left half done. The controller then goes before
    // PlayerTest::TearDown(), as it refers to the service. A test that never asked for a
    // controller skips all this.
    void TearDown() override {
        if (controller_) {
            if (service().casting() || service().castConnecting()) run(controller_->backToComputer());
            controller_.reset();
        }
        PlayerTest::TearDown();
    }

    // Builds the controller once and returns the same one until controller_ is reset. Its messages
    // land in said_, and its progress texts in working_, where "-" marks that the text was taken
    // away.
    app::CastController& controller() {
        if (!controller_) {
            controller_ = std::make_unique<app::CastController>(
                service(), *preferences_, [this](const QString& text) { said_.append(text); }, settings_,
                [this](const std::optional<QString>& text) { working_.append(text.value_or(QStringLiteral("-"))); });
            controller_->setKeepAwake(std::make_unique<app::KeepAwake>(std::make_unique<CountingInhibitor>(&held_)));
            controller_->setHostOpener([this](app::CastController::Target) -> QCoro::Task<std::unique_ptr<app::CastFileHostPort>> {
                // Counted before the failure, so opened_ holds the attempts and not the successes.
                ++opened_;
                if (openFails_) throw ks::Error(QStringLiteral("No network to reach 10.0.0.9 on"));
                auto files = std::make_unique<ScriptedFiles>(ks::Clock::system());
                // Ownership moves to the controller below; this pointer only lets a test reach the
                // host and is valid no longer than the host lives.
                files_ = files.get();
                // The same switch sets the speaker's `plays`, so both sides agree on whether the
                // speaker got hold of the file.
                files_->speakerFetched = fetches_;
                files_->failAll = filesFail_;
                co_return std::unique_ptr<app::CastFileHostPort>(std::move(files));
            });
            QObject::connect(controller_.get(), &app::CastController::changed, [this] { ++changed_; });
        }
        return *controller_;
    }

    // A speaker that plays what it is told (once it can fetch it).
    app::CastController::Target den() {
        // The inner function runs when a speaker is wanted, and only then is speaker_ set. Each
        // call of den() makes a new target, so a test that picks the same speaker twice has to
        // keep the first one.
        return std::make_shared<FakeTarget>(QStringLiteral("den-1"), QStringLiteral("Den"), QStringLiteral("10.0.0.9"), [this] {
            auto speaker = std::make_unique<ScriptedSpeaker>(ks::Clock::system());
            speaker->plays = fetches_;
            // On a scale of 100: the service shows it as a volume of 0.35 once the speaker has
            // taken over.
            speaker->level = 35;
            speaker_ = speaker.get();
            return speaker;
        });
    }

    void playHere() {
        run(service().playContext(combined_.get(), tracks({"a", "b", "c"}), "Album", {}));
        // Positions are in microseconds, so this waits for 0.3 seconds of real playback. A
        // hand-over then starts from a player that is truly running.
        ASSERT_TRUE(runUntil([&] { return service().player().playing() && service().player().positionUs() > 300'000; }));
    }

    // Null when there is no session, or when the session is of another type.
    app::CastSession* session() const {
        return dynamic_cast<app::CastSession*>(service_->castable().session());
    }

    std::unique_ptr<app::Preferences> preferences_;
    app::AppSettings settings_;
    std::unique_ptr<app::CastController> controller_;
    QStringList said_;
    QStringList working_;
    // The balance of holds on sleep: 1 while a speaker plays, 0 before and after.
    int held_ = 0;
    int opened_ = 0;
    int changed_ = 0;
    bool openFails_ = false;
    bool fetches_ = true;
    bool filesFail_ = false;
    ScriptedFiles* files_ = nullptr;
    // Not owned, and set when the target from den() makes its speaker; null until then.
    ScriptedSpeaker* speaker_ = nullptr;
};

} // namespace

TEST_F(CastControllerTest, SpeakersAreListedOncePerAddressByNameAndKeptForTheNextStart) {
    controller().setFinders({finding({}),
                             finding({target("g1", "kitchen", "10.0.0.5")}),
                             finding({target("u1", "Kitchen TV", "10.0.0.5"), target("u2", "Attic", "10.0.0.9")})});
    run(controller().search());
    EXPECT_EQ(namesOf(controller().speakers()), (QStringList{"Attic", "kitchen"}));
    EXPECT_EQ(controller().speakers()[1]->id(), QStringLiteral("g1")) << "the Google Cast answer is listed, not the UPnP one";
    EXPECT_FALSE(controller().searching());
    const std::optional<QString> kept = preferences_->getString(QStringLiteral("cast.speakers"));
    ASSERT_TRUE(kept);
    const nlohmann::json lists = nlohmann::json::parse(kept->toStdString());
    // One list for each finder, in the same order, with the empty one kept so that the places
    // still match at the next start.
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0].size(), 0u);
    EXPECT_EQ(lists[1][0]["id"], "g1");
    // The lists are stored as they were found: "Kitchen TV" is still in this one although the
    // speaker list leaves it out.
    EXPECT_EQ(lists[2].size(), 2u);
}

TEST_F(CastControllerTest, AFinderThatFindsNothingNotifiesOnlyWhenItHadListedSpeakers) {
    // The first finder refers to this list, so clearing it below changes what the next search
    // finds without setting new finders.
    Targets sonos{target("s1", "Lounge", "10.0.0.2")};
    controller().setFinders({[&sonos]() -> QCoro::Task<Targets> { co_return Targets(sonos); },
                             finding({target("g1", "Kitchen", "10.0.0.5")}), finding({target("u2", "Attic", "10.0.0.9")})});
    run(controller().search());
    changed_ = 0;
    run(controller().search());
    // One notice when searching begins and one when it ends.
    EXPECT_EQ(changed_, 2) << "the same lists again changed only the searching flag";
    sonos.clear();
    changed_ = 0;
    run(controller().search());
    // The same two, and one more because the list with Lounge became empty.
    EXPECT_EQ(changed_, 3);
    EXPECT_EQ(namesOf(controller().speakers()), (QStringList{"Attic", "Kitchen"}));
    changed_ = 0;
    run(controller().search());
    // The list was empty already, so finding nothing again adds no notice.
    EXPECT_EQ(changed_, 2);

    LogCapture log;
    controller().setFinders({[]() -> QCoro::Task<Targets> { throw ks::Error(QStringLiteral("no multicast")); }, finding({}),
                             finding({target("u2", "Attic", "10.0.0.9")})});
    run(controller().search());
    EXPECT_TRUE(log.contains(QStringLiteral("cast: search failed: no multicast")));
    // A finder that throws is logged and does not stop the others. Kitchen is gone because the
    // second finder now finds nothing.
    EXPECT_EQ(namesOf(controller().speakers()), (QStringList{"Attic"}));
}

TEST_F(CastControllerTest, TheRememberedSpeakersAreListedAtOnceAndAnUnreadableListKeepsTheOnesBeforeIt) {
    const std::string sonos = R"({"type":"sonos","id":"RINCON_1","name":"Lounge","host":"10.0.0.20","rooms":["Lounge"],"kind":"speaker"})";
    const std::string cast = R"({"type":"cast","id":"c1","name":"Kitchen","model":"Nest","host":"10.0.0.21","port":8009})";
    const std::string upnp = R"({"type":"upnp","location":"http://10.0.0.22:49152/d.xml","ability":{"flac":null,"mp3":"audio/mpeg","wav":"audio/wav","maxRate":48000,"maxBits":16},"id":"uuid:1","name":"Study","maker":"Acme","model":"R1","transport":"http://10.0.0.22:49152/avt","transportType":"urn:schemas-upnp-org:service:AVTransport:1","rendering":null,"renderingType":"","connections":null,"connectionsType":""})";
    // Stored before the first call of controller(), so the new controller starts with it. The
    // entry of type "other" is passed over, and Kitchen in the same list is kept.
    run(preferences_->setString(QStringLiteral("cast.speakers"),
                                QString::fromStdString("[[" + sonos + "],[" + cast + R"(,{"type":"other"}],[)" + upnp + "]]")));
    EXPECT_EQ(namesOf(controller().speakers()), (QStringList{"Kitchen", "Lounge", "Study"}));

    // Drops the controller so that the next call of controller() builds one that reads the changed
    // preference.
    controller_.reset();
    LogCapture log;
    // Of a known type, but without the host and port that the entry above has. Unlike an unknown
    // type, this makes the stored text unreadable.
    const std::string brokenCast = R"({"type":"cast","id":"c1","name":"Kitchen"})";
    run(preferences_->setString(QStringLiteral("cast.speakers"),
                                QString::fromStdString("[[" + sonos + "],[" + brokenCast + "],[" + upnp + "]]")));
    // Reading stops at the broken entry: Lounge comes from the list before it, and Study is lost
    // although its own list is sound.
    EXPECT_EQ(namesOf(controller().speakers()), (QStringList{"Lounge"}));
    EXPECT_TRUE(log.contains(QStringLiteral("cast: kept list unreadable: ")));
}

TEST_F(CastControllerTest, ABookPlayingHereIsNotCastAndNoFileHostOpens) {
    BookHeld book;
    service().setAudiobook(&book);
    run(controller().castTo(den()));
    EXPECT_EQ(said_, (QStringList{"Books play on this computer."}));
    EXPECT_EQ(opened_, 0);
    EXPECT_EQ(held_, 0);
    EXPECT_FALSE(controller().connecting());
    // The book is a local of this test, while the service lives on into TearDown(), so the pointer
    // is taken back first.
    service().setAudiobook(nullptr);
}

TEST_F(CastControllerTest, ASpeakerThatCannotBeReachedIsSaidAndNothingIsHeld) {
    openFails_ = true;
    LogCapture log;
    run(controller().castTo(den()));
    // The user gets the short text with the speaker's name; the cause, with the address, goes to
    // the log only.
    EXPECT_EQ(said_, (QStringList{"Can't reach Den."}));
    EXPECT_EQ(working_, (QStringList{"Connecting to Den", "-"}));
    EXPECT_TRUE(log.contains(QStringLiteral("cast: No network to reach 10.0.0.9 on")));
    EXPECT_FALSE(controller().connecting());
    EXPECT_FALSE(controller().playingOn());
    EXPECT_EQ(held_, 0);
    EXPECT_FALSE(service().casting());
}

TEST_F(CastControllerTest, TheQueueHandedToTheSpeakerComesBackHereAtTheSpeakersPlace) {
    playHere();
    // Kept in a variable because the second castTo() below must be given the same target, not
    // another one of the same name.
    const app::CastController::Target speaker = den();
    run(controller().castTo(speaker));
    ASSERT_TRUE(service().casting());
    EXPECT_EQ(controller().playingOn(), speaker);
    EXPECT_EQ(settings_.castingTo(), QStringLiteral("Den"));
    EXPECT_EQ(held_, 1);
    EXPECT_EQ(service().volume(), 0.35);
    // Asks the player of this computer itself, as the service's own answers are about the speaker
    // while casting.
    EXPECT_FALSE(service().castable().local().playing()) << "this computer went on playing under the speaker";
    ASSERT_TRUE(speaker_);
    EXPECT_TRUE(speaker_->playing);

    // Picking it again does nothing.
    run(controller().castTo(speaker));
    // Still 1 from the first time: picking the speaker that is already playing opens no second
    // file host.
    EXPECT_EQ(opened_, 1);

    // The speaker plays on; the place there comes back here.
    ASSERT_TRUE(runUntil([&] { return speaker_->playedAt() > 3s; }, 15s));
    // Read before going back. The wait for more than 3 seconds makes it tell: the player here
    // stopped soon after 0.3 seconds, so resuming from its own old place would miss by far more
    // than the 1 second allowed below.
    const ks::Duration there = speaker_->playedAt();
    run(controller().backToComputer());
    EXPECT_FALSE(service().casting());
    EXPECT_EQ(held_, 0);
    EXPECT_FALSE(settings_.castingTo());
    ASSERT_TRUE(runUntil([&] { return service().player().playing(); }));
    const qint64 here = service().player().positionUs();
    EXPECT_LT(std::abs(here - there.count()), 1'000'000) << "here " << here << " µs, there " << there.count() << " µs";
}

TEST_F(CastControllerTest, ASpeakerThatStopsAnsweringEndsCastingWithoutPlayingHere) {
    playHere();
    run(controller().castTo(den()));
    ASSERT_TRUE(service().casting());
    ASSERT_NE(session(), nullptr);
    speaker_->failReads = 3;
    // Three reads are set to fail, and the third ends the session. The loop also stops when the
    // session has gone sooner, so read() is not called on a null session.
    for (int i = 0; i < 3 && session(); ++i) run(session()->read());
    ASSERT_TRUE(runUntil([&] { return !service().casting(); }));
    ASSERT_TRUE(runUntil([&] { return !said_.isEmpty(); }));
    EXPECT_EQ(said_, (QStringList{"Can't reach Den."}));
    EXPECT_FALSE(controller().playingOn());
    EXPECT_EQ(held_, 0);
    // The condition is never true, so this just lets events run for half a second, time in which
    // playback here would start if something had asked for it.
    runUntil([] { return false; }, 500ms);
    EXPECT_FALSE(service().player().playing());
}

TEST_F(CastControllerTest, ASpeakerThatNeverFetchesAFileLeavesPlaybackHereAndSaysWhy) {
    // Set before castTo(), as the file host and the speaker take the value over when they are
    // made.
    fetches_ = false;
    playHere();
    run(controller().castTo(den()));
    EXPECT_FALSE(service().casting());
    ASSERT_TRUE(runUntil([&] { return !said_.isEmpty(); }));
    EXPECT_EQ(said_, (QStringList{"Den can't reach this computer. Allow Kestrand through your firewall."}));
    // The hand-over was given up, and the player here still has the queue and goes on with it.
    EXPECT_TRUE(service().player().playing());
    EXPECT_EQ(held_, 0);
    EXPECT_FALSE(controller().connecting());
    EXPECT_FALSE(controller().playingOn());
}

TEST_F(CastControllerTest, ATrackTheSpeakerCannotPlayDuringTheHandOverGivesTheHandOverUp) {
    filesFail_ = true;
    playHere();
    run(controller().castTo(den()));
    EXPECT_FALSE(service().casting());
    EXPECT_FALSE(service().castConnecting());
    // value(0) gives an empty string when nothing was said, so the check fails with a message
    // instead of reading past the end. Track a is the first of the queue that playHere() starts.
    EXPECT_EQ(said_.value(0), QStringLiteral("Can't play Track a on Den."));
    EXPECT_EQ(held_, 0);
    EXPECT_TRUE(service().player().playing());
}

} // namespace kstest
