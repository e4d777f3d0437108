// The queue card's rules that need no window: the shared double-click memory of the up-next rows,
// which face shows as audiobooks start and stop, the note under the list and the playing-from
// footer.
#include "app/playback/queue_entry.h"
#include "app/ui/now_playing/queue/playing_from.h"
#include "app/ui/now_playing/queue/queue_card.h"
#include "app/ui/now_playing/queue/queue_clicks.h"
#include "app/ui/now_playing/queue/queue_faces.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

using app::QueueFace;
using app::QueueView;

namespace {

TEST(QueueClicks, aSecondClickOnTheSameRowUnder350msPlaysIt) {
    struct Case {
        const char* what;
        QList<std::pair<qint64, qint64>> clicks; // entry, ms after the previous click
        QList<bool> played;
    };
    const QList<Case> cases{
        {"349 ms apart", {{1, 0}, {1, 349}}, {false, true}},
        {"350 ms apart", {{1, 0}, {1, 350}}, {false, false}},
        {"two rows", {{1, 0}, {2, 100}}, {false, false}},
        {"two rows and back", {{1, 0}, {2, 100}, {1, 100}}, {false, false, false}},
        {"three quick clicks", {{1, 0}, {1, 100}, {1, 100}}, {false, true, false}},
        {"four quick clicks", {{1, 0}, {1, 100}, {1, 100}, {1, 100}}, {false, true, false, true}},
    };
    for (const Case& c : cases) {
        kstest::FakeClock clock;
        app::QueueClicks clicks(clock);
        QList<bool> played;
        for (const auto& [entry, after] : c.clicks) {
            clock.advance(after);
            played.append(clicks.click(entry));
        }
        EXPECT_EQ(played, c.played) << c.what;
    }
}

TEST(QueueFaces, theBookshelfShowsWhileABookPlaysAndThePickIsForgottenWhenThatChanges) {
    app::QueueFaces faces;
    EXPECT_EQ(faces.face(QueueView::queue, true, false), QueueFace::queue);
    faces.flip(QueueFace::queue);
    EXPECT_EQ(faces.face(QueueView::queue, true, false), QueueFace::bookshelf) << "the user's pick";
    // A book starts: the bookshelf, even after the user went back to the queue.
    faces.flip(QueueFace::bookshelf);
    EXPECT_EQ(faces.face(QueueView::queue, true, false), QueueFace::queue);
    EXPECT_EQ(faces.face(QueueView::queue, true, true), QueueFace::bookshelf);
    faces.flip(QueueFace::bookshelf);
    EXPECT_EQ(faces.face(QueueView::queue, true, true), QueueFace::queue);
    // It stops: the queue again, the pick gone.
    EXPECT_EQ(faces.face(QueueView::queue, true, false), QueueFace::queue);
    EXPECT_FALSE(faces.picked());
    // The host's history wins; without a bookshelf there is no pick to keep.
    EXPECT_EQ(faces.face(QueueView::history, true, true), QueueFace::history);
    faces.flip(QueueFace::queue);
    EXPECT_EQ(faces.face(QueueView::queue, false, false), QueueFace::queue);
    EXPECT_FALSE(faces.picked());
    EXPECT_EQ(app::queueViewFromString(QStringLiteral("history")), QueueView::history);
    EXPECT_EQ(app::queueViewFromString(QStringLiteral("shelf")), std::nullopt);
}

TEST(QueueCardNote, endlessComesFirstAndRepeatAllNamesTheSoleSource) {
    const QString endless = QStringLiteral("Endless: another random track is added as each one plays.");
    struct Case {
        bool endless;
        bool repeatAll;
        std::optional<QString> sole;
        QString note;
    };
    const QList<Case> cases{
        {true, true, QStringLiteral("Tidewater"), endless},
        {true, false, std::nullopt, endless},
        {false, true, QStringLiteral("Tidewater"), QStringLiteral("Tidewater starts again from the top.")},
        {false, true, std::nullopt, QStringLiteral("The queue starts again from the top.")},
        {false, true, QString(), QStringLiteral("The queue starts again from the top.")},
        {false, false, QStringLiteral("Tidewater"), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::QueueCardModel::noteFor(c.endless, c.repeatAll, c.sole), c.note) << c.note.toStdString();
}

app::QueueEntryPtr entry(const QString& trackId, int seconds, std::optional<QString> from) {
    auto made = std::make_shared<app::QueueEntry>();
    made->id = app::QueueEntry::takeId();
    made->track.id = trackId;
    made->track.duration = std::chrono::seconds(seconds);
    made->from = std::move(from);
    return made;
}

TEST(PlayingFrom, countsEachTrackOfTheContextOnceAndNamesAnUnlabelledQueue) {
    const QString album = QStringLiteral("Tidewater");
    // The same track twice from the album counts once; an entry from elsewhere does not count.
    const QList<app::QueueEntryPtr> mixed{entry(QStringLiteral("s~1"), 200, album), entry(QStringLiteral("s~2"), 100, album),
                                          entry(QStringLiteral("s~1"), 200, album),
                                          entry(QStringLiteral("s~3"), 60, QStringLiteral("Other"))};
    const auto fromAlbum = app::PlayingFrom::of(mixed, true, album, std::nullopt);
    ASSERT_TRUE(fromAlbum);
    EXPECT_EQ(fromAlbum->caption, QStringLiteral("PLAYING FROM"));
    EXPECT_EQ(fromAlbum->label, album);
    EXPECT_EQ(fromAlbum->summary, QStringLiteral("2 tracks · 5min"));

    // Entries without a label: "Queue", all of them counted.
    const QList<app::QueueEntryPtr> loose{entry(QStringLiteral("s~1"), 3600, std::nullopt),
                                          entry(QStringLiteral("s~2"), 1800, std::nullopt)};
    const auto fromQueue = app::PlayingFrom::of(loose, true, QString(), std::nullopt);
    ASSERT_TRUE(fromQueue);
    EXPECT_EQ(fromQueue->label, QStringLiteral("Queue"));
    EXPECT_EQ(fromQueue->summary, QStringLiteral("2 tracks · 1h 30min"));

    const QList<app::QueueEntryPtr> one{entry(QStringLiteral("s~1"), 3600, QStringLiteral("Night Drive"))};
    const auto radio = app::PlayingFrom::of(one, true, QStringLiteral("Night Drive"), QStringLiteral("Night Drive"));
    ASSERT_TRUE(radio);
    EXPECT_EQ(radio->caption, QStringLiteral("PLAYING FROM RADIO"));
    EXPECT_EQ(radio->summary, QStringLiteral("1 track · 1h"));

    // No footer for the mix of everything, or without a current entry; none counted, no summary.
    EXPECT_FALSE(app::PlayingFrom::of(mixed, true, QStringLiteral("Everything"), std::nullopt));
    EXPECT_FALSE(app::PlayingFrom::of(mixed, false, album, std::nullopt));
    EXPECT_EQ(app::PlayingFrom::of(mixed, true, QStringLiteral("Nowhere"), std::nullopt)->summary, QString());
}

} // namespace
