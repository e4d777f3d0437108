// How the joins of a gapless list sound: a continuous 997 Hz sine is cut at arbitrary frames into
// three files, played as one list through libmpv into a raw PCM file, and each join is measured:
// the samples added there (lost when negative), found as the change of the shift that lines the
// output up with the uncut sine, and the largest step of the waveform around the join against the
// sine's own largest step (1 is a seamless join). FLAC must give 0 samples and a ratio of 1.
#include "aulo_mevik/aulo_mevik.h"
#include "aulo_mevik/mevik_player.h"
#include "bench/bench_tasks.h"
#include "ks_core/base/log.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double frequency = 997;

void ffmpeg(const QStringList& arguments) {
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

// The shift (output frame minus original frame) that best lines the output up with the original
// over the output frames [from, to), searched within `range` frames either way. A whole number
// of the sine's periods comes close to a whole number of frames every 13 or 14 periods (about
// 600 frames), where a fit cannot tell the shifts apart: the range stays well below that, and
// `fitDb` gives the remaining error against the sine's level, which shows a shift outside it.
int shiftAt(const std::vector<double>& out, const std::vector<double>& original, int from, int to, int range,
            double amplitude, double* fitDb) {
    int best = 0;
    double bestError = std::numeric_limits<double>::infinity();
    for (int shift = -range; shift <= range; ++shift) {
        if (from < 0 || to > int(out.size()) || from - shift < 0 || to - shift > int(original.size())) continue;
        double error = 0;
        for (int n = from; n < to && error < bestError; ++n) {
            const double d = out[n] - original[n - shift];
            error += d * d;
        }
        if (error < bestError) bestError = error, best = shift;
    }
    *fitDb = 10 * std::log10(bestError / (to - from) / (amplitude * amplitude / 2) + 1e-12);
    return best;
}

struct Format {
    QString extension;
    QStringList codec;
    int rate;
};

Format formatOf(const QString& kind) {
    if (kind == "mp3") return {"mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}, 44100};
    if (kind == "aac") return {"m4a", {"-c:a", "aac", "-b:a", "160k"}, 44100};
    // Opus is coded at 48 kHz: the sine is made at that rate, so that nothing is resampled.
    if (kind == "opus") return {"opus", {"-c:a", "libopus", "-b:a", "128k"}, 48000};
    return {"flac", {"-c:a", "flac"}, 44100};
}

void joins(benchmark::State& state, const QString& kind) {
    ks::setLogSink([](const QString&) {});
    const Format format = formatOf(kind);
    const int rate = format.rate;
    const int frames = 3 * rate;
    // Arbitrary frames, away from any codec's frame size.
    const std::vector<int> cuts{rate * 93 / 100 + 17, rate * 2 + rate / 7 + 3};

    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString whole = folder.filePath("whole.wav");
    ffmpeg({"-f", "lavfi", "-i", QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=3.1").arg(frequency).arg(rate),
            "-ac", "2", "-af", QStringLiteral("atrim=end_sample=%1").arg(frames), "-c:a", "pcm_s16le", "-y", whole});
    std::vector<int> edges{0};
    edges.insert(edges.end(), cuts.begin(), cuts.end());
    edges.push_back(frames);
    QList<ks::AudioSource> sources;
    for (int i = 0; i < 3; ++i) {
        const QString path = folder.filePath(QStringLiteral("part%1.%2").arg(i).arg(format.extension));
        ffmpeg(QStringList{"-i", whole, "-af",
                           QStringLiteral("atrim=start_sample=%1:end_sample=%2,asetpts=N/SR/TB").arg(edges[i]).arg(edges[i + 1])} +
               format.codec + QStringList{"-y", path});
        sources << ks::AudioSource::fromUri(path);
    }
    const QString output = folder.filePath("out.pcm");
    auto& settings = aulo::AuloMevik::settings();
    settings = aulo::AuloMevik::Settings{};
    settings.mpvProperties = aulo::AuloMevik::startupProperties();
    settings.mpvProperties.insert(settings.mpvProperties.end(), {{"ao", "pcm"}, {"ao-pcm-file", output},
                                                                  {"ao-pcm-waveheader", "no"}, {"audio-format", "s16"}});
    settings.prefetchPlaylist = true;
    auto* bridge = aulo::AuloMevik::registerWith();

    for (auto _ : state) {
        QFile::remove(output);
        aulo::MevikPlayer* player = ksbench::runTask(bridge->create(QStringLiteral("bench")));
        bool completed = false;
        QObject::connect(player, &ks::MediaPlayer::playbackEvent, player, [&](const ks::PlaybackEvent& event) {
            if (event.state == ks::ProcessingState::Completed) completed = true;
        });
        ksbench::runTask(player->play());
        ksbench::runTask(player->load(sources, {}, {}));
        ksbench::runUntil([&] { return completed; });
        ksbench::runTask(bridge->disposePlayer(QStringLiteral("bench")));
        if (!completed) state.SkipWithError("the list did not complete");
    }

    const std::vector<double> original = leftOf(whole);
    const std::vector<double> out = leftOf(output);
    if (out.size() < original.size() / 2) {
        state.SkipWithError("the output is too short");
        return;
    }
    const double amplitude = *std::max_element(original.begin(), original.end());
    const double normalStep = amplitude * 2 * std::numbers::pi * frequency / rate;
    const int range = 200;
    const int window = rate / 10;
    double fit = 0;
    int before = shiftAt(out, original, rate / 20, rate / 20 + window, range, amplitude, &fit);
    state.counters["start_shift"] = before;
    state.counters["start_fit_dB"] = fit;
    double worstMs = 0;
    for (size_t j = 0; j < cuts.size(); ++j) {
        const int at = cuts[j] + before; // the join in the output
        const int after = shiftAt(out, original, at + rate / 100, at + rate / 100 + window, range + std::abs(before),
                                  amplitude, &fit);
        double step = 0;
        for (int n = std::max(1, at - rate / 500); n < at + rate / 500 + std::abs(after - before) && n < int(out.size()); ++n)
            step = std::max(step, std::abs(out[n] - out[n - 1]));
        const std::string name = "join" + std::to_string(j + 1);
        const int added = after - before;
        state.counters[name + "_samples"] = added;
        state.counters[name + "_ms"] = added * 1000.0 / rate;
        state.counters[name + "_step_ratio"] = step / normalStep;
        state.counters[name + "_fit_dB"] = fit;
        worstMs = std::max(worstMs, std::abs(added * 1000.0 / rate));
        before = after;
    }
    state.counters["worst_join_ms"] = worstMs;
    state.counters["length_difference"] = double(out.size()) - double(original.size());
}

} // namespace

BENCHMARK_CAPTURE(joins, flac, QStringLiteral("flac"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(joins, mp3, QStringLiteral("mp3"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(joins, aac_m4a, QStringLiteral("aac"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(joins, opus, QStringLiteral("opus"))->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
