// The local player's list edits when they overlap: each edit applies to the list as the edits
// asked for before it left it, and the list here stays the media player's list; and the media
// player it made goes with it.

#include "app/playback/local_player.h"

#include "aulo_mevik/mevik_player.h"
#include "tests/playback/player_fixture.h"

#include <functional>
#include <vector>

namespace kstest {
namespace {

class LocalPlayerEditsTest : public PlayerTest {
protected:
    void TearDown() override {
        if (local_) run(local_->dispose());
        local_.reset();
        PlayerTest::TearDown();
    }

    // A source on the tone file, told apart by its tag.
    ks::AudioSource source(const QString& name) {
        const QString tone = toneFile(dir_.path(), QStringLiteral("tone1"), 1);
        return ks::AudioSource::fromUri(tone, {}, QVariant(name));
    }

    static QStringList namesOf(const QList<ks::AudioSource>& sources) {
        QStringList out;
        for (const ks::AudioSource& s : sources) out.append(s.tag.toString());
        return out;
    }

    std::unique_ptr<app::LocalPlayer> local_;
};

// Each case asks for its edits one after the other without waiting, on a list of 300 sources
// s0 .. s299 where the first edit drops everything after s0; later edits name places of the list
// as it was when they were asked for.
TEST_F(LocalPlayerEditsTest, OverlappingEditsApplyToTheListTheEarlierOnesLeft) {
    using Edit = std::function<QCoro::Task<void>(app::LocalPlayer&)>;
    struct Case {
        const char* name;
        std::vector<Edit> later;
        QStringList expected;
    };
    const ks::AudioSource x = source(QStringLiteral("x"));
    const std::vector<Case> cases{
        {"a second range removal", {[](app::LocalPlayer& p) { return p.removeAudioSourceRange(100, 300); }}, {"s0"}},
        {"a removal at a place that is gone", {[](app::LocalPlayer& p) { return p.removeAudioSourceAt(250); }}, {"s0"}},
        {"a move of places that are gone", {[](app::LocalPlayer& p) { return p.moveAudioSource(250, 10); }}, {"s0"}},
        {"an insert past the new end",
         {[x](app::LocalPlayer& p) { return p.insertAudioSources(300, {x}); }},
         {"s0", "x"}},
        {"an insert, then a removal of the inserted source",
         {[x](app::LocalPlayer& p) { return p.insertAudioSources(1, {x}); },
          [](app::LocalPlayer& p) { return p.removeAudioSourceRange(1, 2); }},
         {"s0"}},
    };
    for (const Case& c : cases) {
        local_ = std::make_unique<app::LocalPlayer>(QStringLiteral("edits"));
        QList<ks::AudioSource> sources;
        for (int i = 0; i < 300; ++i) sources.append(source(QStringLiteral("s%1").arg(i)));
        run(local_->setAudioSources(sources, 0, std::nullopt));

        std::vector<QCoro::Task<void>> running;
        running.push_back(local_->removeAudioSourceRange(1, 300));
        for (const Edit& edit : c.later) running.push_back(edit(*local_));
        for (QCoro::Task<void>& task : running) run(std::move(task));

        EXPECT_EQ(namesOf(local_->sequence()), c.expected) << c.name;
        auto* media = qobject_cast<aulo::MevikPlayer*>(local_->mediaPlayer());
        ASSERT_NE(media, nullptr);
        EXPECT_EQ(namesOf(media->entries()), c.expected) << c.name << ": the media player's list";
        EXPECT_EQ(local_->currentIndex(), 0) << c.name;
        run(local_->dispose());
        local_.reset();
    }
}

// A list set whole while an edit waits on the media player stays as it was set.
TEST_F(LocalPlayerEditsTest, AListSetWhileAnEditRunsIsNotEditedByIt) {
    local_ = std::make_unique<app::LocalPlayer>(QStringLiteral("edits"));
    QList<ks::AudioSource> sources;
    for (int i = 0; i < 300; ++i) sources.append(source(QStringLiteral("s%1").arg(i)));
    run(local_->setAudioSources(sources, 0, std::nullopt));

    QCoro::Task<void> removing = local_->removeAudioSourceRange(1, 300);
    const QList<ks::AudioSource> fresh{source("n0"), source("n1"), source("n2")};
    QCoro::Task<void> loading = local_->setAudioSources(fresh, 0, std::nullopt);
    run(std::move(removing));
    run(std::move(loading));
    EXPECT_EQ(namesOf(local_->sequence()), (QStringList{"n0", "n1", "n2"}));
    auto* media = qobject_cast<aulo::MevikPlayer*>(local_->mediaPlayer());
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(namesOf(media->entries()), (QStringList{"n0", "n1", "n2"}));
}

// Disposed and destroyed while a list loads: the load ends without touching the player it was for.
TEST_F(LocalPlayerEditsTest, APlayerGoneWhileItsListLoadsIsNotTouchedWhenTheLoadEnds) {
    local_ = std::make_unique<app::LocalPlayer>(QStringLiteral("gone"));
    run(local_->setAudioSources({source("a")}, 0, std::nullopt));
    QList<ks::AudioSource> sources;
    for (int i = 0; i < 300; ++i) sources.append(source(QStringLiteral("s%1").arg(i)));
    QCoro::Task<void> loading = local_->setAudioSources(sources, 0, std::nullopt);
    local_.reset();
    bool ended = false;
    [](QCoro::Task<void> task, bool& ended) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
        }
        ended = true;
    }(std::move(loading), ended);
    EXPECT_TRUE(runUntil([&] { return ended; }, std::chrono::seconds(20)));
}

// Destroyed without a dispose, as the program's objects go at the end of a run: the bridge keeps
// no player of it, which would go on playing, and reporting, for an owner that has gone.
TEST_F(LocalPlayerEditsTest, APlayerThatGoesTakesItsMediaPlayerOutOfTheBridge) {
    local_ = std::make_unique<app::LocalPlayer>(QStringLiteral("left"));
    run(local_->setAudioSources({source("a")}, 0, std::nullopt));
    run(local_->play());
    ASSERT_NE(bridge_->player(QStringLiteral("left")), nullptr);
    local_.reset();
    EXPECT_EQ(bridge_->player(QStringLiteral("left")), nullptr);
    EXPECT_TRUE(bridge_->players().isEmpty());
}

} // namespace
} // namespace kstest
