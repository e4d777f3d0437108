#include "app/state/saved_radios.h"

#include "app/state/preferences.h"

#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

#include <QFile>

using app::Preferences;
using app::SavedRadio;
using app::SavedRadios;
using app::SourceIds;
using nlohmann::ordered_json;

namespace {

ordered_json seedJson(const char* id = "s~ar1") {
    return ks::RadioSeed{ks::RadioKind::artist, QString::fromLatin1(id), QStringLiteral("Alice")}.toJson();
}

SourceIds sourcesAs(const QString& tag) {
    SourceIds ids;
    ids[tag] = QStringLiteral("plex:m1");
    return ids;
}

ks::Track thumbed(const QString& id, const std::optional<QString>& album, const QString& thumb) {
    ks::Track track;
    track.id = id;
    track.albumId = album;
    track.thumb = thumb;
    return track;
}

} // namespace

TEST(SavedRadioStoredForm, radiosRoundTripAndBadElementsAreDropped) {
    SavedRadio full;
    full.id = QStringLiteral("r1-0");
    full.name = QStringLiteral("Alice radio");
    full.seed = *ks::RadioSeed::fromJson(seedJson());
    full.source = QStringLiteral("plex:m1");
    full.made = ks::TimePoint(std::chrono::milliseconds(1'700'000'000'123));
    full.pinned = false;
    full.covers = {QStringLiteral("s~c1")};
    SavedRadio bare = full;
    bare.source.reset();
    bare.pinned = true;
    bare.covers.clear();
    for (const SavedRadio& radio : {full, bare}) EXPECT_EQ(SavedRadio::fromJson(radio.toJson()), radio);
    EXPECT_EQ(bare.toJson().dump(),
              R"({"id":"r1-0","name":"Alice radio","seed":)" + seedJson().dump() + R"(,"source":null,"made":1700000000123,"pinned":true})");

    const ordered_json good = full.toJson();
    struct Case {
        const char* name;
        const char* key;
        ordered_json value;
        bool read;
    };
    const Case cases[] = {
        {"no pinned reads as pinned", "pinned", nullptr, true},
        {"made as a text", "made", "1700000000123", false},
        {"a seed that is not one", "seed", ordered_json::object(), false},
        {"a source of another type", "source", 3, false},
        {"covers that are not a list", "covers", "s~c1", false},
        {"covers keep their texts", "covers", ordered_json::array({"s~c2", 4}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ordered_json changed = good;
        if (c.value.is_null()) changed.erase(c.key);
        else changed[c.key] = c.value;
        const std::optional<SavedRadio> read = SavedRadio::fromJson(changed);
        EXPECT_EQ(read.has_value(), c.read);
        if (read && std::string(c.key) == "pinned") EXPECT_TRUE(read->pinned);
        if (read && std::string(c.key) == "covers") EXPECT_EQ(read->covers, QStringList{"s~c2"});
    }
}

TEST(SavedRadios, keepFindsTheSameRadioAgainEvenUnderANewTag) {
    kstest::TempAppSupport support;
    const QString path = support.filePath(QStringLiteral("preferences.json"));
    kstest::FakeClock clock;
    Preferences preferences(path);
    SavedRadios radios(&preferences, clock);
    int notified = 0;
    QObject::connect(&radios, &SavedRadios::changed, [&] { ++notified; });

    const ks::RadioSeed seed{ks::RadioKind::artist, QStringLiteral("s~ar1"), QStringLiteral("Alice"), QStringLiteral("s~th")};
    const auto [made, added] = radios.keep(sourcesAs(QStringLiteral("s")), QStringLiteral("plex:m1"), seed);
    EXPECT_TRUE(added);
    EXPECT_EQ(made.name, QStringLiteral("Alice radio"));
    EXPECT_EQ(made.id, QStringLiteral("r%1-0").arg(clock.nowMs() * 1000));
    const auto [again, addedAgain] = radios.keep(sourcesAs(QStringLiteral("s")), QStringLiteral("plex:m1"), seed);
    EXPECT_FALSE(addedAgain);
    EXPECT_EQ(again.id, made.id);
    EXPECT_EQ(notified, 1);

    // The source came back as "s2": the radio is found and shown under the new tag.
    ks::RadioSeed moved = seed;
    moved.id = QStringLiteral("s2~ar1");
    EXPECT_FALSE(radios.keep(sourcesAs(QStringLiteral("s2")), QStringLiteral("plex:m1"), moved).second);
    const QList<SavedRadio> shown = radios.visibleFor(sourcesAs(QStringLiteral("s2")), true);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].seed.id, QStringLiteral("s2~ar1"));
    EXPECT_EQ(shown[0].seed.thumb, QStringLiteral("s2~th"));
    EXPECT_TRUE(radios.visibleFor(SourceIds(), true).isEmpty());

    // A genre radio has no source and shows everywhere.
    const auto genre = radios.keep(SourceIds(), QStringLiteral("plex:m1"), ks::RadioSeed::genre(QStringLiteral("Jazz")));
    EXPECT_EQ(genre.first.source, std::nullopt);
    EXPECT_EQ(radios.visibleFor(SourceIds(), false).size(), 1);

    preferences.flush();
    Preferences reread(path);
    SavedRadios reopened(&reread, clock);
    EXPECT_EQ(reopened.radios(), radios.radios());
}

TEST(SavedRadios, renamesPinsRestoresAndCoversChangeOnlyWhatTheySay) {
    kstest::TempAppSupport support;
    kstest::FakeClock clock;
    Preferences preferences(support.filePath(QStringLiteral("preferences.json")));
    SavedRadios radios(&preferences, clock);
    const SavedRadio radio =
        radios.keep(sourcesAs(QStringLiteral("s")), QStringLiteral("plex:m1"), *ks::RadioSeed::fromJson(seedJson())).first;
    int notified = 0;
    QObject::connect(&radios, &SavedRadios::changed, [&] { ++notified; });

    radios.rename(radio.id, QStringLiteral("  Mine  "));
    EXPECT_EQ(radios.radios()[0].name, QStringLiteral("Mine"));
    radios.rename(radio.id, QStringLiteral("   "));
    EXPECT_EQ(radios.radios()[0].name, QStringLiteral("Mine"));
    radios.setPinned(radio.id, false);
    EXPECT_FALSE(radios.radios()[0].pinned);
    radios.restore(radio);
    EXPECT_EQ(radios.radios().size(), 1);
    EXPECT_EQ(notified, 2);

    // Covers: one per album, only from the entries carrying the radio's name, at most 3.
    const QList<std::pair<QString, ks::Track>> entries{
        {QStringLiteral("Mine"), thumbed(QStringLiteral("t1"), QStringLiteral("al1"), QStringLiteral("c1"))},
        {QStringLiteral("Mine"), thumbed(QStringLiteral("t2"), QStringLiteral("al1"), QStringLiteral("c2"))},
        {QStringLiteral("Other"), thumbed(QStringLiteral("t3"), QStringLiteral("al3"), QStringLiteral("c3"))},
        {QStringLiteral("Mine"), thumbed(QStringLiteral("t4"), std::nullopt, QStringLiteral("c1"))},
        {QStringLiteral("Mine"), thumbed(QStringLiteral("t5"), QStringLiteral("al5"), QStringLiteral("c5"))},
    };
    radios.takeCovers(entries);
    QStringList covers = radios.radios()[0].covers;
    std::sort(covers.begin(), covers.end());
    EXPECT_EQ(covers, (QStringList{"c1", "c5"}));
    EXPECT_EQ(notified, 3);
    radios.takeCovers(entries); // no more to offer: nothing changes
    EXPECT_EQ(notified, 3);

    radios.remove(radio.id);
    EXPECT_TRUE(radios.radios().isEmpty());
    radios.restore(radio);
    EXPECT_EQ(radios.radios().size(), 1);
}

TEST(SavedRadios, anUnreadableListIsKeptAsideAndTheStoreStartsEmpty) {
    kstest::TempAppSupport support;
    kstest::LogCapture log;
    const QString path = support.filePath(QStringLiteral("preferences.json"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(ordered_json{{"radios.saved", "[{broken"}}.dump()));
    }
    Preferences preferences(path);
    SavedRadios radios(&preferences);
    EXPECT_TRUE(radios.radios().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("saved radios unreadable: not JSON")));
    radios.keep(SourceIds(), std::nullopt, ks::RadioSeed::genre(QStringLiteral("Jazz")));
    preferences.flush();
    Preferences reread(path);
    EXPECT_EQ(reread.getString(QStringLiteral("radios.saved.bad")), QStringLiteral("[{broken"));
    EXPECT_EQ(SavedRadios(&reread).radios().size(), 1);
}
