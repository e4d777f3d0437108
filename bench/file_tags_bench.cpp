// Reading the tags of 500 server files by range requests, 4 at a time through the file-tag runner,
// from the loopback test server on a thread of its own: the whole pass time, and per file the
// requests made and the share of the file's bytes fetched (median and max).
#include "app/core/file_tags/file_tag_runner.h"
#include "bench/bench_watch.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/test_http_server.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <map>

namespace {

using kstest::AudioFormat;
using kstest::TestHttpServer;

// The 500 paths share 20 different contents, each served 25 times.
constexpr int fileCount = 500;

QCoreApplication& application() {
    return ksbench::application("bench_file_tags");
}

// Mixed formats, each with no cover, a small one, a middling one and one of 2 MB. The sound is four
// minutes of noise, so that the files have the lengths and bitrates of real songs (a few MB, a FLAC
// file over 10 MB) rather than the few hundred KB of a short sine.
std::vector<QByteArray> makeFiles() {
    // The folder goes when this returns, so the files are read into memory first.
    QTemporaryDir dir;
    // `FileServer::path` repeats this order in its extensions, and the two must change together.
    // The covers vary fastest: index 6 is the second format (6 / 4 = 1) with the third cover (6 %
    // 4 = 2), an MP3 with 300,000 bytes of picture.
    const AudioFormat formats[] = {AudioFormat::Flac, AudioFormat::Mp3, AudioFormat::M4aAac, AudioFormat::OggVorbis,
                                   AudioFormat::Opus};
    const qint64 covers[] = {0, 20'000, 300'000, 2'000'000};
    std::vector<std::pair<QString, kstest::FixtureSound>> specs;
    for (const AudioFormat format : formats) {
        for (const qint64 cover : covers) {
            auto sound = kstest::soundOf(format, {{"title", {"Song"}},
                                                 {"artist", {"Ann; Bo"}},
                                                 {"album", {"Disc"}},
                                                 {"composer", {"Carl"}},
                                                 {"genre", {"Jazz"}}});
            sound.durationMs = 240'000;
            sound.signal = kstest::pinkNoiseSignal(-20);
            if (cover > 0) {
                QByteArray picture(cover, Qt::Uninitialized);
                // Seeding with the size gives the same picture on every run.
                QRandomGenerator generator{quint32(cover)};
                for (auto& byte : picture) byte = char(generator.generate());
                // Three bytes replace three, so the picture keeps its exact size.
                picture.replace(0, 3, "\xff\xd8\xff");
                sound.picture = kstest::FixturePicture{picture, QStringLiteral("image/jpeg")};
            }
            specs.push_back({QStringLiteral("f%1%2").arg(specs.size()).arg(kstest::extensionOf(format)), sound});
        }
    }
    std::vector<QByteArray> files;
    // The paths are taken to be in the order of `specs`; the lookup by index in `bytesOf` rests on
    // that.
    for (const QString& path : kstest::AudioFixtures::makeAll(dir.path(), specs)) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files.push_back(file.readAll());
    }
    return files;
}

// The files behind the loopback test server, on a thread of its own.
class FileServer {
public:
    // The lambda reads `files_` and sets `address_`, so both members have to be constructed before
    // `served_`.
    FileServer() : files_(makeFiles()), served_([this](TestHttpServer& server) { setUp(server); }) {}
    QUrl url(int file) const { return address_.resolved(QUrl(path(file) + QStringLiteral("?X-Plex-Token=t"))); }
    const QByteArray& bytesOf(int file) const { return files_[size_t(file) % files_.size()]; }
    QList<TestHttpServer::Request> requests() const { return served_.server().requests(); }
    void clearRequests() { served_.server().clearRequests(); }
    static QString path(int file) {
        static const char* extensions[] = {".flac", ".mp3", ".m4a", ".ogg", ".opus"};
        // The extension repeats every 20 files, in step with `bytesOf`. File 27 gets ".mp3" (27 /
        // 4 = 6, 6 % 5 = 1) and content 7 (27 % 20), which is the MP3 with the 2 MB cover.
        return QStringLiteral("/library/parts/%1/file%2").arg(file).arg(QString::fromLatin1(extensions[(file / 4) % 5]));
    }

private:
    void setUp(TestHttpServer& server) {
        address_ = server.url(QStringLiteral("/"));
        for (int i = 0; i < fileCount; ++i) {
            auto reply = TestHttpServer::Reply::text(bytesOf(i), "application/octet-stream");
            server.route("GET", path(i), reply);
        }
    }

    std::vector<QByteArray> files_;
    QUrl address_;
    ksbench::ServerThread<TestHttpServer> served_; // last: it serves the files above
};

FileServer& server() {
    // The application has to exist before the server is built. The server is made on the first
    // call and kept, so the sound files are generated once.
    application();
    static FileServer served;
    return served;
}

// Takes a copy, so the caller's order stays as it was, and needs at least one value. An even count
// gives the mean of the middle two: 1, 2, 3, 10 gives 2.5.
double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_FileTagPass(benchmark::State& state) {
    FileServer& files = server();
    QList<app::FileTagJob> jobs;
    for (int i = 0; i < fileCount; ++i) jobs.append({QString::number(i), files.url(i)});
    qsizetype failures = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The requests are dropped at each pass, so the figures worked out after the loop describe
        // the last pass alone.
        files.clearRequests();
        QEventLoop loop;
        std::shared_ptr<app::FileTagRunner> runner;
        {
            auto start = app::FileTagRunner::start();
            // The lambda object is gone at the end of this statement while its coroutine may still
            // be suspended. It therefore captures nothing and gets all it needs as parameters,
            // which live in the coroutine's frame.
            auto starting = [](QCoro::Task<std::shared_ptr<app::FileTagRunner>> task, std::shared_ptr<app::FileTagRunner>& into,
                               QEventLoop& loop) -> QCoro::Task<void> {
                into = co_await task;
                loop.quit();
            }(std::move(start), runner, loop);
            // If the task finished without suspending, `quit` has already run and would not stop a
            // loop entered afterwards, so the loop is entered only while there is no runner.
            if (!runner) loop.exec();
        }
        qsizetype answered = 0;
        failures = 0;
        // Connected before the jobs are added, so that no batch is missed. A file that failed
        // still counts as answered, or the pass would wait for it until the time limit.
        QObject::connect(runner.get(), &app::FileTagRunner::results, &loop, [&](const QList<app::FileTagResult>& batch) {
            answered += batch.size();
            for (const auto& result : batch) {
                if (!result.read.error) continue;
                ++failures;
                if (qEnvironmentVariableIsSet("KS_BENCH_VERBOSE"))
                    qInfo("file %s: %s", qPrintable(result.id), qPrintable(*result.read.error));
            }
            if (answered == fileCount) loop.quit();
        });
        QTimer::singleShot(std::chrono::seconds(120), &loop, &QEventLoop::quit);
        state.ResumeTiming();
        runner->add(jobs);
        loop.exec();
        state.PauseTiming();
        // The coroutine holds its own share of the runner, which keeps it alive until `close` has
        // finished.
        auto closing = [](std::shared_ptr<app::FileTagRunner> runner, QEventLoop& loop) -> QCoro::Task<void> {
            co_await runner->close();
            loop.quit();
        }(runner, loop);
        if (!runner->hasExited()) loop.exec();
        state.ResumeTiming();
    }

    std::map<QString, std::pair<int, qint64>> perFile; // requests, bytes sent
    for (const auto& request : files.requests()) {
        auto& [count, bytes] = perFile[request.path];
        ++count;
        // The path starts with a slash, so section 0 is empty and section 3 is the file's number:
        // 7 in "/library/parts/7/file.mp3".
        const int file = request.path.section(u'/', 3, 3).toInt();
        const qint64 size = files.bytesOf(file).size();
        // Skips the six characters of "bytes=", leaving for example "0-4095".
        const QByteArray asked = request.header("Range").mid(6);
        const qint64 from = asked.split('-').value(0).toLongLong();
        // Both ends of a range are inclusive, and one past the end of the file is cut to it. For a
        // file of 1000 bytes, "0-4095" counts 999 - 0 + 1 = 1000 bytes, and "2000-4095" would come
        // to -1000 and counts as 0.
        const qint64 to = std::min(size - 1, asked.split('-').value(1).toLongLong());
        bytes += std::max<qint64>(0, to - from + 1);
    }
    if (qEnvironmentVariableIsSet("KS_BENCH_VERBOSE")) {
        // The ranges asked for one file of each kind (format and cover), in order.
        std::map<int, QByteArrayList> asked;
        for (const auto& request : files.requests()) {
            const int file = request.path.section(u'/', 3, 3).toInt();
            // The first 20 files cover each pairing of format and cover once.
            if (file < 20) asked[file].append(request.header("Range").mid(6));
        }
        for (const auto& [file, ranges] : asked)
            qInfo("%s (%lld bytes): %s", qPrintable(FileServer::path(file)), qint64(files.bytesOf(file).size()),
                  ranges.join(' ').constData());
    }
    std::vector<double> requests, shares;
    for (const auto& [path, counts] : perFile) {
        const int file = path.section(u'/', 3, 3).toInt();
        requests.push_back(counts.first);
        // Bytes asked for twice count twice, so a share can pass 100.
        shares.push_back(100.0 * double(counts.second) / double(files.bytesOf(file).size()));
    }
    // Counts the files that were requested at least once, so a figure below 500 means that some
    // were never asked for.
    state.counters["files"] = double(perFile.size());
    state.counters["failures"] = double(failures);
    state.counters["requests_median"] = medianOf(requests);
    state.counters["requests_max"] = *std::max_element(requests.begin(), requests.end());
    state.counters["bytes_pct_median"] = medianOf(shares);
    state.counters["bytes_pct_max"] = *std::max_element(shares.begin(), shares.end());
}
// The pass is mostly waiting on other threads, which this thread's processor time would not show,
// so wall time is used.
BENCHMARK(BM_FileTagPass)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
