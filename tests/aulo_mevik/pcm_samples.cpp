/*
 * Builds audio files from one generated sine and reads their 16-bit samples back. cutSine has
 * ffmpeg render the uncut tone, loads it with samplesOf, then encodes every stretch between two
 * cuts from that same file, so the parts and the returned samples share one source. peakOf
 * measures loudness over a range of such samples. The tagged AAC kinds also need python3 with
 * mutagen.
 */
#include "tests/aulo_mevik/pcm_samples.h"

#include "tests/support/audio_fixtures.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstring>

namespace aulotest {

std::vector<qint16> samplesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("RIFF")) {
        const qsizetype data = bytes.indexOf("data");
        // Skips the four-byte chunk id and four-byte length, and takes the rest of the file. A
        // RIFF file without the marker gives no samples.
        bytes = data < 0 ? QByteArray() : bytes.mid(data + 8);
    }
    // Halving drops an odd last byte: 5 bytes give 2 samples.
    std::vector<qint16> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    return samples;
}

int peakOf(const std::vector<qint16>& samples, size_t from, size_t to) {
    int peak = 0;
    // Widening to int first lets -32768 give 32768, which qint16 cannot hold. Indices count single
    // interleaved samples, so stereo frame 100 starts at 200.
    for (size_t i = from; i < std::min(to, samples.size()); ++i) peak = std::max(peak, std::abs(int(samples[i])));
    return peak;
}

CutSine cutSine(const QString& folder, int frames, const std::vector<int>& cuts, const QStringList& kinds) {
    const QDir dir(folder);
    const QString whole = dir.filePath("whole.wav");
    // Renders 0.1 s too much, so that atrim can end on the exact frame.
    kstest::runTool("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                               QStringLiteral("sine=frequency=997:sample_rate=44100:duration=%1").arg(frames / 44100.0 + 0.1),
                               "-ac", "2", "-af", QStringLiteral("atrim=end_sample=%1").arg(frames), "-c:a", "pcm_s16le",
                               "-y", whole});
    CutSine out;
    out.whole = samplesOf(whole);
    // Cuts must ascend: {1000, 3000} with 5000 frames gives the edges 0, 1000, 3000, 5000 and
    // three parts.
    std::vector<int> edges{0};
    edges.insert(edges.end(), cuts.begin(), cuts.end());
    edges.push_back(frames);
    for (int i = 0; i + 1 < int(edges.size()); ++i) {
        // Kinds repeat in turn and must not be empty, as the modulo would divide by zero.
        const QString kind = kinds[i % kinds.size()];
        QStringList codec;
        QString extension = kind;
        if (kind == "wav") codec = {"-c:a", "pcm_s16le"};
        if (kind == "flac") codec = {"-c:a", "flac"};
        if (kind == "alac") codec = {"-c:a", "alac"}, extension = "m4a";
        if (kind == "mp3") codec = {"-c:a", "libmp3lame", "-b:a", "192k"};
        if (kind.startsWith("aac")) codec = {"-c:a", "aac", "-b:a", "160k"}, extension = "m4a";
        // The edit list in the audio's own time scale rather than in milliseconds, or none at all.
        if (kind == "aac-exact") codec += {"-movie_timescale", "44100"};
        if (kind == "aac-smpb-unedited") codec += {"-use_editlist", "0"};
        if (kind == "opus") codec = {"-c:a", "libopus", "-b:a", "128k"};
        const QString path = dir.filePath(QStringLiteral("part%1.%2").arg(i).arg(extension));
        QStringList arguments{"-hide_banner", "-loglevel", "error", "-i", whole, "-af",
                              QStringLiteral("atrim=start_sample=%1:end_sample=%2,asetpts=N/SR/TB").arg(edges[i]).arg(edges[i + 1])};
        arguments += codec;
        arguments += {"-y", path};
        kstest::runTool("ffmpeg", arguments);
        if (kind.startsWith("aac-smpb")) {
            // The tag an encoder that knows its priming (1024 samples here) and padding writes.
            const int samples = edges[i + 1] - edges[i];
            // For 3000 samples, 4024 % 1024 is 952, so padding is 72; the outer modulo turns a
            // full 1024 into 0.
            const int padding = (1024 - (samples + 1024) % 1024) % 1024;
            const QString smpb = QStringLiteral(" 00000000 %1 %2 %3").arg(1024, 8, 16, QLatin1Char('0'))
                                     .arg(padding, 8, 16, QLatin1Char('0')).arg(samples, 16, 16, QLatin1Char('0'))
                                     .toUpper() + QStringLiteral(" 00000000").repeated(8);
            kstest::runTool("/usr/bin/python3",
                            {"-c", "import sys\nfrom mutagen.mp4 import MP4, MP4FreeForm\nf = MP4(sys.argv[1])\n"
                                   "f['----:com.apple.iTunes:iTunSMPB'] = [MP4FreeForm(sys.argv[2].encode())]\nf.save()",
                             path, smpb});
        }
        out.files << path;
    }
    return out;
}

} // namespace aulotest
