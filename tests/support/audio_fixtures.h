#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace kstest {

enum class AudioFormat { Flac, Mp3, M4aAac, M4aAlac, OggVorbis, Opus, Wav, Aiff };

QString extensionOf(AudioFormat format); // ".flac", ".mp3", ".m4a", ".ogg", ".opus", ".wav", ".aiff"

struct FixturePicture {
    QByteArray data;                   // the image file's bytes
    QString mime = QStringLiteral("image/png");
    int type = 3;                      // front cover
    QString description;
};

// What a fixture file holds. Tags use common names (title, artist, album, albumartist, genre, date,
// tracknumber, discnumber, composer, comment, lyrics, ...), each with one or more values, written in
// the format's own way; `raw` holds format-native keys ("TXXX:FOO", "----:com.apple.iTunes:X", "FOO").
struct FixtureSound {
    AudioFormat format = AudioFormat::Flac;
    int durationMs = 1000;
    int sampleRate = 44100;
    int channels = 2;
    int bitsPerSample = 16; // 16 or 24, for the lossless formats
    // An ffmpeg lavfi source in place of the 440 Hz sine (see the signal helpers below); it is
    // cut to durationMs and mixed to `channels`.
    QString signal;
    std::vector<std::pair<QString, QStringList>> tags;
    std::vector<std::pair<QString, QStringList>> raw;
    std::optional<FixturePicture> picture;
    std::optional<QString> lyrics; // unsynchronised lyrics
    // The ID3v2 version of an MP3 file's tag: 4, or 3 (its frames' values separated by NUL, as
    // most taggers write them).
    int id3v2Version = 4;
};

using TagValues = std::vector<std::pair<QString, QStringList>>;

// Signals of known level at 44.1 kHz for `signal`: a sine of `frequency` Hz whose peak is `dbfs`
// below full scale in the left channel and, unless `leftOnly`, the right; pink noise of that
// amplitude; and digital silence. All are stereo.
QString sineSignal(double frequency, double dbfs, bool leftOnly = false);
QString pinkNoiseSignal(double dbfs, int seed = 1);
QString silenceSignal();
// A click track: at every beat of `bpm` a short thump (60 Hz) with a tick (2.5 kHz) that dies away
// in about 100 ms, its peak near `dbfs`.
QString clickTrackSignal(double bpm, double dbfs = -6);

// A short sound (200 ms) of the format with these tags and format-native keys.
FixtureSound soundOf(AudioFormat format, TagValues tags = {}, TagValues raw = {});

// Makes real audio files with ffmpeg (the sound) and mutagen (the tags). Bare sound files are made
// once per process for each format, length and layout and copied from then on.
class AudioFixtures {
public:
    // Makes `relativePath` (folders created) inside `folder` and returns its absolute path.
    static QString make(const QString& folder, const QString& relativePath, const FixtureSound& sound);
    // The same for many files with one run of the tag writer.
    static QStringList makeAll(const QString& folder, const std::vector<std::pair<QString, FixtureSound>>& files);

    // A small valid PNG picture of the given size and colour.
    static QByteArray pngPicture(int width = 8, int height = 8, unsigned rgb = 0x3366cc);
};

// A chapter of a fixture file: where it starts and its title (empty for an untitled one).
struct FixtureChapter {
    int startMs = 0;
    QString title;
};

// An 8 kHz mono AAC file in M4A of `durationMs` at `path`, with the chapters written by ffmpeg
// (the MP4 muxer moves the first chapter to 0). Made once per path.
QString makeChapteredM4a(const QString& path, int durationMs, const std::vector<FixtureChapter>& chapters);

// What mutagen, independently of our code, reads from a file: {"kind", "lengthMs", "sample_rate",
// "channels", "bits_per_sample", "tags": {key: [values]}, "ordered": [[key, value]...], "pictures": [...]}.
// ID3 keys are mutagen's frame keys ("TIT2", "TXXX:FOO", "COMM::eng"); Vorbis keys are upper-cased.
nlohmann::json readTagsIndependently(const QString& path);
// The same for many files with one run of the reader, in the order of `paths`.
std::vector<nlohmann::json> readTagsIndependently(const QStringList& paths);

// Runs a program with a time-out; throws when it cannot start, fails or times out.
QByteArray runTool(const QString& program, const QStringList& arguments, int timeoutMs = 60'000);

} // namespace kstest
