// The favourites folders value: its operations over JSON fixtures, what it writes back, and the
// rule that an operation that changes nothing gives the very same value (so nothing is stored).
#include "app/state/app_settings.h"
#include "app/state/preferences.h"
#include "app/state/preset_folders.h"

#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace app;
using nlohmann::ordered_json;

namespace {

PresetFolders parse(const char* json) {
    return PresetFolders::fromJson(ordered_json::parse(json));
}

std::string written(const PresetFolders& folders) {
    return folders.toJson().dump();
}

QStringList names(const QList<PresetFolder>& folders) {
    QStringList list;
    for (const PresetFolder& folder : folders) list.append(folder.name);
    return list;
}

const char* const tree = R"j({"folders":[{"id":"f1","name":"Top"},{"id":"f2","name":"Mid","parent":"f1"},)j"
                         R"j({"id":"f3","name":"Low","parent":"f2"}],"placed":{"a.milk":"f1","b.milk":"f2"}})j";

struct Case {
    const char* name;
    const char* before;
    std::function<PresetFolders(const PresetFolders&)> change;
    const char* after; // nullptr: the very same value comes back
};

} // namespace

TEST(PresetFolders, operationsGiveTheValueTheyShouldOrTheSameOne) {
    const std::vector<Case> cases{
        {"add twice at the top, other letter case taken too", R"j({"folders":[{"id":"f1","name":"new FOLDER"}]})j",
         [](const PresetFolders& f) { return f.add().first.add().first; },
         R"j({"folders":[{"id":"f1","name":"new FOLDER"},{"id":"f2","name":"New folder (2)"},)j"
         R"j({"id":"f3","name":"New folder (3)"}],"placed":{}})j"},
        {"add under a missing parent makes a top folder", R"j({"folders":[{"id":"f1","name":"New folder"}]})j",
         [](const PresetFolders& f) { return f.add(QStringLiteral("gone")).first; },
         R"j({"folders":[{"id":"f1","name":"New folder"},{"id":"f2","name":"New folder (2)"}],"placed":{}})j"},
        {"an id after a deleted one is not taken again",
         R"j({"folders":[{"id":"f1","name":"a"},{"id":"f3","name":"c"}]})j",
         [](const PresetFolders& f) { return f.add().first; },
         R"j({"folders":[{"id":"f1","name":"a"},{"id":"f3","name":"c"},{"id":"f4","name":"New folder"}],"placed":{}})j"},
        {"rename to blanks", tree, [](const PresetFolders& f) { return f.rename(QStringLiteral("f1"), QStringLiteral("  ")); }, nullptr},
        {"rename to the same name", tree, [](const PresetFolders& f) { return f.rename(QStringLiteral("f1"), QStringLiteral(" Top ")); }, nullptr},
        {"rename trims", tree, [](const PresetFolders& f) { return f.rename(QStringLiteral("f3"), QStringLiteral(" Deep ")); },
         R"j({"folders":[{"id":"f1","name":"Top"},{"id":"f2","name":"Mid","parent":"f1"},)j"
         R"j({"id":"f3","name":"Deep","parent":"f2"}],"placed":{"a.milk":"f1","b.milk":"f2"}})j"},
        {"close a folder", tree, [](const PresetFolders& f) { return f.setOpen(QStringLiteral("f2"), false); },
         R"j({"folders":[{"id":"f1","name":"Top"},{"id":"f2","name":"Mid","parent":"f1","open":false},)j"
         R"j({"id":"f3","name":"Low","parent":"f2"}],"placed":{"a.milk":"f1","b.milk":"f2"}})j"},
        {"open an open folder", tree, [](const PresetFolders& f) { return f.setOpen(QStringLiteral("f2"), true); }, nullptr},
        {"move a folder onto itself", tree, [](const PresetFolders& f) { return f.moveFolder(QStringLiteral("f1"), QStringLiteral("f1")); }, nullptr},
        {"move a folder below itself", tree, [](const PresetFolders& f) { return f.moveFolder(QStringLiteral("f1"), QStringLiteral("f3")); }, nullptr},
        {"move a folder onto its parent", tree, [](const PresetFolders& f) { return f.moveFolder(QStringLiteral("f3"), QStringLiteral("f2")); }, nullptr},
        {"move a folder to the top", tree, [](const PresetFolders& f) { return f.moveFolder(QStringLiteral("f3"), std::nullopt); },
         R"j({"folders":[{"id":"f1","name":"Top"},{"id":"f2","name":"Mid","parent":"f1"},)j"
         R"j({"id":"f3","name":"Low"}],"placed":{"a.milk":"f1","b.milk":"f2"}})j"},
        {"presets already in the target", tree,
         [](const PresetFolders& f) { return f.movePresets({QStringLiteral("a.milk")}, QStringLiteral("f1")); }, nullptr},
        {"some already there: only the others are re-appended", tree,
         [](const PresetFolders& f) {
             return f.movePresets({QStringLiteral("b.milk"), QStringLiteral("a.milk"), QStringLiteral("c.milk")}, QStringLiteral("f1"));
         },
         R"j({"folders":[{"id":"f1","name":"Top"},{"id":"f2","name":"Mid","parent":"f1"},)j"
         R"j({"id":"f3","name":"Low","parent":"f2"}],"placed":{"a.milk":"f1","b.milk":"f1","c.milk":"f1"}})j"},
        {"presets made loose", tree, [](const PresetFolders& f) { return f.movePresets({QStringLiteral("b.milk")}, std::nullopt); },
         R"j({"folders":[{"id":"f1","name":"Top"},{"id":"f2","name":"Mid","parent":"f1"},)j"
         R"j({"id":"f3","name":"Low","parent":"f2"}],"placed":{"a.milk":"f1"}})j"},
        {"into a missing folder", tree, [](const PresetFolders& f) { return f.movePresets({QStringLiteral("a.milk")}, QStringLiteral("f9")); }, nullptr},
        {"remove a top folder: presets loose, subfolder on top with its own", tree,
         [](const PresetFolders& f) { return f.remove(QStringLiteral("f1")); },
         R"j({"folders":[{"id":"f2","name":"Mid"},{"id":"f3","name":"Low","parent":"f2"}],"placed":{"b.milk":"f2"}})j"},
        {"remove a nested folder: contents to its parent", tree, [](const PresetFolders& f) { return f.remove(QStringLiteral("f2")); },
         R"j({"folders":[{"id":"f1","name":"Top"},{"id":"f3","name":"Low","parent":"f1"}],"placed":{"a.milk":"f1","b.milk":"f1"}})j"},
        {"remove a missing folder", tree, [](const PresetFolders& f) { return f.remove(QStringLiteral("f9")); }, nullptr},
        {"forget presets without placements", tree, [](const PresetFolders& f) { return f.forget({QStringLiteral("z.milk")}); }, nullptr},
        {"forget keeps the order of the rest", tree, [](const PresetFolders& f) { return f.forget({QStringLiteral("a.milk")}); },
         R"j({"folders":[{"id":"f1","name":"Top"},{"id":"f2","name":"Mid","parent":"f1"},)j"
         R"j({"id":"f3","name":"Low","parent":"f2"}],"placed":{"b.milk":"f2"}})j"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PresetFolders before = parse(c.before);
        const PresetFolders after = c.change(before);
        if (!c.after) {
            EXPECT_TRUE(after.sameAs(before));
        } else {
            EXPECT_FALSE(after.sameAs(before));
            EXPECT_EQ(written(after), c.after);
        }
    }
}

TEST(PresetFolders, readsAndWritesItsJsonAsItStands) {
    const char* sample = R"j({"folders":[{"id":"f1","name":"New folder","parent":"f0","open":false}],"placed":{"Space/a.milk":"f1"}})j";
    EXPECT_EQ(written(parse(sample)), sample);
    EXPECT_EQ(written(PresetFolders()), R"j({"folders":[],"placed":{}})j");
    EXPECT_TRUE(parse(R"j({"folders":[],"placed":{}})j").folders().empty());
    // Open unless exactly false; a repeated id keeps the first place and the last content;
    // elements of the wrong shape are passed over.
    const PresetFolders read = parse(
        R"j({"folders":[{"id":"f1","name":"a","open":null},{"id":"f2","name":"b","open":"no"},7,{"id":3,"name":"x"},)j"
        R"j({"id":"f1","name":"a2","parent":5}],"placed":{"x.milk":"f2","y.milk":1}})j");
    EXPECT_EQ(written(read), R"j({"folders":[{"id":"f1","name":"a2"},{"id":"f2","name":"b"}],"placed":{"x.milk":"f2"}})j");
    for (const char* odd : {"[]", "3", R"j({"folders":{},"placed":[]})j"}) {
        SCOPED_TRACE(odd);
        EXPECT_EQ(written(parse(odd)), R"j({"folders":[],"placed":{}})j");
    }
}

TEST(PresetFolders, danglingAndLoopingParentsCountAsTopLevel) {
    const PresetFolders loop = parse(
        R"j({"folders":[{"id":"f1","name":"b","parent":"f2"},{"id":"f2","name":"A","parent":"f1"},)j"
        R"j({"id":"f3","name":"c","parent":"gone"},{"id":"f4","name":"in","parent":"f3"}],"placed":{"p.milk":"gone","q.milk":"f4"}})j");
    EXPECT_EQ(names(loop.foldersIn(std::nullopt)), (QStringList{"A", "b", "c"}));
    EXPECT_EQ(names(loop.foldersIn(QStringLiteral("f3"))), QStringList{"in"});
    EXPECT_FALSE(loop.isWithin(QStringLiteral("f1"), QStringLiteral("f9")));
    EXPECT_TRUE(loop.isWithin(QStringLiteral("f1"), QStringLiteral("f2")));
    EXPECT_FALSE(loop.isWithin(std::nullopt, QStringLiteral("f1")));
    EXPECT_EQ(loop.folderOf(QStringLiteral("p.milk")), std::nullopt);
    EXPECT_EQ(loop.countIn(QStringLiteral("f3"), {QStringLiteral("p.milk"), QStringLiteral("q.milk")}), 1);
    EXPECT_TRUE(loop.canMovePreset(QStringLiteral("q.milk"), std::nullopt));
    EXPECT_FALSE(loop.canMovePreset(QStringLiteral("p.milk"), std::nullopt)); // counts as loose already
    // Dangling references are written back unchanged.
    EXPECT_NE(written(loop).find(R"j("parent":"gone")j"), std::string::npos);
    EXPECT_NE(written(loop).find(R"j("p.milk":"gone")j"), std::string::npos);
}

TEST(PresetFolders, theSettingsStoreOnlyAChangedValue) {
    kstest::TempAppSupport support;
    Preferences preferences(support.filePath(QStringLiteral("preferences.json")));
    AppSettings settings;
    settings.load(preferences);
    int notified = 0;
    QObject::connect(&settings, &AppSettings::changed, [&] { ++notified; });

    const PresetFolders held = settings.milkdropFolders();
    kstest::runTask(settings.setMilkdropFolders(held.rename(QStringLiteral("f9"), QStringLiteral("x"))));
    EXPECT_EQ(notified, 0);
    kstest::runTask(settings.setMilkdropFolders(held.add().first));
    EXPECT_EQ(notified, 1);
    ASSERT_TRUE(preferences.flush());

    Preferences again(support.filePath(QStringLiteral("preferences.json")));
    AppSettings reread;
    reread.load(again);
    EXPECT_EQ(written(reread.milkdropFolders()), R"j({"folders":[{"id":"f1","name":"New folder"}],"placed":{}})j");
}
