// How the joins of a gapless list sound: a 997 Hz sine is cut at arbitrary frames into three files,
// played as one list through libmpv into a raw PCM file, and each join is measured: the samples
// added (or lost, negative) there, and the largest step of the waveform around it against the
// sine's own largest step. Lossless files must give 0 and a step ratio of 1.
#include "aulo_mevik/aulo_mevik.h"
#include "aulo_mevik/mevik_player.h"
#include "ks_core/base/log.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace {

constexpr int rate = 44100;
constexpr double frequency = 997;
constexpr int frames = 3 * rate;
const std::vector<int> cuts{41'017, 88'211};

void run(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error"} + arguments);
    if (!process.waitForFinished(60'000) || process.exitCode() != 0)
        throw std::runtime_error("ffmpeg failed: " + process.readAllStandardError().toStdString());
}

// The first channel of an interleaved 16-bit stereo file (a WAV header is skipped).
std::vector<double> leftOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("RIFF")) bytes = bytes.mid(bytes.indexOf("data") + 8);
    std::vector<qint16> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    std::vector<double> left;
    for (size_t i = 0; i + 1 < samples.size(); i += 2) left.push_back(samples[i]);
    return left;
}

// The shift (in frames) that best lines the output up with the original over a window.
int shiftAt(const std::vector<double>& out, const std::vector<double>& original, int from, int to) {
    int best = 0;
    double bestError = INFINITY;
    for (int shift = -120; shift <= 120; ++shift) {
        double error = 0;
        for (int n = from; n < to; ++n) {
            const int k = n - shift;
            if (n < 0 || n >= int(out.size()) || k < 0 || k >= int(original.size())) {
                error = INFINITY;
                break;
            }
            error += (out[n] - original[k]) * (out[n] - original[k]);
        }
        if (error < bestError) bestError = error, best = shift;
    }
    return best;
}

void joins(benchmark::State& state, QStringList kinds) {
    ks::setLogSink([](const QString&) {});
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString whole = folder.filePath("whole.wav");
    run({"-f", "lavfi", "-i", QStringLiteral("sine=frequency=997:sample_rate=44100:duration=3.1"), "-ac", "2", "-af",
         QStringLiteral("atrim=end_sample=%1").arg(frames), "-c:a", "pcm_s16le", "-y", whole});
    std::vector<int> edges{0};
    edges.insert(edges.end(), cuts.begin(), cuts.end());
    edges.push_back(frames);
    QList<ks::AudioSource> sources;
    for (int i = 0; i < 3; ++i) {
        const QString kind = kinds[i];
        QStringList codec;
        QString extension = kind;
        if (kind == "flac") codec = {"-c:a", "flac"};
        if (kind == "mp3") codec = {"-c:a", "libmp3lame", "-b:a", "192k"};
        if (kind == "aac") codec = {"-c:a", "aac", "-b:a", "160k"}, extension = "m4a";
        if (kind == "opus") codec = {"-c:a", "libopus", "-b:a", "128k"};
        const QString path = folder.filePath(QStringLiteral("part%1.%2").arg(i).arg(extension));
        run(QStringList{"-i", whole, "-af",
                        QStringLiteral("atrim=start_sample=%1:end_sample=%2,asetpts=N/SR/TB").arg(edges[i]).arg(edges[i + 1])} +
            codec + QStringList{"-y", path});
        sources << ks::AudioSource::fromUri(path);
    }
    const QString output = folder.filePath("out.pcm");
    auto& settings = aulo::AuloMevik::settings();
    settings.mpvProperties = aulo::AuloMevik::startupProperties();
    settings.mpvProperties.insert(settings.mpvProperties.end(), {{"ao", "pcm"}, {"ao-pcm-file", output},
                                                                  {"ao-pcm-waveheader", "no"}, {"audio-format", "s16"}});
    settings.prefetchPlaylist = true;
    auto* bridge = aulo::AuloMevik::registerWith();

    for (auto _ : state) {
        QFile::remove(output);
        QEventLoop loop;
        auto* player = [&] {
            auto task = bridge->create(QStringLiteral("bench"));
            aulo::MevikPlayer* made = nullptr;
            [](auto task, aulo::MevikPlayer*& into) -> QCoro::Task<void> { into = co_await task; }(std::move(task), made);
            return made;
        }();
        bool completed = false;
        QObject::connect(player, &ks::MediaPlayer::playbackEvent, &loop, [&](const ks::PlaybackEvent& event) {
            if (event.state == ks::ProcessingState::Completed) completed = true, loop.quit();
        });
        player->play();
        player->load(sources, {}, {});
        QTimer::singleShot(30'000, &loop, &QEventLoop::quit);
        if (!completed) loop.exec();
        bridge->disposePlayer(QStringLiteral("bench"));
        if (!completed) state.SkipWithError("the list did not complete");
    }

    const std::vector<double> original = leftOf(whole);
    const std::vector<double> out = leftOf(output);
    const double amplitude = *std::max_element(original.begin(), original.end());
    const double normalStep = amplitude * 2 * std::numbers::pi * frequency / rate;
    int before = shiftAt(out, original, 2'000, 6'000);
    state.counters["start_shift"] = before;
    for (size_t j = 0; j < cuts.size(); ++j) {
        const int cut = cuts[j];
        const int after = shiftAt(out, original, cut + before + 400, cut + before + 4'400);
        double step = 0;
        for (int n = cut + before - 60; n < cut + before + 60 && n < int(out.size()); ++n)
            step = std::max(step, std::abs(out[n] - out[n - 1]));
        const std::string name = "join" + std::to_string(j + 1);
        state.counters[name + "_samples"] = after - before;
        state.counters[name + "_ms"] = (after - before) * 1000.0 / rate;
        state.counters[name + "_step_ratio"] = step / normalStep;
        before = after;
    }
    state.counters["length_difference"] = double(out.size()) - double(original.size());
}

} // namespace

BENCHMARK_CAPTURE(joins, flac, QStringList{"flac", "flac", "flac"})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(joins, mp3, QStringList{"mp3", "mp3", "mp3"})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(joins, aac, QStringList{"aac", "aac", "aac"})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(joins, opus, QStringList{"opus", "opus", "opus"})->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
