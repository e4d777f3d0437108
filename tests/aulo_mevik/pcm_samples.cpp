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
        bytes = data < 0 ? QByteArray() : bytes.mid(data + 8);
    }
    std::vector<qint16> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    return samples;
}

int peakOf(const std::vector<qint16>& samples, size_t from, size_t to) {
    int peak = 0;
    for (size_t i = from; i < std::min(to, samples.size()); ++i) peak = std::max(peak, std::abs(int(samples[i])));
    return peak;
}

CutSine cutSine(const QString& folder, int frames, const std::vector<int>& cuts, const QStringList& kinds) {
    const QDir dir(folder);
    const QString whole = dir.filePath("whole.wav");
    kstest::runTool("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                               QStringLiteral("sine=frequency=997:sample_rate=44100:duration=%1").arg(frames / 44100.0 + 0.1),
                               "-ac", "2", "-af", QStringLiteral("atrim=end_sample=%1").arg(frames), "-c:a", "pcm_s16le",
                               "-y", whole});
    CutSine out;
    out.whole = samplesOf(whole);
    std::vector<int> edges{0};
    edges.insert(edges.end(), cuts.begin(), cuts.end());
    edges.push_back(frames);
    for (int i = 0; i + 1 < int(edges.size()); ++i) {
        const QString kind = kinds[i % kinds.size()];
        QStringList codec;
        QString extension = kind;
        if (kind == "wav") codec = {"-c:a", "pcm_s16le"};
        if (kind == "flac") codec = {"-c:a", "flac"};
        if (kind == "alac") codec = {"-c:a", "alac"}, extension = "m4a";
        if (kind == "mp3") codec = {"-c:a", "libmp3lame", "-b:a", "192k"};
        if (kind == "aac") codec = {"-c:a", "aac", "-b:a", "160k"}, extension = "m4a";
        if (kind == "opus") codec = {"-c:a", "libopus", "-b:a", "128k"};
        const QString path = dir.filePath(QStringLiteral("part%1.%2").arg(i).arg(extension));
        QStringList arguments{"-hide_banner", "-loglevel", "error", "-i", whole, "-af",
                              QStringLiteral("atrim=start_sample=%1:end_sample=%2,asetpts=N/SR/TB").arg(edges[i]).arg(edges[i + 1])};
        arguments += codec;
        arguments += {"-y", path};
        kstest::runTool("ffmpeg", arguments);
        out.files << path;
    }
    return out;
}

} // namespace aulotest
