#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace aulotest {

// Interleaved 16-bit samples of a raw or WAV file (a WAV header is skipped).
std::vector<qint16> samplesOf(const QString& path);
// The largest absolute sample of the range.
int peakOf(const std::vector<qint16>& samples, size_t from, size_t to);

// A 997 Hz sine at 44.1 kHz, stereo, 16-bit, of `frames` frames, cut at `cuts` into files of the
// given kinds ("wav", "flac", "alac", "mp3", "aac", "opus"); returns the uncut samples and the paths.
// AAC comes as ffmpeg writes it ("aac": an edit list in milliseconds), with an edit list to the
// sample ("aac-exact"), and with an iTunSMPB tag beside the edit list ("aac-smpb") or in place of it
// ("aac-smpb-unedited").
struct CutSine {
    std::vector<qint16> whole;
    QStringList files;
};
CutSine cutSine(const QString& folder, int frames, const std::vector<int>& cuts, const QStringList& kinds);

} // namespace aulotest
