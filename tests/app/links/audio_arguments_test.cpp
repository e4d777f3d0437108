#include "app/links/audio_arguments.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>

namespace {

QString touch(const QTemporaryDir& dir, const QString& name) {
    QDir().mkpath(QFileInfo(dir.filePath(name)).path());
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return file.fileName();
}

} // namespace

TEST(AudioFilesFromArgs, onlyExistingAudioFilesAreTakenOnceEach) {
    QTemporaryDir dir;
    const QString a = touch(dir, QStringLiteral("a.flac"));
    const QString b = touch(dir, QStringLiteral("B.MP3"));
    const QString text = touch(dir, QStringLiteral("notes.txt"));
    const QString upper = dir.filePath(QStringLiteral("A.FLAC")); // another spelling of a.flac, not a file here
    const QStringList arguments = {QStringLiteral("--at-login"), a, QUrl::fromLocalFile(b).toString(), text,
                                   dir.filePath(QStringLiteral("gone.ogg")), a, upper, QStringLiteral("-x.mp3"), QString()};
    EXPECT_EQ(app::audioFilesFromArgs(arguments), (QStringList{a, b}));

    // Names that differ only in case are two files here, and both are kept.
    const QString other = touch(dir, QStringLiteral("A.flac"));
    EXPECT_EQ(app::audioFilesFromArgs({a, other, a}), (QStringList{a, other}));

    // An address with an encoded blank names the file with a real one; a further ".txt" or no
    // extension at all is not audio; an address that is not valid names nothing.
    const QString spaced = touch(dir, QStringLiteral("my song.OGA"));
    touch(dir, QStringLiteral("song.flac.txt"));
    touch(dir, QStringLiteral("flac"));
    const QString spacedAddress = QStringLiteral("FILE://") + QUrl::fromLocalFile(spaced).path(QUrl::FullyEncoded);
    ASSERT_TRUE(spacedAddress.contains(QStringLiteral("my%20song")));
    EXPECT_EQ(app::audioFilesFromArgs({spacedAddress, dir.filePath(QStringLiteral("song.flac.txt")), dir.filePath(QStringLiteral("flac")),
                                       QStringLiteral("file://[bad/a.flac"), QStringLiteral("file:")}),
              QStringList{spaced});

    QStringList many;
    for (int i = 0; i < 510; ++i) many.append(touch(dir, QStringLiteral("%1.opus").arg(i)));
    const QStringList kept = app::audioFilesFromArgs(many);
    ASSERT_EQ(kept.size(), 500);
    EXPECT_EQ(kept.last(), many.at(499));
}

// "cd music; kestrand probe.flac": the player and the saved queue get the whole path, which still
// names the file once the program runs from another folder.
TEST(AudioFilesFromArgs, pathsAreMadeWholeAgainstTheCurrentFolderAndNormalised) {
    QTemporaryDir dir;
    const QString probe = touch(dir, QStringLiteral("music/probe.flac"));
    const QString deeper = touch(dir, QStringLiteral("music/live/set.ogg"));
    const QString dashed = touch(dir, QStringLiteral("music/-x.flac"));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.filePath(QStringLiteral("music"))));
    const auto back = qScopeGuard([&before] { QDir::setCurrent(before); });

    struct Case {
        const char* what;
        QStringList arguments;
        QStringList expected;
    };
    const QList<Case> cases{
        {"a bare name", {QStringLiteral("probe.flac")}, {probe}},
        {"below the folder", {QStringLiteral("live/set.ogg")}, {deeper}},
        {"with dot parts", {QStringLiteral("./live/../probe.flac")}, {probe}},
        {"a whole path with dot parts", {dir.filePath(QStringLiteral("music/./live/../probe.flac"))}, {probe}},
        {"named relatively and whole: once", {QStringLiteral("probe.flac"), probe}, {probe}},
        {"a file named like an option", {QStringLiteral("-x.flac")}, {dashed}},
        {"after the end of the options", {QStringLiteral("--"), QStringLiteral("-x.flac"), QStringLiteral("probe.flac")}, {dashed, probe}},
        {"an option naming no file", {QStringLiteral("-y.flac"), QStringLiteral("--")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList files = app::audioFilesFromArgs(c.arguments);
        EXPECT_EQ(files, c.expected);
        for (const QString& file : files) EXPECT_TRUE(QDir::isAbsolutePath(file)) << file.toStdString();
    }
}
