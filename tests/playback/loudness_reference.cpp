/*
 * Produces comparison figures by two routes. One decodes a file to raw PCM with the ffmpeg tool
 * and feeds that to libebur128; the other runs ffmpeg's own filter on the audio file and reads the
 * result from its log. The raw format carries no header, so the decoder's arguments and the
 * reader's fixed rate and channel count have to change together.
 */
#include "tests/playback/loudness_reference.h"

#include "tests/support/audio_fixtures.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <ebur128.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kstest {

ReferenceLoudness referenceOf(const QString& pcmPath) {
    QFile file(pcmPath);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("could not open " + pcmPath.toStdString());
    // The library's destroy function takes the address of the pointer, so a small lambda adapts it
    // for the smart pointer.
    std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> state(
        ebur128_init(2, 44100, EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK),
        [](ebur128_state* s) { ebur128_destroy(&s); });
    std::vector<qint16> chunk(44100 * 2);
    for (;;) {
        const qint64 got = file.read(reinterpret_cast<char*>(chunk.data()), qint64(chunk.size() * sizeof(qint16)));
        // A stereo frame is 4 bytes, so this ends the loop at the end of the file, on a read error
        // (-1) and on an incomplete last frame.
        if (got < 4) break;
        ebur128_add_frames_short(state.get(), chunk.data(), size_t(got / 4));
    }
    ReferenceLoudness out;
    double lufs = 0.0;
    // Silence can yield minus infinity with a success code, so the finite check is what leaves the
    // loudness empty.
    if (ebur128_loudness_global(state.get(), &lufs) == EBUR128_SUCCESS && std::isfinite(lufs)) out.lufs = lufs;
    for (unsigned c = 0; c < 2; ++c) {
        double peak = 0.0;
        ebur128_sample_peak(state.get(), c, &peak);
        out.samplePeak = std::max(out.samplePeak, peak);
        ebur128_true_peak(state.get(), c, &peak);
        out.truePeak = std::max(out.truePeak, peak);
    }
    return out;
}

void decodeToPcm(const QString& audioPath, const QString& pcmPath) {
    runTool(QStringLiteral("ffmpeg"),
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"),
             audioPath, QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ar"), QStringLiteral("44100"),
             QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-y"), pcmPath});
}

double ffmpegIntegrated(const QString& audioPath) {
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-i"),
                                             audioPath, QStringLiteral("-af"), QStringLiteral("ebur128"),
                                             QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    if (!process.waitForFinished(60'000)) throw std::runtime_error("ffmpeg's ebur128 did not finish");
    const QString log = QString::fromUtf8(process.readAllStandardError());
    const QRegularExpression integrated(QStringLiteral(R"(I:\s+(-?[0-9.]+|-inf) LUFS)"));
    QRegularExpressionMatch last;
    // The filter logs running values before its final summary, so the last match is the one for
    // the whole file.
    for (auto it = integrated.globalMatch(log); it.hasNext();) last = it.next();
    if (!last.hasMatch()) throw std::runtime_error("ffmpeg's ebur128 gave no integrated loudness");
    // Here silence is minus infinity, whereas referenceOf leaves the value empty.
    if (last.captured(1) == QLatin1String("-inf")) return -std::numeric_limits<double>::infinity();
    return last.captured(1).toDouble();
}

} // namespace kstest
