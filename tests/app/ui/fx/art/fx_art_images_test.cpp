// The cover loader: real files in a temporary folder (pictures, and audio files that hold their
// cover), a real HTTP server on 127.0.0.1, a fake clock for the back-off of failed pictures, and
// the engine's own image loading over its provider.
#include "app/ui/fx/art/fx_art_images.h"
#include "ks_core/scanner/embedded_cover.h"
#include "ks_core/scanner/folder_lister.h"
#include "ks_core/tags/tag_reader.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_app_support.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"
#include "tests/support/test_http_server.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQuickImageResponse>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>

namespace {

using app::FxArtImages;
using kstest::TestHttpServer;

// A picture of one flat colour, so its byte count stays small at the sizes the tests ask for. The
// buffer writes straight into the local byte array, which is complete once save returns.
QByteArray jpegOf(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(0x4F, 0xD6, 0xC0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// What one load answered. A default Outcome, with done false, a null image and an empty error, is
// also what a load that never answers leaves behind.
struct Outcome {
    bool done = false;
    QImage image;
    QString error;
};

// Loads and waits (at most 10 s) for the answer.
Outcome loadNow(FxArtImages& images, const FxArtImages::Key& key) {
    // Shared with the callback, because the wait below can time out and return first. An answer
    // that comes later then still writes to live memory and not to a dead stack frame.
    auto outcome = std::make_shared<Outcome>();
    images.load(key, [outcome](const QImage& image, const QString& error) {
        outcome->done = true;
        outcome->image = image;
        outcome->error = error;
    });
    // EXPECT and not ASSERT: the function returns a value, and ASSERT may only stand in functions
    // returning void. After a timeout the caller therefore goes on with the empty Outcome.
    EXPECT_TRUE(kstest::runUntil([&] { return outcome->done; }));
    return *outcome;
}

TEST(FxArtImages, filesDecodeToTheirWidthAndOneLoadServesEveryAsker) {
    QTemporaryDir folder;
    // Spaces, a dash, accents and a symbol in the name check that the path survives the way into a
    // file URL and back.
    const QString path = folder.filePath(QStringLiteral("Cover art – Ünïcode ✓.png"));
    QImage picture(600, 300, QImage::Format_ARGB32);
    picture.fill(Qt::darkMagenta);
    ASSERT_TRUE(picture.save(path));

    FxArtImages images;
    const FxArtImages::Key key{QUrl::fromLocalFile(path), 128};
    int answers = 0;
    QImage first;
    // All three loads are asked for before the event loop runs, so the later two find the first
    // still under way. Each callback must be called, yet loadsStarted may count just one.
    for (int i = 0; i < 3; ++i)
        images.load(key, [&](const QImage& image, const QString&) {
            ++answers;
            first = image;
        });
    ASSERT_TRUE(kstest::runUntil([&] { return answers == 3; }));
    EXPECT_EQ(images.loadsStarted(), 1);
    // The height follows the picture's shape: 600 × 300 at a width of 128 gives 300 × 128 / 600 =
    // 64.
    EXPECT_EQ(first.size(), QSize(128, 64));
    EXPECT_TRUE(images.isCached(key));
    // Asked again later: from the cache. At full size it is another entry.
    EXPECT_EQ(loadNow(images, key).image.size(), QSize(128, 64));
    EXPECT_EQ(images.loadsStarted(), 1);
    // A width of 0 asks for the picture's own size. The width is part of the key, so the entry for
    // 128 cannot answer this one and a second load starts.
    EXPECT_EQ(loadNow(images, {key.address, 0}).image.size(), QSize(600, 300));
    EXPECT_EQ(images.loadsStarted(), 2);
    // A decode width above the picture's own keeps its size.
    EXPECT_EQ(loadNow(images, {key.address, 1024}).image.size(), QSize(600, 300));

    // A failure arrives through the same callback as a success: a null image and a text that says
    // why.
    const Outcome missing = loadNow(images, {QUrl::fromLocalFile(folder.filePath("gone.png")), 128});
    EXPECT_TRUE(missing.image.isNull());
    EXPECT_FALSE(missing.error.isEmpty());
}

TEST(FxArtImages, aCoverLeftInItsAudioFileDecodesToItsWidthThroughAKeptSize) {
    kstest::TempAppSupport support; // the kept sizes go to its cache folder
    QTemporaryDir music;
    kstest::FixtureSound sound = kstest::soundOf(kstest::AudioFormat::Mp3);
    // Twice as wide as high and of one known colour, so that both the size and the pixel checked
    // below can be traced to the picture inside the audio file.
    sound.picture = kstest::FixturePicture{kstest::AudioFixtures::pngPicture(600, 300, 0x2040c0)};
    const QString file = kstest::AudioFixtures::makeAll(music.path(), {{QStringLiteral("a.mp3"), sound}}).first();
    // The cover's address carries the file's modification time and size as read here, so the
    // status has to be taken after the file is written.
    const ks::FolderLister::Status status = *ks::FolderLister::system().status(file);
    const ks::EmbeddedCover cover{file, status.modifiedMs, status.size,
                                  ks::TagReader::readLeavingPicturesInPlace(file).pictures.front().place, 0};

    FxArtImages images;
    const Outcome shown = loadNow(images, {cover.url(), 128});
    EXPECT_EQ(shown.image.size(), QSize(128, 64));
    // 0xc0 is the blue byte of 0x2040c0, read at the middle of the 128 × 64 picture. It shows that
    // the pixels come from the embedded picture and not from a blank one of the right size.
    EXPECT_EQ(shown.image.pixelColor(64, 32).blue(), 0xc0);
    // One load leaves exactly one file in the cache folder, and later asks can start from it.
    EXPECT_EQ(QDir(QDir(support.cacheDir()).filePath(QStringLiteral("covers"))).entryList(QDir::Files).size(), 1);

    // Its bytes are those of a kept size: a palette or a copy needs no more.
    QByteArray fetched;
    bool done = false;
    images.fetchBytes(cover.url(), [&](const QByteArray& bytes) {
        fetched = bytes;
        done = true;
    });
    // ASSERT, because the callback holds references to the locals above, and the decoding below
    // makes sense only once the bytes have arrived.
    ASSERT_TRUE(kstest::runUntil([&] { return done; }));
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(fetched));
    // The width is that of the kept size and not the 600 of the embedded picture, so fetchBytes
    // does not hand out the original bytes.
    EXPECT_EQ(decoded.width(), FxArtImages::fetchedCoverWidth);

    // Gone, the file shows nothing, whatever was kept of it.
    QFile::remove(file);
    // 256 is a width this test has not loaded before, so no decoded entry exists for the key and
    // the loader has to go back to the file. The kept size on disk must not stand in for a file
    // that has been removed.
    const Outcome gone = loadNow(images, {cover.url(), 256});
    EXPECT_TRUE(gone.image.isNull());
    EXPECT_TRUE(gone.error.contains(QStringLiteral("the file is gone"))) << gone.error.toStdString();
}

TEST(FxArtImages, aFailedCoverIsNotCachedAndIsTriedAgainOnlyAfterItsBackOff) {
    TestHttpServer server;
    kstest::FakeClock clock;
    // Atomic, as the route's handler may run on another thread than the test, which reads and
    // changes both values while the server is up.
    std::atomic<int> asked = 0;
    std::atomic<bool> healthy = false;
    const QByteArray jpeg = jpegOf(300, 300);
    server.route("GET", "/covers/a.jpg", [&](const TestHttpServer::Request&) {
        ++asked;
        if (!healthy) return TestHttpServer::Reply::withStatus(500);
        return TestHttpServer::Reply::text(jpeg, "image/jpeg");
    });
    FxArtImages images({}, clock);
    // The query is there for the error text: the message must name the status without repeating
    // any part of the address that could hold a token.
    const FxArtImages::Key key{server.url("/covers/a.jpg?token=secret"), 128};

    Outcome failed = loadNow(images, key);
    EXPECT_TRUE(failed.image.isNull());
    EXPECT_EQ(failed.error, "The server answered the picture's request with status 500.");
    EXPECT_FALSE(failed.error.contains("secret"));
    EXPECT_FALSE(images.isCached(key));
    EXPECT_EQ(asked, 1);

    // Asked again within its back-off: fails at once, nothing is fetched.
    healthy = true;
    EXPECT_TRUE(loadNow(images, key).image.isNull());
    // One millisecond short of the end. The refused ask before it and the one after it must not
    // restart the wait, or the single millisecond added later would not be enough.
    clock.advance(FxArtImages::firstBackOffMs - 1);
    EXPECT_TRUE(loadNow(images, key).image.isNull());
    EXPECT_EQ(asked, 1);
    // After it: fetched again, and now it stays.
    clock.advance(1);
    // The clock now stands exactly at firstBackOffMs after the failure, which already counts as
    // over. The 300 × 300 picture decodes to 128 × 128.
    EXPECT_EQ(loadNow(images, key).image.size(), QSize(128, 128));
    EXPECT_EQ(asked, 2);
    // Answered from the cache, as the count staying at 2 shows.
    EXPECT_EQ(loadNow(images, key).image.size(), QSize(128, 128));
    EXPECT_EQ(asked, 2);
}

TEST(FxArtImages, theBackOffDoublesWhileACoverKeepsFailing) {
    TestHttpServer server;
    kstest::FakeClock clock;
    std::atomic<int> asked = 0;
    server.route("GET", "/covers/broken.jpg", [&](const TestHttpServer::Request&) {
        ++asked;
        // The reply itself succeeds and only its body is no picture, so this covers failures of
        // the decoding, where the test above covers those of the request.
        return TestHttpServer::Reply::text("this is no picture", "image/jpeg");
    });
    FxArtImages images({}, clock);
    const FxArtImages::Key key{server.url("/covers/broken.jpg"), 0};
    // Follows the wait the loader should be using. With a first back-off of F, the four rounds
    // wait F, 2F, 4F and 8F.
    qint64 backOff = FxArtImages::firstBackOffMs;
    for (int round = 1; round <= 4; ++round) {
        const Outcome outcome = loadNow(images, key);
        EXPECT_TRUE(outcome.error.startsWith("The picture could not be decoded")) << outcome.error.toStdString();
        EXPECT_EQ(asked, round);
        clock.advance(backOff - 1);
        // Asked one millisecond early, this must end at once without a request. It must also not
        // count as a new failure, or the next wait would be longer than the doubled one expected
        // here.
        loadNow(images, key);
        EXPECT_EQ(asked, round) << "fetched again within a back-off of " << backOff << " ms";
        clock.advance(1);
        backOff *= 2;
    }
}

TEST(FxArtImages, fiveHundredCoversOfAGridStayUnderTheCacheCap) {
    TestHttpServer server;
    const QByteArray jpeg = jpegOf(512, 512);
    server.routeUnder("GET", "/covers/", [&](const TestHttpServer::Request&) {
        return TestHttpServer::Reply::text(jpeg, "image/jpeg");
    });
    FxArtImages images;
    // 50,331,648 bytes are 48 MiB. The counts further down follow from this number.
    ASSERT_EQ(images.capBytes(), 50'331'648);
    // Cards of 190 logical pixels at a ratio of 1.25 decode at 256 px: 256 KiB each.
    const int width = *app::fxDecodeWidthFor(190, 1.25);
    ASSERT_EQ(width, 256);
    qint64 most = 0;
    int answered = 0;
    constexpr int covers = 500;
    // Twenty batches of 25, each waited for before the next begins. At most 25 loads are open at a
    // time, and the age of the cached pictures follows the batches.
    for (int batch = 0; batch < covers; batch += 25) {
        const int before = answered;
        for (int i = batch; i < batch + 25; ++i)
            images.load({server.url(QStringLiteral("/covers/%1.jpg").arg(i)), width},
                        [&](const QImage& image, const QString&) {
                            EXPECT_EQ(image.width(), 256);
                            ++answered;
                            // Measured in every answer and not just at the end, so a cache that
                            // goes over its cap for a while and then shrinks would be noticed.
                            most = std::max(most, images.cachedBytes());
                        });
        ASSERT_TRUE(kstest::runUntil([&] { return answered == before + 25; }, std::chrono::seconds(60)));
    }
    EXPECT_EQ(answered, covers);
    EXPECT_LE(most, images.capBytes());
    EXPECT_LE(images.cachedBytes(), images.capBytes());
    // Four bytes a pixel make 262,144 bytes a picture, so 50,331,648 / 262,144 = 192 pictures fit
    // and the other 308 have been dropped. The exact count holds only while the cache charges a
    // picture for its pixels and nothing more.
    const qint64 each = 256LL * 256 * 4;
    EXPECT_EQ(images.cachedCount(), int(images.capBytes() / each)); // the most recent ones
    // Answers within a batch may come in any order, but the last 25 all fit among the 192 kept, so
    // cover 499 is there whichever came last. Cover 0 is from the first batch and long pushed out.
    EXPECT_TRUE(images.isCached({server.url("/covers/499.jpg"), width}));
    EXPECT_FALSE(images.isCached({server.url("/covers/0.jpg"), width}));
    std::printf("500 covers at 256 px: at most %lld bytes cached of a %lld byte cap (%d pictures kept)\n",
                static_cast<long long>(most), static_cast<long long>(images.capBytes()), images.cachedCount());
}

// The loader's provider, counting the responses it handed out that still exist.
class CountedProvider final : public app::FxArtImageProvider {
public:
    // The counters are shared and not owned, because the engine deletes the provider while the
    // test goes on reading them. They are atomic since Qt may ask an asynchronous provider for
    // responses from several threads.
    CountedProvider(FxArtImages& images, std::shared_ptr<std::atomic<int>> made, std::shared_ptr<std::atomic<int>> alive)
        : FxArtImageProvider(images), made_(std::move(made)), alive_(std::move(alive)) {}
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& size) override {
        QQuickImageResponse* response = FxArtImageProvider::requestImageResponse(id, size);
        ++*made_;
        ++*alive_;
        // Connected without a receiver, so the lambda runs at once in whichever thread destroys
        // the response. It holds its own copy of the pointer and stays valid even if the provider
        // is deleted before the response.
        QObject::connect(response, &QObject::destroyed, [alive = alive_] { --*alive; });
        return response;
    }

private:
    std::shared_ptr<std::atomic<int>> made_;
    std::shared_ptr<std::atomic<int>> alive_;
};

TEST(FxArtImages, aPictureStillLoadingWhenItsImageOrTheEngineGoesEndsAndIsFreed) {
    TestHttpServer server;
    TestHttpServer::Reply slow = TestHttpServer::Reply::text(jpegOf(64, 64), "image/jpeg");
    // The wait for an answer ends long before 30 s, so a response that goes away during the test
    // was cancelled and did not simply finish.
    slow.delayMs = 30'000; // longer than the test
    server.route("GET", "/covers/first.jpg", slow);
    server.route("GET", "/covers/second.jpg", slow);
    FxArtImages images;
    auto made = std::make_shared<std::atomic<int>>(0);
    auto alive = std::make_shared<std::atomic<int>>(0);
    {
        const QString qml = QStringLiteral("import QtQuick\nItem {\n"
                                           "    Image { objectName: \"first\"; source: \"%1\" }\n"
                                           "    Image { objectName: \"second\"; source: \"%2\" }\n}\n")
                                .arg(app::fxArtSource(server.url("/covers/first.jpg"), 64),
                                     app::fxArtSource(server.url("/covers/second.jpg"), 64));
        kstest::QmlScene scene(qml, QSize(128, 128), [&](QQmlEngine& engine) {
            // The engine takes ownership of the provider and deletes it. The loader it refers to
            // is declared outside this block and outlives the engine.
            engine.addImageProvider(QStringLiteral("fxart"), new CountedProvider(images, made, alive));
        });
        // Both responses must exist before the first image is deleted; otherwise nothing would be
        // loading and the cancelling would go untested.
        ASSERT_TRUE(kstest::runUntil([&] { return *made == 2; }));
        // An image that goes while its picture loads: the engine cancels its response and frees it.
        delete scene.item(QStringLiteral("first"));
        EXPECT_TRUE(kstest::runUntil([&] { return *alive == 1; })) << *alive << " responses left";
    }
    // The engine that ends cancels the other response and frees it before it has gone.
    EXPECT_EQ(*alive, 0);
    EXPECT_EQ(*made, 2);
}

} // namespace
