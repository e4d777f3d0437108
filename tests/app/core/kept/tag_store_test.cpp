/*
 * Checks that tag values kept for library items survive in an SQLite file and that the in-memory
 * cache of them agrees with that file. Edits go in through update, updateInSlices or rekey. The
 * results are then read from two sides: cacheOf and kept or find show the cache, while rowsIn
 * reads the table through a second connection. Tests that need persistence destroy the store and
 * open the same path again, so the second store can only know what was written. Failures and waits
 * are produced from outside the store, by triggers, locks and damaged files made through other
 * connections. The stamp counts committed changes and the changed signal counts notices, and the
 * two are checked apart because a sliced edit raises the first more often than the second.
 */
#include "app/core/kept/tag_store.h"

#include "ks_core/db/sqlite_database.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

using app::Kept;
using app::TagStore;
using ks::ItemKind;
using ks::MetadataField;
using kstest::runTask;

namespace {

// The raw SQL in these tests spells this id out as 'server-1', so the two have to change together.
const QString src = QStringLiteral("server-1");

// Every row of item_tags as one line, sorted, through a connection of its own.
QStringList rowsIn(const QString& path) {
    ks::SqliteDb db = ks::SqliteDb::open(path);
    ks::SqliteStatement rows = db.prepare(QStringLiteral(
        "SELECT source_id, kind, item_id, field, ifnull(value, 'NULL'), ifnull(file, 'NULL'), ifnull(match_key, 'NULL'), "
        "set_at FROM item_tags"));
    QStringList lines;
    while (rows.step()) {
        QStringList cells;
        for (int i = 0; i < 7; ++i) cells.append(rows.text(i));
        // set_at is part of the line, so comparing two snapshots also notices a row rewritten with
        // the same value at another time.
        cells.append(QString::number(rows.int64(7)));
        lines.append(cells.join(QLatin1Char('|')));
    }
    lines.sort();
    return lines;
}

// The cache's view of one source and kind: "id field=text ... file=path" per item, fields and
// items sorted.
QStringList cacheOf(const TagStore& store, ItemKind kind) {
    // Two kinds of missing text are told apart: a field kept with no value prints none, while a
    // value that text() cannot give, such as a list, prints a question mark. Genres of Rock and
    // Pop therefore show as genres=?, and a test that cares about the names has to ask names()
    // itself.
    QStringList lines;
    for (const auto& [id, kept] : store.itemsOf(src, kind)) {
        QStringList fields;
        for (const auto& [name, value] : kept.values())
            fields.append(name + QLatin1Char('=') +
                          (value ? kept.text(*ks::metadataFieldFromString(name)).value_or(QStringLiteral("?"))
                                 : QStringLiteral("none")));
        fields.sort();
        lines.append(id + QLatin1Char(' ') + fields.join(QLatin1Char(' ')) + QStringLiteral(" file=") +
                     kept.file.value_or(QStringLiteral("none")));
    }
    // This is text order, not number order: t3 comes before t300, and t300 before t5. Expected
    // lists have to be written that way.
    lines.sort();
    return lines;
}

// An entry with nullopt is a field kept with no value, which differs from a field left out of the
// list. If a field is listed twice, the later entry wins.
ks::MetadataValues values(std::initializer_list<std::pair<MetadataField, std::optional<ks::MetadataValue>>> list) {
    ks::MetadataValues all;
    for (const auto& [field, value] : list) all[field] = value;
    return all;
}

// The number in an id equals its index, so with the default prefix ids[520] is t520. The slice
// tests rely on this to place an item in a chosen slice. Another prefix gives a set of ids that
// does not overlap.
QStringList numberedIds(int count, const QString& prefix = QStringLiteral("t")) {
    QStringList ids;
    for (int i = 0; i < count; ++i) ids.append(prefix + QString::number(i));
    return ids;
}

// Turns the event loop until `done` holds, for at most 10 s; answers whether it came to hold.
template <typename Done>
bool turnUntil(Done done) {
    // The condition is tested before the first turn, so one that already holds returns at once
    // without running any event. The time limit is looked at between turns only, so a handler that
    // blocks can overrun it.
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.hasExpired(10'000)) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

// Gives a test its own support folder, clock and database path. Stores are locals of the test
// body, so they are destroyed before the clock and the folder they were opened with. Calling
// open() twice on the same path is how a restart is played out.
class StoreOnDisk : public testing::Test {
protected:
    std::unique_ptr<TagStore> open() { return TagStore::open(path, clock); }

    kstest::TempAppSupport support;
    kstest::FakeClock clock;
    // Initialised from support, so it has to stay declared below it.
    const QString path = support.filePath(QStringLiteral("tags.db"));
};

} // namespace

// Stores one JSON value at a time and asks every typed reader for it, since the stored type and
// not the field decides what a reader answers. The string " 1998 " keeps its spaces as text but
// reads as the number 1998 and as the trimmed name 1998. A string splits into names at semicolons,
// with empty parts dropped, so "Ann; Bo ;" gives Ann and Bo. The number -3.7 cuts to the whole
// number -3, whereas the string "2.5" has no whole number at all. Booleans answer to flag() alone,
// and list entries that are not strings are skipped.
TEST(KeptReaders, readEachStoredTypeAsTheTableSays) {
    struct Case {
        const char* json;
        std::optional<QString> text;
        std::optional<qint64> whole;
        std::optional<double> real;
        QStringList names;
        bool flag;
    };
    const Case cases[] = {
        {R"("Blue")", QStringLiteral("Blue"), std::nullopt, std::nullopt, {QStringLiteral("Blue")}, false},
        {R"(" 1998 ")", QStringLiteral(" 1998 "), 1998, 1998.0, {QStringLiteral("1998")}, false},
        {R"("Ann; Bo ;")", QStringLiteral("Ann; Bo ;"), std::nullopt, std::nullopt,
         {QStringLiteral("Ann"), QStringLiteral("Bo")}, false},
        {R"("2.5")", QStringLiteral("2.5"), std::nullopt, 2.5, {QStringLiteral("2.5")}, false},
        {"7", QStringLiteral("7"), 7, 7.0, {}, false},
        {"2.0", QStringLiteral("2.0"), 2, 2.0, {}, false},
        {"-3.7", QStringLiteral("-3.7"), -3, -3.7, {}, false},
        {"true", std::nullopt, std::nullopt, std::nullopt, {}, true},
        {"false", std::nullopt, std::nullopt, std::nullopt, {}, false},
        {R"([" Rock ", "", "Pop"])", std::nullopt, std::nullopt, std::nullopt,
         {QStringLiteral("Rock"), QStringLiteral("Pop")}, false},
        {R"(["Rock", 5, "Pop"])", std::nullopt, std::nullopt, std::nullopt,
         {QStringLiteral("Rock"), QStringLiteral("Pop")}, false},
        {R"({"a": 1})", std::nullopt, std::nullopt, std::nullopt, {}, false},
        {"null", std::nullopt, std::nullopt, std::nullopt, {}, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.json);
        Kept kept;
        kept.set(QStringLiteral("genres"), app::decodeKept(QString::fromUtf8(each.json)));
        // Holds even for null and for an object, which no reader can turn into anything: has()
        // answers whether the field is kept, not whether it is readable.
        EXPECT_TRUE(kept.has(MetadataField::genres));
        EXPECT_FALSE(kept.has(MetadataField::title));
        EXPECT_EQ(kept.text(MetadataField::genres), each.text);
        EXPECT_EQ(kept.whole(MetadataField::genres), each.whole);
        EXPECT_EQ(kept.real(MetadataField::genres), each.real);
        EXPECT_EQ(kept.names(MetadataField::genres), each.names);
        EXPECT_EQ(kept.flag(MetadataField::genres), each.flag);
        EXPECT_EQ(kept.text(MetadataField::title), std::nullopt);
        EXPECT_TRUE(kept.names(MetadataField::title).isEmpty());
    }
}

// The stored text has to carry the type, because decoding has nothing else to go by. That is why
// 2.0 keeps its decimal part: written as 2 it would look the same as a whole number, and the real
// value would not come back as a double after reopening.
TEST(KeptReaders, encodeEveryEditValueAsJson) {
    EXPECT_EQ(app::encodeKept(std::nullopt), QStringLiteral("null"));
    EXPECT_EQ(app::encodeKept(ks::MetadataValue(QStringLiteral("A \"B\""))), QStringLiteral(R"("A \"B\"")"));
    EXPECT_EQ(app::encodeKept(ks::MetadataValue(qint64(1998))), QStringLiteral("1998"));
    EXPECT_EQ(app::encodeKept(ks::MetadataValue(2.0)), QStringLiteral("2.0"));
    EXPECT_EQ(app::encodeKept(ks::MetadataValue(true)), QStringLiteral("true"));
    EXPECT_EQ(app::encodeKept(ks::MetadataValue(QStringList{QStringLiteral("Rock"), QStringLiteral("Pop")})),
              QStringLiteral(R"(["Rock","Pop"])"));
}

// Writes values of several types, closes the store and checks that a second one shows the same
// lines. The inner block matters: leaving it destroys the first store, so the later answers come
// from the file.
TEST_F(StoreOnDisk, keptValuesComeBackAfterReopeningAsTheCacheHeldThem) {
    {
        auto store = open();
        const TagStore::Identities identities{{QStringLiteral("t1"), {QStringLiteral("/m/a.flac"), QStringLiteral("one")}}};
        EXPECT_TRUE(store->update(src, ItemKind::track, {QStringLiteral("t1")}, {},
                                  values({{MetadataField::title, QStringLiteral("One")},
                                          {MetadataField::year, ks::MetadataValue(qint64(1998))},
                                          {MetadataField::seriesPart, ks::MetadataValue(2.0)},
                                          {MetadataField::genres, QStringList{QStringLiteral("Rock"), QStringLiteral("Pop")}},
                                          {MetadataField::comment, std::nullopt}}),
                                  identities));
        EXPECT_TRUE(store->update(src, ItemKind::album, {QStringLiteral("b1")}, {},
                                  values({{MetadataField::compilation, ks::MetadataValue(true)}}), {}));
        EXPECT_EQ(cacheOf(*store, ItemKind::track),
                  QStringList{QStringLiteral("t1 comment=none genres=? seriesPart=2.0 title=One year=1998 file=/m/a.flac")});
    }
    auto store = open();
    EXPECT_EQ(cacheOf(*store, ItemKind::track),
              QStringList{QStringLiteral("t1 comment=none genres=? seriesPart=2.0 title=One year=1998 file=/m/a.flac")});
    const std::optional<Kept> track = store->kept(src, ItemKind::track, QStringLiteral("t1"));
    ASSERT_TRUE(track);
    EXPECT_EQ(track->matchKey, QStringLiteral("one"));
    EXPECT_EQ(track->names(MetadataField::genres), (QStringList{QStringLiteral("Rock"), QStringLiteral("Pop")}));
    // A field kept with no value survives as a row of its own. It is present and has no text,
    // which a dropped field could not show.
    EXPECT_TRUE(track->has(MetadataField::comment));
    EXPECT_EQ(track->text(MetadataField::comment), std::nullopt);
    EXPECT_TRUE(std::holds_alternative<double>(*(*track)[MetadataField::seriesPart]));
    EXPECT_TRUE(store->kept(src, ItemKind::album, QStringLiteral("b1"))->flag(MetadataField::compilation));
    // Source, kind and id together name an item, so t1 kept as a track is not found as an album or
    // under another source.
    EXPECT_FALSE(store->kept(src, ItemKind::album, QStringLiteral("t1")));
    EXPECT_FALSE(store->kept(QStringLiteral("other"), ItemKind::track, QStringLiteral("t1")));
    // Five fields of the track, counting the comment without a value, and one of the album: one
    // row per item and field.
    EXPECT_EQ(rowsIn(path).size(), 6);
}

// Puts rows into the table by hand that the store would have to cope with on loading: an item kind
// it does not load, text that is not JSON, and a NULL value. The good rows of the same item must
// still load, and the file must keep all six rows.
TEST_F(StoreOnDisk, loadingPassesOverRowsItCannotRead) {
    {
        // Opened and closed at once only to have the table created for the inserts below.
        auto store = open();
    }
    {
        ks::SqliteDb db = ks::SqliteDb::open(path);
        db.exec(QStringLiteral(
            "INSERT INTO item_tags VALUES ('server-1', 'playlist', 'p1', 'title', '\"Mix\"', NULL, NULL, 1);"
            "INSERT INTO item_tags VALUES ('server-1', 'track', 't1', 'title', 'not json', NULL, NULL, 1);"
            "INSERT INTO item_tags VALUES ('server-1', 'track', 't1', 'genres', '[\"Rock\",\"Pop\"]', '/a', NULL, 1);"
            "INSERT INTO item_tags VALUES ('server-1', 'track', 't1', 'bpm', '\"120\"', '/b', 'key', 1);"
            "INSERT INTO item_tags VALUES ('server-1', 'track', 't1', 'year', NULL, '/b', 'key', 1);"
            "INSERT INTO item_tags VALUES ('server-1', 'track', 't2', 'title', 'oops', NULL, NULL, 1);"));
    }
    auto store = open();
    const std::optional<Kept> kept = store->kept(src, ItemKind::track, QStringLiteral("t1"));
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->has(MetadataField::title));
    EXPECT_EQ(kept->names(MetadataField::genres), (QStringList{QStringLiteral("Rock"), QStringLiteral("Pop")}));
    // The value was stored as the string "120", and whole() reads numbers out of strings too.
    EXPECT_EQ(kept->whole(MetadataField::bpm), 120);
    // A NULL in the value column loads as a field kept with no value, unlike the unreadable title,
    // which is left out.
    EXPECT_TRUE(kept->has(MetadataField::year));
    EXPECT_EQ(kept->whole(MetadataField::year), std::nullopt);
    // The rows disagree about the file: genres says /a, bpm and year say /b. The year row is last
    // both in the order of insertion and in the order of field names, so the expected answer is
    // the same for either.
    EXPECT_EQ(kept->file, QStringLiteral("/b")); // the row read last wins
    // An item whose only row is unreadable still has its (empty) record, as the file is read.
    EXPECT_TRUE(store->kept(src, ItemKind::track, QStringLiteral("t2")));
    // Counts t1 and t2; the playlist row makes no record.
    EXPECT_EQ(store->keptCount(), 2);
    EXPECT_EQ(rowsIn(path).size(), 6); // nothing unreadable was removed from the file
}

// Follows the stamp and the signal through one edit that does nothing and three that do something.
// Listeners use the stamp to ask what changed, so an edit without effect must move neither.
TEST_F(StoreOnDisk, changesCountOnlyWhenSomethingChanged) {
    auto store = open();
    int told = 0;
    QObject::connect(store.get(), &TagStore::changed, [&] { ++told; });

    // Dropping a field nothing keeps changes nothing.
    EXPECT_FALSE(store->update(src, ItemKind::track, {QStringLiteral("t1")}, {MetadataField::title}, {}, {}));
    EXPECT_EQ(store->stamp(), 0);
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(store->isEmpty());

    const qint64 before = store->stamp();
    EXPECT_TRUE(store->update(src, ItemKind::track, {QStringLiteral("t1"), QStringLiteral("t2")}, {},
                              values({{MetadataField::moods, QStringLiteral("Calm")}}), {}));
    EXPECT_EQ(told, 1);
    const qint64 after = store->stamp();
    // One update call is one step of the stamp, however many items it names: two items here, from
    // 0 to 1.
    EXPECT_EQ(after, before + 1);
    QStringList changed;
    for (const TagStore::ItemKey& key : store->changedSince(before)) changed.append(key.rawId);
    changed.sort();
    EXPECT_EQ(changed, (QStringList{QStringLiteral("t1"), QStringLiteral("t2")}));
    // changedSince leaves out changes made at the given stamp itself, so a listener can pass the
    // last stamp it saw without being handed the same items again.
    EXPECT_TRUE(store->changedSince(after).isEmpty());

    // Dropped and kept in one call: kept. Then the last field dropped: the item is gone.
    EXPECT_TRUE(store->update(src, ItemKind::track, {QStringLiteral("t1")}, {MetadataField::moods},
                              values({{MetadataField::moods, QStringList{QStringLiteral("Warm")}}}), {}));
    EXPECT_EQ(store->kept(src, ItemKind::track, QStringLiteral("t1"))->names(MetadataField::moods),
              QStringList{QStringLiteral("Warm")});
    EXPECT_TRUE(store->update(src, ItemKind::track, {QStringLiteral("t1"), QStringLiteral("t2")}, {MetadataField::moods},
                              {}, {}));
    EXPECT_FALSE(store->kept(src, ItemKind::track, QStringLiteral("t1")));
    EXPECT_TRUE(store->isEmpty());
    // An item without fields leaves no row behind, so dropping the last field clears the file as
    // well as the cache.
    EXPECT_TRUE(rowsIn(path).isEmpty());
    // One notice for each of the three edits that took effect; the first call added none.
    EXPECT_EQ(told, 3);
}

// The file path and match key are repeated on the rows of an item, so an identity that comes with
// one field has to be written to the rows of its other fields too. Otherwise the identity after
// loading would depend on which row is read last.
TEST_F(StoreOnDisk, aNewIdentityIsWrittenOnEveryRowOfTheItem) {
    auto store = open();
    store->update(src, ItemKind::track, {QStringLiteral("t1")}, {}, values({{MetadataField::title, QStringLiteral("A")}}),
                  {{QStringLiteral("t1"), {QStringLiteral("/old.mp3"), QStringLiteral("a")}}});
    // No identity given: the kept one stays.
    store->update(src, ItemKind::track, {QStringLiteral("t1")}, {}, values({{MetadataField::bpm, ks::MetadataValue(qint64(90))}}),
                  {});
    EXPECT_EQ(store->kept(src, ItemKind::track, QStringLiteral("t1"))->file, QStringLiteral("/old.mp3"));
    store->update(src, ItemKind::track, {QStringLiteral("t1")}, {}, values({{MetadataField::year, ks::MetadataValue(qint64(1))}}),
                  {{QStringLiteral("t1"), {QStringLiteral("/new.mp3"), std::nullopt}}});
    // The last edit gave a new path but no match key. The path replaces the old one on the title,
    // bpm and year rows, while the old key a stays: a missing part of an identity does not erase
    // the kept part.
    for (const QString& row : rowsIn(path)) EXPECT_TRUE(row.contains(QStringLiteral("|/new.mp3|a|"))) << row.toStdString();
    EXPECT_EQ(store->kept(src, ItemKind::track, QStringLiteral("t1"))->matchKey, QStringLiteral("a"));
}

// Moving values to another id is refused when the target already has values, when the source has
// none, and when both ids are the same. A refusal returns false and leaves the stamp alone, so
// nothing already kept under the target is overwritten.
TEST_F(StoreOnDisk, rekeyMovesATracksValuesOnlyToAFreeId) {
    auto store = open();
    store->update(src, ItemKind::track, {QStringLiteral("old"), QStringLiteral("taken")}, {},
                  values({{MetadataField::title, QStringLiteral("Kept")}}), {});
    int told = 0;
    QObject::connect(store.get(), &TagStore::changed, [&] { ++told; });
    const qint64 before = store->stamp();

    EXPECT_FALSE(store->rekey(src, QStringLiteral("old"), QStringLiteral("taken")));
    EXPECT_FALSE(store->rekey(src, QStringLiteral("absent"), QStringLiteral("new")));
    EXPECT_FALSE(store->rekey(src, QStringLiteral("old"), QStringLiteral("old")));
    EXPECT_EQ(store->stamp(), before);

    EXPECT_TRUE(store->rekey(src, QStringLiteral("old"), QStringLiteral("new")));
    EXPECT_FALSE(store->kept(src, ItemKind::track, QStringLiteral("old")));
    EXPECT_EQ(store->kept(src, ItemKind::track, QStringLiteral("new"))->text(MetadataField::title), QStringLiteral("Kept"));
    EXPECT_EQ(store->stamp(), before + 1);
    // Both ids count as changed: the old one lost its values and the new one gained them, so a
    // view showing either has to refresh.
    EXPECT_EQ(store->changedSince(before).size(), 2);
    EXPECT_EQ(told, 0); // the caller tells the listeners once its pass is done
    store.reset();
    EXPECT_EQ(TagStore::open(path, clock)->kept(src, ItemKind::track, QStringLiteral("new"))->text(MetadataField::title),
              QStringLiteral("Kept"));
}

// Pins the cut from both sides. With 250 ids there is one slice and the stamp goes from 0 to 1;
// with 251 there are slices of 250 and 1, and it goes from 1 to 3. The second set uses another
// prefix, so the total is 250 + 251 = 501 items.
TEST_F(StoreOnDisk, slicedUpdatesCutAt250Items) {
    auto store = open();
    int told = 0;
    QObject::connect(store.get(), &TagStore::changed, [&] { ++told; });
    const ks::MetadataValues keep = values({{MetadataField::grouping, QStringLiteral("G")}});

    // Each slice raises the stamp; the listeners hear of the whole update once.
    EXPECT_TRUE(runTask(store->updateInSlices(src, ItemKind::track, numberedIds(250), {}, keep)));
    EXPECT_EQ(store->stamp(), 1);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(runTask(store->updateInSlices(src, ItemKind::track, numberedIds(251, QStringLiteral("u")), {}, keep)));
    EXPECT_EQ(store->stamp(), 3);
    EXPECT_EQ(told, 2);
    EXPECT_EQ(store->keptCount(), 501);
}

// The 600 ids fall into slices 0 to 249, 250 to 499 and 500 to 599. The trigger refuses t520, so
// two slices are already committed when the third fails, and the store has to undo them itself.
// The task must end with the failure, and both cache and file must be as they were.
TEST_F(StoreOnDisk, aFailedLaterSlicePutsEverythingBackWithOneNotice) {
    auto store = open();
    const QStringList ids = numberedIds(600);
    // Values kept before the edit, in the first and in the failing slice.
    store->update(src, ItemKind::track, {ids[3], ids[510]}, {},
                  values({{MetadataField::grouping, QStringLiteral("Before")}, {MetadataField::bpm, ks::MetadataValue(qint64(80))}}),
                  {{ids[3], {QStringLiteral("/3.flac"), QStringLiteral("three")}}});
    // Time has to move on before the sliced edit. Rows put back with a fresh set_at would then
    // differ from rowsBefore; without the step the two times would be equal and the comparison
    // would miss it.
    clock.advance(1000);
    const QStringList rowsBefore = rowsIn(path);
    const QStringList cacheBefore = cacheOf(*store, ItemKind::track);
    {
        ks::SqliteDb other = ks::SqliteDb::open(path);
        // The trigger is stored in the database file, so it also fires for the store's own
        // connection.
        other.exec(QStringLiteral("CREATE TRIGGER fail_third_slice BEFORE INSERT ON item_tags WHEN NEW.item_id = 't520' "
                                  "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
    }
    int told = 0;
    QObject::connect(store.get(), &TagStore::changed, [&] { ++told; });

    const QString failure = kstest::failureOf(store->updateInSlices(
        src, ItemKind::track, ids, {MetadataField::bpm}, values({{MetadataField::grouping, QStringLiteral("After")}})));
    EXPECT_TRUE(failure.contains(QStringLiteral("injected failure"))) << failure.toStdString();
    EXPECT_EQ(rowsIn(path), rowsBefore);
    EXPECT_EQ(cacheOf(*store, ItemKind::track), cacheBefore);
    EXPECT_EQ(store->kept(src, ItemKind::track, ids[3])->matchKey, QStringLiteral("three"));
    EXPECT_EQ(store->keptCount(), 2);
    // The slices written and then undone reach the listeners as a single notice, not one for each
    // step.
    EXPECT_EQ(told, 1);
}

// Undoing a failed sliced edit must not take other edits with it. The test starts the sliced edit,
// lets one slice land, makes two ordinary edits and then lets the third slice fail on t520. Only
// values the sliced edit itself wrote may go back to what they were.
TEST_F(StoreOnDisk, aFailedSlicedEditPutsBackOnlyWhatItWroteAndKeepsEditsMadeMeanwhile) {
    auto store = open();
    const QStringList ids = numberedIds(600);
    store->update(src, ItemKind::track, {ids[3], ids[510]}, {},
                  values({{MetadataField::grouping, QStringLiteral("Before")}, {MetadataField::bpm, ks::MetadataValue(qint64(80))}}),
                  {{ids[3], {QStringLiteral("/3.flac"), QStringLiteral("three")}}});
    store->update(src, ItemKind::track, {ids[4]}, {}, values({{MetadataField::grouping, QStringLiteral("Before")}}), {});
    store->update(src, ItemKind::track, {ids[5]}, {},
                  values({{MetadataField::grouping, QStringLiteral("Before")}, {MetadataField::title, QStringLiteral("Five")}}),
                  {{ids[5], {QStringLiteral("/5.flac"), QStringLiteral("five")}}});
    {
        ks::SqliteDb other = ks::SqliteDb::open(path);
        other.exec(QStringLiteral("CREATE TRIGGER fail_third_slice BEFORE INSERT ON item_tags WHEN NEW.item_id = 't520' "
                                  "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
    }

    // The sliced edit takes its first slice in while the event loop turns.
    QCoro::Task<bool> sliced = store->updateInSlices(
        src, ItemKind::track, ids, {MetadataField::bpm}, values({{MetadataField::grouping, QStringLiteral("After")}}),
        {{ids[5], {QStringLiteral("/new5.flac"), QStringLiteral("five")}}});
    // The three updates above left the stamp at 3, so anything higher means that the first slice
    // is in the cache. The following assertion confirms it before the test makes its own edits.
    ASSERT_TRUE(turnUntil([&] { return store->stamp() > 3; }));
    ASSERT_EQ(store->kept(src, ItemKind::track, ids[3])->text(MetadataField::grouping), QStringLiteral("After"));

    // Meanwhile other edits, each answered as done: on items of the slice done (3, 4, 7) and of
    // the slice still to come (300), on the same field and on another one.
    EXPECT_TRUE(store->update(src, ItemKind::track, {ids[3], ids[7], ids[300]}, {},
                              values({{MetadataField::grouping, QStringLiteral("Mine")}, {MetadataField::title, QStringLiteral("Mine")}}),
                              {}));
    EXPECT_TRUE(store->update(src, ItemKind::track, {ids[4]}, {MetadataField::grouping}, {}, {}));

    const QString failure = kstest::failureOf(std::move(sliced));
    EXPECT_TRUE(failure.contains(QStringLiteral("injected failure"))) << failure.toStdString();

    // t3 gets back the bpm of 80 that the sliced edit dropped but keeps the newer Mine. t4 is
    // absent: its grouping was dropped meanwhile, and bringing back Before would undo that edit.
    // t5 was touched by the sliced edit alone, so value and file both return. t300 and t7 had
    // nothing before and keep only Mine, and t510 lies in the slice that failed.
    const QStringList expected{
        QStringLiteral("t3 bpm=80 grouping=Mine title=Mine file=/3.flac"),
        QStringLiteral("t300 grouping=Mine title=Mine file=none"),
        QStringLiteral("t5 grouping=Before title=Five file=/5.flac"),
        QStringLiteral("t510 bpm=80 grouping=Before file=none"),
        QStringLiteral("t7 grouping=Mine title=Mine file=none"),
    };
    EXPECT_EQ(cacheOf(*store, ItemKind::track), expected);
    EXPECT_EQ(store->kept(src, ItemKind::track, ids[5])->matchKey, QStringLiteral("five"));
    // The file says the same, and every row of an item the edit gave a new identity has its old one.
    for (const QString& row : rowsIn(path)) {
        // The closing bar in the prefix keeps ids such as t510 from matching t5.
        if (!row.startsWith(src + QStringLiteral("|track|t5|"))) continue;
        EXPECT_TRUE(row.contains(QStringLiteral("|/5.flac|five|"))) << row.toStdString();
    }
    store.reset();
    EXPECT_EQ(cacheOf(*open(), ItemKind::track), expected);
}

// The lock is released by a timer on this thread's event loop. If the sliced update blocked the
// thread while waiting for the file, the timer could not fire and the lock would not be let go.
// The store is opened before the lock is taken, so only the update has to wait.
TEST_F(StoreOnDisk, aSliceWaitingForTheFileLetsTheEventLoopTurn) {
    auto store = open();
    // Another connection holds the file's write lock until the event loop lets it go.
    ks::SqliteDb other = ks::SqliteDb::open(path);
    // Takes the write lock at once instead of at the first write, so the lock is held before the
    // update starts.
    other.exec(QStringLiteral("BEGIN IMMEDIATE"));
    bool letGo = false;
    QTimer::singleShot(50, [&] {
        other.exec(QStringLiteral("COMMIT"));
        letGo = true;
    });
    EXPECT_TRUE(runTask(store->updateInSlices(src, ItemKind::track, numberedIds(600), {},
                                              values({{MetadataField::grouping, QStringLiteral("G")}}))));
    EXPECT_TRUE(letGo);
    EXPECT_EQ(store->keptCount(), 600);
    EXPECT_EQ(rowsIn(path).size(), 600);
}

// An ordinary update is synchronous and a sliced one is not, so this fixes the order between them.
// The last writer wins item by item: t3 is in the first slice and ends as Mine, t400 is in the
// second and ends as Sliced. The cache must reach the same result as the file, which reopening
// shows.
TEST_F(StoreOnDisk, anEditMadeWhileASliceIsWrittenLandsAfterIt) {
    auto store = open();
    const QStringList ids = numberedIds(600);
    QCoro::Task<bool> sliced = store->updateInSlices(src, ItemKind::track, ids, {},
                                                     values({{MetadataField::grouping, QStringLiteral("Sliced")}}));
    // Nothing is taken in yet; the edit waits for the first slice and writes over it.
    EXPECT_TRUE(store->update(src, ItemKind::track, {ids[3], ids[400]}, {},
                              values({{MetadataField::grouping, QStringLiteral("Mine")}}), {}));
    EXPECT_EQ(store->kept(src, ItemKind::track, ids[3])->text(MetadataField::grouping), QStringLiteral("Mine"));
    EXPECT_TRUE(runTask(std::move(sliced)));

    // The second slice came after the edit, so it wrote ids[400] last.
    EXPECT_EQ(store->kept(src, ItemKind::track, ids[3])->text(MetadataField::grouping), QStringLiteral("Mine"));
    EXPECT_EQ(store->kept(src, ItemKind::track, ids[400])->text(MetadataField::grouping), QStringLiteral("Sliced"));
    const QStringList cache = cacheOf(*store, ItemKind::track);
    store.reset();
    EXPECT_EQ(cacheOf(*open(), ItemKind::track), cache);
}

// When the first slice fails, nothing was committed, so there is nothing to put back and no notice
// to send. This differs from a later failure, which does send one. It is tried with 300 ids, which
// make two slices, and with 2, which fit in one.
TEST_F(StoreOnDisk, aFailedFirstSliceChangesNothingAndTellsNobody) {
    auto store = open();
    {
        ks::SqliteDb other = ks::SqliteDb::open(path);
        other.exec(QStringLiteral("CREATE TRIGGER fail_all BEFORE INSERT ON item_tags "
                                  "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
    }
    int told = 0;
    QObject::connect(store.get(), &TagStore::changed, [&] { ++told; });
    EXPECT_FALSE(kstest::failureOf(store->updateInSlices(src, ItemKind::track, numberedIds(300), {},
                                                         values({{MetadataField::grouping, QStringLiteral("G")}})))
                     .isEmpty());
    EXPECT_FALSE(kstest::failureOf(store->updateInSlices(src, ItemKind::track, numberedIds(2), {},
                                                         values({{MetadataField::grouping, QStringLiteral("G")}})))
                     .isEmpty());
    EXPECT_TRUE(store->isEmpty());
    EXPECT_EQ(store->stamp(), 0);
    EXPECT_EQ(told, 0);
}

// A file that cannot be read as a database is renamed rather than deleted, and the store starts
// empty on a new file at the old path. The block around the writing closes the file, so its text
// is on disk before the store opens it.
TEST_F(StoreOnDisk, aFileThatIsNotADatabaseIsSetAside) {
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("these are not the tags you are looking for, nor any database at all\n");
    }
    auto store = open();
    EXPECT_TRUE(store->isEmpty());
    EXPECT_TRUE(store->update(src, ItemKind::album, {QStringLiteral("b1")}, {},
                              values({{MetadataField::label, QStringLiteral("L")}}), {}));
    QFile bad(path + QStringLiteral(".bad"));
    ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
    EXPECT_TRUE(bad.readAll().startsWith("these are not the tags"));
    store.reset();
    EXPECT_EQ(rowsIn(path).size(), 1);
}

// A damaged database whose write-ahead log is still live: the log goes aside with it, so the new
// file is not rebuilt from the old log.
TEST_F(StoreOnDisk, aDamagedDatabaseGoesAsideWithItsLiveLog) {
    const QString scratch = support.filePath(QStringLiteral("scratch.db"));
    {
        ks::SqliteDb::Options options;
        // The log file copied below exists only in write-ahead mode.
        options.wal = true;
        ks::SqliteDb db = ks::SqliteDb::open(scratch, options);
        // Keeps SQLite from moving the log into the database on its own, so the test decides what
        // is in which file.
        db.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        db.exec(QStringLiteral("CREATE TABLE item_tags (source_id TEXT NOT NULL, kind TEXT NOT NULL, item_id TEXT NOT NULL, "
                               "field TEXT NOT NULL, value TEXT, file TEXT, match_key TEXT, set_at INTEGER NOT NULL, "
                               "PRIMARY KEY (source_id, kind, item_id, field))"));
        // Five hundred values of about 200 characters come to roughly 100 kB, well past the three
        // pages of 4096 bytes that are left whole below.
        for (int i = 0; i < 500; ++i)
            db.run(QStringLiteral("INSERT INTO item_tags VALUES ('server-1', 'track', ?, 'comment', ?, NULL, NULL, 1)"),
                   QStringLiteral("t%1").arg(i), QStringLiteral("\"%1\"").arg(QString(200, QLatin1Char('c'))));
        // Moves the table into the database file and empties the log. The update that follows is
        // then the only change the log holds.
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        db.run(QStringLiteral("UPDATE item_tags SET value = '\"changed\"' WHERE item_id = 't7'"));
        // Copies taken while the connection holds the log: its frames are in no database file.
        ASSERT_TRUE(QFile::copy(scratch, path));
        ASSERT_TRUE(QFile::copy(scratch + QStringLiteral("-wal"), path + QStringLiteral("-wal")));
    }
    // Damage the table's pages past the schema.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        ASSERT_GT(size, 3 * 4096);
        // The first 12288 bytes stay as they are, so the file still opens as a database and its
        // schema can be read. The damage shows only once the table itself is read. The overwrite
        // ends at the old size, so the file does not grow.
        file.seek(3 * 4096);
        file.write(QByteArray(int(size - 3 * 4096), 'x'));
    }
    ASSERT_TRUE(QFileInfo(path + QStringLiteral("-wal")).size() > 0);
    // Another connection holds the log open (as another program could), so that closing the
    // failed connection leaves the log where it is.
    ks::SqliteDb holder = ks::SqliteDb::open(path);
    // SQLite touches the files at the first statement and not when the connection is made, so a
    // query is needed for this connection to hold the log. It reads the schema, which is
    // undamaged.
    holder.exec(QStringLiteral("SELECT count(*) FROM sqlite_schema"));

    auto store = open();
    EXPECT_TRUE(store->isEmpty());
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".bad")));
    // SQLite finds a log by adding -wal to the database's name, so this name keeps the pair
    // together and frees the old log name for the new file.
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".bad-wal")));
    EXPECT_TRUE(store->update(src, ItemKind::track, {QStringLiteral("new")}, {},
                              values({{MetadataField::title, QStringLiteral("Fresh")}}), {}));
    store.reset();
    holder.close();
    // One row means that the new file holds the fresh edit and nothing from the 500 old rows or
    // their log.
    EXPECT_EQ(rowsIn(path).size(), 1);
    EXPECT_EQ(open()->kept(src, ItemKind::track, QStringLiteral("new"))->text(MetadataField::title), QStringLiteral("Fresh"));
}

// The folder is several levels deep and missing, and that counts as an ordinary first start: the
// levels are made, an empty table is ready and the failure callback stays silent.
TEST(OpenTagStore, makesTheFolderOnFirstStart) {
    kstest::TempAppSupport support;
    const QString folder = support.root() + QStringLiteral("/deep/er/support");
    int failures = 0;
    auto store = app::openTagStore(folder, [&](const std::exception_ptr&) { ++failures; });
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(store->isEmpty());
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/tags.db")));
    EXPECT_EQ(rowsIn(folder + QStringLiteral("/tags.db")), QStringList{});
}

// A folder in the place of the database file makes opening fail. The caller still gets a working
// store, so editing goes on for the session; the callback runs once with the exception and the log
// has a line about it.
TEST(OpenTagStore, aStoreThatCannotBeOpenedRunsInMemoryAndSaysSo) {
    kstest::TempAppSupport support;
    const QString folder = support.supportDir();
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("tags.db"))); // a folder where the file should be
    // Set up before the store is opened, because the message is logged during that call.
    kstest::LogCapture log;
    int failures = 0;
    auto store = app::openTagStore(folder, [&](const std::exception_ptr& failure) {
        ++failures;
        EXPECT_TRUE(failure);
    });
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(log.contains(
        QStringLiteral("the tags kept on this computer could not be opened, so they are kept for this session only: ")));
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->update(src, ItemKind::track, {QStringLiteral("t1")}, {},
                              values({{MetadataField::title, QStringLiteral("Memory")}}), {}));
    EXPECT_EQ(store->kept(src, ItemKind::track, QStringLiteral("t1"))->text(MetadataField::title), QStringLiteral("Memory"));
    // The folder in the way is left where it is; setting aside is for files that open but turn out
    // not to be a readable database.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/tags.db.bad")));
}

// The cache is asked through a filter of the kept ids first: every kept id must still be found
// as the cache grows past the filter's room, after it sweeps out many dropped items, and when a
// store opens the file again; ids never kept are not.
TEST_F(StoreOnDisk, everyKeptItemIsFoundAsTheCacheGrowsSweepsAndOpensAgain) {
    auto store = open();
    const QStringList kept = numberedIds(3000);
    ASSERT_TRUE(store->update(src, ItemKind::track, kept, {}, values({{MetadataField::comment, QStringLiteral("c")}}), {}));
    // Takes the store variable by reference, so the same lambda asks the new store after the
    // reopening below.
    const auto found = [&](const QStringList& ids) {
        return std::count_if(ids.cbegin(), ids.cend(), [&](const QString& id) { return store->find(src, ItemKind::track, id) != nullptr; });
    };
    const QStringList never = numberedIds(3000, QStringLiteral("never"));
    EXPECT_EQ(found(kept), 3000);
    // A filter may let through an id that is not there, so the lookup behind it still has to
    // compare the ids themselves.
    EXPECT_EQ(found(never), 0);

    // Dropping 2,000 sweeps the dead slots out: the other 1,000 stay found, the dropped are gone.
    ASSERT_TRUE(store->update(src, ItemKind::track, kept.mid(0, 2000), {MetadataField::comment}, {}, {}));
    EXPECT_EQ(found(kept.mid(0, 2000)), 0);
    EXPECT_EQ(found(kept.mid(2000)), 1000);

    // Closed before the next line, since an assignment alone would open the second store while the
    // first still had the file.
    store.reset();
    store = open();
    EXPECT_EQ(found(kept.mid(2000)), 1000);
    EXPECT_EQ(found(kept.mid(0, 2000)), 0);
    EXPECT_EQ(found(never), 0);
}

// find returns a pointer into the cache, and a later update can move or remove what it points to.
// The test therefore asks again after every edit, and the answer has to follow the item from
// absent to kept, to changed and to gone, even when the same id was asked for just before.
TEST_F(StoreOnDisk, findAnswersAfreshAsItemsEnterAndLeave) {
    auto store = open();
    const QString album = QStringLiteral("a1");
    const auto find = [&](const QString& id) { return store->find(src, ItemKind::album, id); };
    ASSERT_TRUE(store->update(src, ItemKind::album, {QStringLiteral("a0")}, {},
                              values({{MetadataField::genres, QStringLiteral("Jazz")}}), {}));
    // Asked for again and again, as a list's tracks ask for their album, before and after it is kept.
    EXPECT_EQ(find(album), nullptr);
    EXPECT_EQ(find(album), nullptr);
    // Enough items enter that the cache's storage moves.
    ASSERT_TRUE(store->update(src, ItemKind::album, numberedIds(300, QStringLiteral("a")), {},
                              values({{MetadataField::genres, QStringLiteral("Rock")}}), {}));
    ASSERT_NE(find(album), nullptr);
    EXPECT_EQ(find(album)->names(MetadataField::genres), QStringList{QStringLiteral("Rock")});
    ASSERT_TRUE(store->update(src, ItemKind::album, {album}, {}, values({{MetadataField::genres, QStringLiteral("Pop")}}), {}));
    EXPECT_EQ(find(album)->names(MetadataField::genres), QStringList{QStringLiteral("Pop")});
    // The kinds and sources are kept apart.
    EXPECT_EQ(store->find(src, ItemKind::track, album), nullptr);
    EXPECT_EQ(store->find(QStringLiteral("server-2"), ItemKind::album, album), nullptr);
    // Asked again after two misses for the same id under another kind and another source, which
    // must not affect this answer.
    EXPECT_NE(find(album), nullptr);
    // Its last field dropped, it is gone.
    ASSERT_TRUE(store->update(src, ItemKind::album, {album}, {MetadataField::genres}, {}, {}));
    EXPECT_EQ(find(album), nullptr);
    // Its neighbour is still found, so removing one item does not hide the others.
    EXPECT_NE(find(QStringLiteral("a2")), nullptr);
}
