// The speaker button over the real cast controller and player service (libmpv with no output)
// with scripted speakers: the menu's lines while a search runs and after it, a speaker's line
// with its brand or its maker, the spinner while one connects, and the controls that grey out
// while a speaker plays.
#include "app/cast/cast_controller.h"
#include "app/cast/keep_awake.h"
#include "app/state/app_settings.h"
#include "app/state/preferences.h"
#include "app/ui/now_playing/bar/cast_button.h"
#include "tests/app/cast/fake_target.h"
#include "tests/playback/player_fixture.h"
#include "tests/support/qml_scene.h"

#include <QQmlContext>
#include "tests/support/app_qml_plugin.h"

namespace kstest {
namespace {

using namespace std::chrono_literals;
using Entry = app::CastButtonModel::Entry;
using Kind = Entry::Kind;
using Targets = app::CastController::Targets;

// Drops the hold request together with its callback, so KeepAwake runs while nothing asks the
// system to stay awake.
class NoInhibitor final : public platform::SleepInhibitor {
public:
    void hold(std::function<void(const QString&)>) override {}
    void release() override {}
};

// Runs the button over a controller whose two slow steps wait on gates: searching_ holds the
// finder and opening_ holds the file host of a cast. A gate lets everything through until a test
// calls hold(). To see a state in between, a test holds the gate first, starts the step, checks,
// and then calls open().
class CastButtonTest : public PlayerTest {
protected:
    // The base goes first, because dir_ and service() are used right after it. The preferences
    // come before the controller, whose construction dereferences them.
    void SetUp() override {
        PlayerTest::SetUp();
        preferences_ = std::make_unique<app::Preferences>(dir_.filePath(QStringLiteral("preferences.json")));
        controller_ = std::make_unique<app::CastController>(
            service(), *preferences_, [](const QString&) {}, settings_, [](const std::optional<QString>&) {});
        controller_->setKeepAwake(std::make_unique<app::KeepAwake>(std::make_unique<NoInhibitor>()));
        controller_->setHostOpener([this](app::CastController::Target) -> QCoro::Task<std::unique_ptr<app::CastFileHostPort>> {
            co_await opening_.pass(ks::Clock::system());
            co_return std::make_unique<ScriptedFiles>(ks::Clock::system());
        });
        // The network's speakers come in when the test lets the search end.
        controller_->setFinders({[this]() -> QCoro::Task<Targets> {
                                     // found_ is read only after the gate, so a test may fill it
                                     // up to the moment it opens the gate.
                                     co_await searching_.pass(ks::Clock::system());
                                     // A copy of the list goes out, so found_ keeps its speakers
                                     // for the next search. The other two finders add nothing to
                                     // it.
                                     co_return Targets(found_);
                                 },
                                 [] () -> QCoro::Task<Targets> { co_return Targets{}; },
                                 [] () -> QCoro::Task<Targets> { co_return Targets{}; }});
    }
    // Each part goes before what it uses: the scene has a bare pointer to the controller, and the
    // controller was built over the base's service.
    void TearDown() override {
        scene_.reset();
        // Both states are asked, so a test that stops halfway through connecting is also brought
        // back to the computer before dispose().
        if (service().casting() || service().castConnecting()) run(controller_->backToComputer());
        controller_->dispose();
        controller_.reset();
        PlayerTest::TearDown();
    }

    // Writes each entry as one line, so a whole menu compares in one check. The marks come in a
    // fixed order: the icon in brackets, a star for the current output, dots for connecting, then
    // brand or maker. Den reads "Den [speaker] ... maker:Test" while it connects and "Den
    // [speaker] * maker:Test" once it plays.
    static QStringList linesOf(const QList<Entry>& entries) {
        QStringList out;
        for (const Entry& e : entries) {
            QString line = e.kind == Kind::divider ? QStringLiteral("---") : e.label;
            if (!e.icon.isEmpty()) line += QStringLiteral(" [") + e.icon + QLatin1Char(']');
            if (e.current) line += QStringLiteral(" *");
            if (e.connecting) line += QStringLiteral(" ...");
            // A brand hides the maker, so the speaker made by Acme ends in "brand:sonos". Without
            // a brand a speaker prints its maker even when that is empty, which is why Kitchen TV
            // ends in a bare "maker:".
            if (e.brand) line += QStringLiteral(" brand:") + *e.brand;
            else if (e.kind == Kind::speaker) line += QStringLiteral(" maker:") + e.maker;
            out.append(line);
        }
        return out;
    }

    // The last character of the id ends the address, so b1, a2 and t3 get different ones; ids used
    // together should differ there. Leaving out the brand makes linesOf show the maker.
    std::shared_ptr<FakeTarget> speaker(const QString& id, const QString& name, ks::SpeakerKind kind,
                                        const QString& maker, std::optional<QString> brand = std::nullopt) {
        // A speaker that plays what it is given.
        auto made = std::make_shared<FakeTarget>(id, name, QStringLiteral("10.0.0.") + id.right(1), [] {
            auto scripted = std::make_unique<ScriptedSpeaker>(ks::Clock::system());
            scripted->plays = true;
            return scripted;
        });
        made->kindIs = kind;
        made->makerIs = maker;
        made->brandIs = std::move(brand);
        return made;
    }

    // Built on the first call and kept until TearDown, so a test can hold its gates and set its
    // speakers before any QML runs.
    QmlScene& scene() {
        if (!scene_)
            scene_ = std::make_unique<QmlScene>(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: Fx.base
    property QtObject cast: null
    CastButton { objectName: "cast"; x: 560; y: 400; castController: parent.cast }
    NotOnSpeaker {
        x: 40; y: 400; castController: parent.cast; note: true
        FxIconButton { objectName: "queueLike"; icon: "queue"; boxSize: 32; action: () => {} }
    }
}
)"),
                                                QSize(720, 460));
        // The QML starts with a null cast, and both controls take the controller from this one
        // property.
        scene_->root()->setProperty("cast", QVariant::fromValue<QObject*>(controller_.get()));
        return *scene_;
    }

    // Reads the labels from the menu's own items, while linesOf reads the model's entries, so the
    // tests can check that the drawn menu follows the model. With no menu lines the list is empty.
    QStringList menuLabels() {
        QStringList out;
        for (QQuickItem* line : scene().items(QStringLiteral("menuLine"))) out.append(line->property("label").toString());
        return out;
    }

    std::unique_ptr<app::Preferences> preferences_;
    app::AppSettings settings_;
    std::unique_ptr<app::CastController> controller_;
    Gate searching_;
    Gate opening_;
    Targets found_;
    std::unique_ptr<QmlScene> scene_;
};

TEST_F(CastButtonTest, theMenuSaysWhatTheSearchFoundAndMarksWhereSoundGoes) {
    // Before any search: nothing found, this computer current.
    EXPECT_EQ(linesOf(app::CastButtonModel::entries(*controller_)),
              (QStringList{"No speakers found", "---", "Your computer [monitor] *"}));

    found_ = {speaker("b1", "Living room", ks::SpeakerKind::soundbar, "Acme", QStringLiteral("sonos")),
              speaker("a2", "Attic", ks::SpeakerKind::receiver, "Denon"),
              speaker("t3", "Kitchen TV", ks::SpeakerKind::tv, "")};
    // Held before the click, because the click starts the search and it could end before the first
    // check.
    searching_.hold();
    QmlScene& s = scene();
    s.click(s.centreOf(s.item(QStringLiteral("castButton"))));
    ASSERT_TRUE(runUntil([&] { return controller_->searching() && menuLabels().contains("Looking for speakers"); }));
    EXPECT_EQ(linesOf(app::CastButtonModel::entries(*controller_)),
              (QStringList{"Looking for speakers", "---", "Your computer [monitor] *"}));
    EXPECT_NE(s.item(QStringLiteral("searchingSpinner")), nullptr);

    // The open menu takes the speakers in as the search ends, sorted by name.
    searching_.open();
    ASSERT_TRUE(runUntil([&] { return !controller_->searching() && menuLabels().contains("Living room"); }));
    EXPECT_FALSE(menuLabels().contains("Looking for speakers"));
    EXPECT_EQ(linesOf(app::CastButtonModel::entries(*controller_)),
              (QStringList{"Attic [radio] maker:Denon", "Kitchen TV [tv] maker:", "Living room [speakerCabinet] brand:sonos",
                           "---", "Your computer [monitor] *"}));
    QStringList makers;
    for (QQuickItem* maker : s.items(QStringLiteral("speakerMaker")))
        if (maker->isVisible()) makers.append(maker->property("text").toString());
    EXPECT_TRUE(makers.contains("Denon")) << makers.join(",").toStdString();
    EXPECT_FALSE(makers.contains("Acme")) << "a brand's logo stands in place of its maker";
    ASSERT_TRUE(s.waitForFrame());
    s.save(QStringLiteral("now_playing_speakers_menu"));
}

TEST_F(CastButtonTest, aSpeakerConnectsWithASpinnerThenPlaysAndGreysWhatDoesNothingThere) {
    found_ = {speaker("d1", "Den", ks::SpeakerKind::speaker, "Test")};
    // searching_ is not held here, so the search runs to its end and the controller knows Den
    // before castTo asks for it by id.
    run(controller_->search());
    run(service().playContext(combined_.get(), tracks({"a", "b"}), "Album", {}));
    ASSERT_TRUE(runUntil([&] { return service().player().playing(); }));
    QmlScene& s = scene();
    app::CastButtonModel* model = qobject_cast<app::CastButtonModel*>(s.property(QStringLiteral("cast"), "model").value<QObject*>());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->tooltip(), QStringLiteral("Speakers"));
    EXPECT_FALSE(s.property(QStringLiteral("notOnSpeaker"), "unavailable").toBool());

    // Held before castTo, so that connecting() stays true through the checks that follow.
    opening_.hold();
    model->castTo(QStringLiteral("d1"));
    ASSERT_TRUE(runUntil([&] { return model->connecting(); }));
    EXPECT_EQ(model->tooltip(), QStringLiteral("Connecting to Den"));
    EXPECT_TRUE(s.item(QStringLiteral("castSpinner"))->isVisible());
    // The star stays on the computer while the speaker connects and moves to Den only when it
    // plays.
    EXPECT_EQ(linesOf(app::CastButtonModel::entries(*controller_)),
              (QStringList{"Den [speaker] ... maker:Test", "---", "Your computer [monitor] *"}));

    opening_.open();
    ASSERT_TRUE(runUntil([&] { return model->playingOnSpeaker(); }, 10s));
    EXPECT_EQ(model->tooltip(), QStringLiteral("Playing on Den"));
    EXPECT_FALSE(s.item(QStringLiteral("castSpinner"))->isVisible());
    EXPECT_EQ(linesOf(app::CastButtonModel::entries(*controller_)),
              (QStringList{"Den [speaker] * maker:Test", "---", "Your computer [monitor]"}));
    EXPECT_TRUE(s.property(QStringLiteral("notOnSpeaker"), "unavailable").toBool());
    EXPECT_TRUE(s.item(QStringLiteral("notOnSpeakerNote"))->isVisible());

    model->backToComputer();
    ASSERT_TRUE(runUntil([&] { return !model->playingOnSpeaker() && !service().casting(); }, 10s));
    EXPECT_FALSE(s.property(QStringLiteral("notOnSpeaker"), "unavailable").toBool());
    // A speaker no longer listed is not cast to.
    model->castTo(QStringLiteral("gone"));
    EXPECT_FALSE(model->connecting());
}

} // namespace
} // namespace kstest
