// The sizes of covers left in their audio files: real FLAC and MP3 files made by the fixtures,
// scanned by the real folder scanner into a real library.db, and their sizes made into a
// temporary folder.
#include "app/backends/local/cover_sizes.h"
#include "ks_core/base/error.h"
#include "ks_core/library_db/local_db.h"
#include "ks_core/scanner/local_scanner.h"
#include "tests/support/audio_fixtures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <thread>

namespace {

using kstest::AudioFixtures;
using kstest::AudioFormat;

// A picture whose left half is red and right half blue, so that a size made of another picture,
// or of the picture cut or turned, shows.
QByteArray twoColours(int width, int height, QRgb right = qRgb(0, 0, 255)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    for (int y = 0; y < height; ++y)
        for (int x = width / 2; x < width; ++x) image.setPixel(x, y, right);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 24 && std::abs(qGreen(a) - qGreen(b)) <= 24 && std::abs(qBlue(a) - qBlue(b)) <= 24;
}

class CoverSizesTest : public testing::TestWithParam<AudioFormat> {
protected:
    void SetUp() override { music = QDir(dir.path()).filePath(QStringLiteral("music")); }

    void makeFile(const QByteArray& picture) {
        kstest::FixtureSound sound = kstest::soundOf(GetParam());
        sound.picture = kstest::FixturePicture{picture};
        const QString name = GetParam() == AudioFormat::Mp3 ? QStringLiteral("Album/1.mp3") : QStringLiteral("Album/1.flac");
        file = AudioFixtures::makeAll(music, {{name, sound}}).first();
    }

    // The cover the real scan records for the file.
    ks::EmbeddedCover scanned() {
        const QString database = QDir(dir.path()).filePath(QStringLiteral("library.db"));
        qint64 library = 0;
        {
            auto db = ks::LocalDb::open(database);
            library = db.addLibrary(QStringLiteral("Music"), music);
        }
        auto db = ks::LocalDb::openWriter(database);
        ks::LocalScanner(db, {database, library, music, QDir(dir.path()).filePath(QStringLiteral("art")), nullptr, std::nullopt, {}},
                         [](const ks::ScanProgress&) {})
            .run();
        auto row = db.db().prepare(QStringLiteral("SELECT art_path FROM tracks"));
        EXPECT_TRUE(row.step());
        const auto cover = ks::EmbeddedCover::fromKey(row.text(0));
        EXPECT_TRUE(cover) << row.text(0).toStdString();
        return cover.value_or(ks::EmbeddedCover{});
    }

    QStringList kept() const { return QDir(sizes).entryList({QStringLiteral("*.cover")}, QDir::Files); }

    QTemporaryDir dir;
    QString music;
    QString file;
    QString sizes = QDir(dir.path()).filePath(QStringLiteral("sizes"));
};

TEST_P(CoverSizesTest, aSizeIsMadeOnItsFirstAskFromThePictureInTheFileAndKeptFromThen) {
    // Bytes after the PNG's end make it a picture of a large block, which the scan leaves where
    // it stands and names by its place.
    const QByteArray picture = twoColours(400, 200) + QByteArray(100 << 10, '\0');
    makeFile(picture);
    const ks::EmbeddedCover cover = scanned();
    EXPECT_TRUE(cover.place);
    EXPECT_TRUE(QDir(QDir(dir.path()).filePath(QStringLiteral("art"))).isEmpty()); // the scan copied nothing
    const app::CoverSizes covers(sizes);

    // At its own size, the picture itself, and nothing kept.
    const int before = app::CoverSizes::madeCount();
    QImage original;
    ASSERT_TRUE(original.loadFromData(picture));
    EXPECT_EQ(covers.image(cover, 0).convertToFormat(QImage::Format_RGB32), original.convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(kept().isEmpty());

    // Smaller: the same picture at that width, kept once.
    const QImage small = covers.image(cover, 64);
    EXPECT_EQ(small.size(), QSize(64, 32));
    EXPECT_TRUE(near(small.pixel(8, 16), qRgb(255, 0, 0)));
    EXPECT_TRUE(near(small.pixel(56, 16), qRgb(0, 0, 255)));
    EXPECT_EQ(kept().size(), 1);
    EXPECT_EQ(app::CoverSizes::madeCount(), before + 1);
    const QImage again = covers.image(cover, 64);
    EXPECT_EQ(app::CoverSizes::madeCount(), before + 1); // from the kept size
    EXPECT_EQ(again.size(), small.size());
    EXPECT_TRUE(near(again.pixel(8, 16), qRgb(255, 0, 0)));
    EXPECT_TRUE(near(again.pixel(56, 16), qRgb(0, 0, 255)));
    EXPECT_EQ(QFileInfo(covers.file(cover, 64)).fileName(), kept().first());
    EXPECT_EQ(covers.image(cover, 1000).size(), QSize(400, 200)); // never wider than the picture
}

TEST_P(CoverSizesTest, aChangedFileIsShownAsItIsNowAndAGoneFileNotAtAll) {
    makeFile(twoColours(200, 100));
    const ks::EmbeddedCover cover = scanned();
    const app::CoverSizes covers(sizes);
    const QString before = covers.file(cover, 64);
    ASSERT_TRUE(QFileInfo::exists(before));

    // The file gets another picture (and another time), and no scan has seen it yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    makeFile(twoColours(300, 100, qRgb(0, 255, 0)));
    ASSERT_FALSE(cover.fileUnchanged());
    const QImage now = covers.image(cover, 64);
    EXPECT_TRUE(near(now.pixel(60, 10), qRgb(0, 255, 0)));
    EXPECT_NE(covers.file(cover, 64), before);

    // The file goes: its kept sizes are not served.
    QFile::remove(file);
    EXPECT_THROW(covers.image(cover, 64), ks::Error);
    EXPECT_THROW(covers.file(cover, 64), ks::Error);
}

INSTANTIATE_TEST_SUITE_P(Formats, CoverSizesTest, testing::Values(AudioFormat::Flac, AudioFormat::Mp3),
                         [](const testing::TestParamInfo<AudioFormat>& info) {
                             return info.param == AudioFormat::Mp3 ? "mp3" : "flac";
                         });

TEST(CoverSizes, aFolderOverItsBoundLosesTheSizesMadeLongestAgo) {
    QTemporaryDir dir;
    const QString sizes = QDir(dir.path()).filePath(QStringLiteral("sizes"));
    QDir().mkpath(sizes);
    const auto write = [&](const QString& name, int ageSeconds) {
        const QString path = QDir(sizes).filePath(name);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(1000, 'x'));
        out.flush(); // or closing it would make it new again
        out.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
    };
    write(QStringLiteral("old-64.cover"), 300);
    write(QStringLiteral("older-64.cover"), 400);
    write(QStringLiteral("new-64.cover"), 10);
    write(QStringLiteral("newer-64.cover"), 5);
    write(QStringLiteral("notes.txt"), 500); // not a size: never counted or removed

    app::CoverSizes(sizes, 4000).trim(); // within the bound: nothing goes
    EXPECT_EQ(QDir(sizes).entryList(QDir::Files).size(), 5);
    app::CoverSizes(sizes, 3000).trim(); // down to three quarters of the bound, oldest first
    EXPECT_EQ(QDir(sizes).entryList(QDir::Files), (QStringList{"new-64.cover", "newer-64.cover", "notes.txt"}));
}

} // namespace
