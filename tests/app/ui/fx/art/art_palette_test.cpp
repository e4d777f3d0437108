// The artwork palette: the quantiser's choices on pictures made here, and the process-wide cache
// of ArtPalette over real files and a real HTTP server.
#include "app/ui/fx/art/art_palette.h"
#include "tests/support/task_runner.h"
#include "tests/support/test_http_server.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

using namespace std::chrono_literals;

// RGBA bytes of blocks of flat colour: each block `count` pixels of `colour` at `alpha`.
struct Block {
    QRgb colour;
    int count;
    int alpha = 255;
};

QByteArray rgbaOf(const QList<Block>& blocks) {
    QByteArray bytes;
    for (const Block& block : blocks) {
        for (int i = 0; i < block.count; ++i) {
            bytes.append(char(qRed(block.colour)));
            bytes.append(char(qGreen(block.colour)));
            bytes.append(char(qBlue(block.colour)));
            bytes.append(char(block.alpha));
        }
    }
    return bytes;
}

QList<QRgb> opaque(std::initializer_list<QRgb> colours) {
    QList<QRgb> list;
    for (QRgb colour : colours) list << (colour | 0xFF000000u);
    return list;
}

struct QuantiseCase {
    const char* name;
    QList<Block> blocks;
    QList<QRgb> expected;
};

TEST(ArtPalette, quantiserPicksSeparateLeadingColoursDarkestFirst) {
    const QList<QuantiseCase> cases = {
        {"nothing at all", {}, {}},
        {"every pixel below alpha 128", {{0xFF3366, 500, 127}, {0x22AA44, 500, 0}}, {}},
        {"one flat colour", {{0x3366CC, 2304}}, opaque({0x3366CC})},
        // Means 39 apart in red (120 and 159, buckets 2 and 3): one colour, the larger bucket's.
        {"39 apart is one colour", {{0x783C3C, 1400}, {0x9F3C3C, 904}}, opaque({0x783C3C})},
        {"40 apart is two colours", {{0x783C3C, 1400}, {0xA03C3C, 904}}, opaque({0x783C3C, 0xA03C3C})},
        // Near black and near white are scored at a quarter, not dropped.
        {"black and white", {{0x000000, 1152}, {0xFFFFFF, 1152}}, opaque({0x000000, 0xFFFFFF})},
        {"grey art", {{0x202020, 800}, {0x808080, 800}, {0xD0D0D0, 704}}, opaque({0x202020, 0x808080, 0xD0D0D0})},
        // Translucent pixels are left out of their bucket's mean.
        {"half-transparent pixels skipped", {{0x3366CC, 100}, {0xFFFFFF, 1000, 100}}, opaque({0x3366CC})},
    };
    for (const QuantiseCase& c : cases) {
        EXPECT_EQ(app::quantisePalette(rgbaOf(c.blocks)), c.expected) << c.name;
    }
}

TEST(ArtPalette, moreThanFiveColoursGiveTheFiveStrongestInLumaOrder) {
    // Seven well-separated colours; the two smallest buckets lose.
    const QByteArray bytes = rgbaOf({{0xE02020, 400}, {0x20C020, 380}, {0x2040E0, 360}, {0xE0E020, 340},
                                     {0xC020C0, 320}, {0x20C0C0, 60}, {0xF08030, 50}});
    const QList<QRgb> palette = app::quantisePalette(bytes);
    ASSERT_EQ(palette.size(), 5);
    EXPECT_FALSE(palette.contains(0xFF20C0C0));
    EXPECT_FALSE(palette.contains(0xFFF08030));
    for (qsizetype i = 1; i < palette.size(); ++i) {
        const auto luma = [](QRgb c) { return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c); };
        EXPECT_LE(luma(palette[i - 1]), luma(palette[i])) << i;
    }
}

TEST(ArtPalette, saturatedMidBucketsOutscoreLargerGreyOnes) {
    // A grey bucket twice the size of a saturated one still loses first place, but both are kept;
    // with six more separated colours the grey falls out before the saturated one.
    const QByteArray bytes = rgbaOf({{0x808080, 600}, {0xD02060, 300}, {0x20A0D0, 290}, {0x40D040, 280},
                                     {0xD0A020, 270}, {0x8040D0, 260}});
    const QList<QRgb> palette = app::quantisePalette(bytes);
    EXPECT_EQ(palette.size(), 5);
    EXPECT_TRUE(palette.contains(0xFFD02060));
    EXPECT_FALSE(palette.contains(0xFF808080));
}

QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(ArtPalette, encodedPicturesAreAveragedTo48SquareFirst) {
    // A 480 x 96 picture, left half one colour, right half another: the 48 x 48 copy keeps both.
    QImage halves(480, 96, QImage::Format_RGB32);
    halves.fill(QColor(0x30, 0x60, 0xC0));
    QPainter(&halves).fillRect(240, 0, 240, 96, QColor(0xE0, 0x50, 0x30));
    EXPECT_EQ(app::paletteFromEncoded(png(halves)), opaque({0x3060C0, 0xE05030}));

    // A fine checkerboard of two colours averages to their mean: one colour.
    QImage checks(96, 96, QImage::Format_RGB32);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) checks.setPixel(x, y, (x + y) % 2 ? 0xFF2040A0 : 0xFF60A0E0);
    EXPECT_EQ(app::paletteFromEncoded(png(checks)), opaque({0x4070C0}));

    // A picture smaller than 48 is stretched up, its colours unchanged.
    QImage tiny(3, 2, QImage::Format_ARGB32);
    tiny.fill(QColor(0x55, 0xAA, 0x33));
    EXPECT_EQ(app::paletteFromEncoded(png(tiny)), opaque({0x55AA33}));

    QImage clear(64, 64, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    EXPECT_TRUE(app::paletteFromEncoded(png(clear)).isEmpty());
    EXPECT_TRUE(app::paletteFromEncoded("not a picture").isEmpty());
    EXPECT_TRUE(app::paletteFromEncoded({}).isEmpty());
}

QList<QColor> paletteOf(const QUrl& uri) {
    QFuture<QList<QColor>> future = app::ArtPalette::of(uri);
    if (!kstest::runUntil([&] { return future.isFinished(); }, 10s)) {
        ADD_FAILURE() << "no palette for " << uri.toString().toStdString();
        return {};
    }
    return future.result();
}

TEST(ArtPalette, eachArtworkIsComputedOnceAndKeptForTheProcess) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cover.png"));
    QImage cover(200, 200, QImage::Format_RGB32);
    cover.fill(QColor(0xC0, 0x30, 0x80));
    ASSERT_TRUE(cover.save(path));
    const QUrl uri = QUrl::fromLocalFile(path);

    // Two callers at once share one computation.
    QFuture<QList<QColor>> first = app::ArtPalette::of(uri);
    QFuture<QList<QColor>> second = app::ArtPalette::of(uri);
    ASSERT_TRUE(kstest::runUntil([&] { return first.isFinished() && second.isFinished(); }, 10s));
    EXPECT_EQ(first.result(), QList<QColor>{QColor(0xC0, 0x30, 0x80)});
    EXPECT_EQ(second.result(), first.result());

    // A changed picture behind the same address keeps its first palette.
    cover.fill(QColor(0x20, 0xC0, 0x40));
    ASSERT_TRUE(cover.save(path));
    EXPECT_EQ(paletteOf(uri), QList<QColor>{QColor(0xC0, 0x30, 0x80)});

    // A missing file is the empty palette, and stays empty once the file appears.
    const QString later = dir.filePath(QStringLiteral("later.png"));
    const QUrl laterUri = QUrl::fromLocalFile(later);
    EXPECT_TRUE(paletteOf(laterUri).isEmpty());
    ASSERT_TRUE(cover.save(later));
    EXPECT_TRUE(paletteOf(laterUri).isEmpty());

    // Undecodable bytes are the empty palette too.
    const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is no JPEG");
    file.close();
    EXPECT_TRUE(paletteOf(QUrl::fromLocalFile(broken)).isEmpty());
}

TEST(ArtPalette, networkArtworkIsDownloadedOnceThroughThePictureCache) {
    kstest::TestHttpServer server;
    QImage cover(120, 60, QImage::Format_RGB32);
    cover.fill(QColor(0x20, 0x50, 0xD0));
    QPainter(&cover).fillRect(60, 0, 60, 60, QColor(0xF0, 0xD0, 0x40));
    server.route("GET", QStringLiteral("/art/cover.png"), kstest::TestHttpServer::Reply::text(png(cover), "image/png"));
    server.route("GET", QStringLiteral("/art/missing.png"), kstest::TestHttpServer::Reply::withStatus(404));

    const QUrl uri = server.url(QStringLiteral("/art/cover.png"));
    EXPECT_EQ(paletteOf(uri), (QList<QColor>{QColor(0x20, 0x50, 0xD0), QColor(0xF0, 0xD0, 0x40)}));
    EXPECT_EQ(paletteOf(uri).size(), 2);
    EXPECT_EQ(server.requestsFor(QStringLiteral("/art/cover.png")).size(), 1);

    EXPECT_TRUE(paletteOf(server.url(QStringLiteral("/art/missing.png"))).isEmpty());
    EXPECT_TRUE(paletteOf(QUrl()).isEmpty());
}

} // namespace
