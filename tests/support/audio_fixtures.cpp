/*
 * Makes audio files in two stages: ffmpeg synthesises an untagged sound, which is cached for the
 * process and copied to each requested path, then one run of a Python script writes the tags of
 * the whole batch from a JSON job list. The same script reads files back for comparison. The
 * signal helpers build lavfi source strings that replace the default sine. External programs run
 * through runTool(), which throws on failure, so a tool that fails surfaces as an exception rather
 * than as a bad fixture.
 */
#include "tests/support/audio_fixtures.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <stdexcept>

#ifndef KS_TEST_SUPPORT_DIR
#error "KS_TEST_SUPPORT_DIR must name tests/support"
#endif

namespace kstest {
namespace {

// Debian's interpreter: the first python3 on PATH may not see Debian's python3-mutagen.
const QString python = QStringLiteral("/usr/bin/python3");

QString tagScript() { return QStringLiteral(KS_TEST_SUPPORT_DIR "/fixtures/audio_tags.py"); }

// These names go to the tag script as the job's format and into the cache's file names, where they
// keep AAC and ALAC apart although both end in .m4a.
const char* formatName(AudioFormat format) {
    switch (format) {
    case AudioFormat::Flac: return "flac";
    case AudioFormat::Mp3: return "mp3";
    case AudioFormat::M4aAac: return "m4a-aac";
    case AudioFormat::M4aAlac: return "m4a-alac";
    case AudioFormat::OggVorbis: return "ogg-vorbis";
    case AudioFormat::Opus: return "opus";
    case AudioFormat::Wav: return "wav";
    case AudioFormat::Aiff: return "aiff";
    }
    return "flac";
}

QStringList codecArguments(const FixtureSound& sound) {
    // Depths above 16 all give the same arguments, and the lossy formats ignore the depth.
    const bool deep = sound.bitsPerSample > 16;
    switch (sound.format) {
    case AudioFormat::Flac:
        // ffmpeg's FLAC encoder has no 24-bit sample format; it takes s32 and stores 24 bits of
        // it.
        return {QStringLiteral("-c:a"), QStringLiteral("flac"), QStringLiteral("-sample_fmt"),
                deep ? QStringLiteral("s32") : QStringLiteral("s16")};
    case AudioFormat::Mp3:
        // Version 0 keeps ffmpeg from writing an ID3v2 tag, so the tag script starts from a file
        // without one.
        return {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("128k"),
                QStringLiteral("-id3v2_version"), QStringLiteral("0")};
    case AudioFormat::M4aAac:
        return {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("96k")};
    case AudioFormat::M4aAlac:
        return {QStringLiteral("-c:a"), QStringLiteral("alac"), QStringLiteral("-sample_fmt"),
                deep ? QStringLiteral("s32p") : QStringLiteral("s16p")};
    case AudioFormat::OggVorbis:
        return {QStringLiteral("-c:a"), QStringLiteral("libvorbis"), QStringLiteral("-q:a"), QStringLiteral("2")};
    case AudioFormat::Opus:
        return {QStringLiteral("-c:a"), QStringLiteral("libopus"), QStringLiteral("-b:a"), QStringLiteral("64k")};
    case AudioFormat::Wav:
        return {QStringLiteral("-c:a"), deep ? QStringLiteral("pcm_s24le") : QStringLiteral("pcm_s16le")};
    case AudioFormat::Aiff:
        // AIFF holds big-endian samples where WAV holds little-endian ones.
        return {QStringLiteral("-c:a"), deep ? QStringLiteral("pcm_s24be") : QStringLiteral("pcm_s16be")};
    }
    return {};
}

// Bare sound files of this process, keyed by what makes them differ.
class BareSounds {
public:
    // Returns the cached file for the sound, running ffmpeg on the first request. Tags, picture
    // and lyrics are not part of the key, so sounds that differ only in those share one file;
    // callers must copy it and not write to it.
    QString pathFor(const FixtureSound& sound) {
        // libopus does not take 44.1 kHz, so Opus is made at 48 kHz whatever sampleRate says.
        // Settling this before the key is built lets such requests share a file.
        const int rate = sound.format == AudioFormat::Opus ? 48000 : sound.sampleRate;
        // A lavfi source is too long and has characters unfit for a file name, so the start of its
        // hash stands in for it.
        const QString signal = sound.signal.isEmpty() ? QString() : QStringLiteral("-") +
            QString::fromLatin1(QCryptographicHash::hash(sound.signal.toUtf8(), QCryptographicHash::Md5).toHex().left(12));
        // The default FixtureSound gives "flac-1000ms-44100hz-2ch-16bit.flac"; a custom signal
        // adds its hash after the format name.
        const QString key = QStringLiteral("%1%7-%2ms-%3hz-%4ch-%5bit%6")
                                .arg(QString::fromLatin1(formatName(sound.format)))
                                .arg(sound.durationMs)
                                .arg(rate)
                                .arg(sound.channels)
                                .arg(sound.bitsPerSample)
                                .arg(extensionOf(sound.format))
                                .arg(signal);
        // Held during the ffmpeg run too, so a second thread that wants the same key waits for the
        // finished file instead of finding a half-written one.
        QMutexLocker locker(&lock_);
        const QString path = cache_.filePath(key);
        if (QFileInfo::exists(path)) return path;
        const QString seconds = QString::number(sound.durationMs / 1000.0, 'f', 3);
        const QString input = sound.signal.isEmpty()
                                  ? QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(rate).arg(seconds)
                                  : sound.signal;
        // The -t limit ends sources that have no length of their own, such as the silence.
        // Dropping metadata and asking for bit-exact output keeps ffmpeg's own stamps out of the
        // bare file.
        QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                              QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), input,
                              QStringLiteral("-t"), seconds, QStringLiteral("-ar"), QString::number(rate),
                              QStringLiteral("-ac"), QString::number(sound.channels),
                              QStringLiteral("-map_metadata"), QStringLiteral("-1"),
                              QStringLiteral("-fflags"), QStringLiteral("+bitexact"),
                              QStringLiteral("-flags:a"), QStringLiteral("+bitexact")};
        arguments += codecArguments(sound);
        arguments += {QStringLiteral("-y"), path};
        runTool(QStringLiteral("ffmpeg"), arguments);
        return path;
    }

private:
    QMutex lock_;
    // Must stay ahead of cache_, whose initialiser reads its path. The folder and the sounds in it
    // are deleted with this object.
    QTemporaryDir cacheDir_;
    QDir cache_{cacheDir_.path()};
};

BareSounds& bareSounds() {
    static BareSounds sounds;
    return sounds;
}

// Gives each key an array even for a single value, as in {"genre": ["Jazz", "Soul"]}. The object
// sorts its keys, so the order of the entries is lost, and a key given twice keeps only its last
// list.
nlohmann::json valuesJson(const std::vector<std::pair<QString, QStringList>>& entries) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, values] : entries) {
        auto& list = object[key.toStdString()] = nlohmann::json::array();
        for (const auto& value : values) list.push_back(value.toStdString());
    }
    return object;
}

} // namespace

QString extensionOf(AudioFormat format) {
    switch (format) {
    case AudioFormat::Flac: return QStringLiteral(".flac");
    case AudioFormat::Mp3: return QStringLiteral(".mp3");
    case AudioFormat::M4aAac:
    case AudioFormat::M4aAlac: return QStringLiteral(".m4a");
    case AudioFormat::OggVorbis: return QStringLiteral(".ogg");
    case AudioFormat::Opus: return QStringLiteral(".opus");
    case AudioFormat::Wav: return QStringLiteral(".wav");
    case AudioFormat::Aiff: return QStringLiteral(".aiff");
    }
    return {};
}

QByteArray runTool(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10'000))
        throw std::runtime_error("could not start " + program.toStdString() + ": " + process.errorString().toStdString());
    // With its input closed, a program that reads standard input sees the end of it instead of
    // waiting until the time-out.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        // The killed process is waited for, so that it has ended before the QProcess is destroyed.
        process.kill();
        process.waitForFinished(5'000);
        throw std::runtime_error(program.toStdString() + " did not finish in time");
    }
    // The exit code means something only after a normal exit, so a crash is tested for first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + " " + arguments.join(QLatin1Char(' ')).toStdString() +
                                 " failed: " + process.readAllStandardError().toStdString());
    return process.readAllStandardOutput();
}

QString sineSignal(double frequency, double dbfs, bool leftOnly) {
    // Decibels to a linear peak: 0 gives 1, -20 gives 0.1 and -6 about 0.5.
    const QString amplitude = QString::number(std::pow(10.0, dbfs / 20.0), 'g', 12);
    const QString wave = QStringLiteral("%1*sin(2*PI*%2*t)").arg(amplitude, QString::number(frequency, 'g', 12));
    // aevalsrc takes one expression for each channel, separated by "|"; a constant 0 silences the
    // right one.
    return QStringLiteral("aevalsrc=exprs=%1|%2:sample_rate=44100:channel_layout=stereo")
        .arg(wave, leftOnly ? QStringLiteral("0") : wave);
}

// The seed makes the noise repeat exactly from one run to the next, so measured levels stay
// comparable.
QString pinkNoiseSignal(double dbfs, int seed) {
    const QString amplitude = QString::number(std::pow(10.0, dbfs / 20.0), 'g', 12);
    // Two channels of one noise, so that both carry the same level.
    return QStringLiteral("anoisesrc=color=pink:amplitude=%1:sample_rate=44100:seed=%2,pan=stereo|c0=c0|c1=c0")
        .arg(amplitude)
        .arg(seed);
}

QString silenceSignal() { return QStringLiteral("anullsrc=sample_rate=44100:channel_layout=stereo"); }

QString clickTrackSignal(double bpm, double dbfs) {
    // The two sines of the click can add up to 1 + 0.5, so dividing by 1.5 keeps the peak within
    // dbfs. At -6 the factor is about 0.501 / 1.5 = 0.334.
    const QString amplitude = QString::number(std::pow(10.0, dbfs / 20.0) / 1.5, 'g', 12);
    // Seconds between beats: 120 bpm gives 0.5.
    const QString period = QString::number(60.0 / bpm, 'g', 12);
    // mod(t, period) restarts the decay at each beat; 0.1 s later exp(-4) leaves about 2 % of the
    // level. The comma is escaped because the filter graph parser would otherwise end the filter
    // there.
    const QString click = QStringLiteral("%1*exp(-40*mod(t\\,%2))*(sin(2*PI*60*t)+0.5*sin(2*PI*2500*t))").arg(amplitude, period);
    return QStringLiteral("aevalsrc=exprs=%1|%1:sample_rate=44100:channel_layout=stereo").arg(click);
}

FixtureSound soundOf(AudioFormat format, TagValues tags, TagValues raw) {
    FixtureSound sound;
    sound.format = format;
    sound.durationMs = 200;
    sound.tags = std::move(tags);
    sound.raw = std::move(raw);
    return sound;
}

// Copies and job entries are made file by file, then the script tags them all at once, so the
// returned paths, which are in the order of `files`, are complete only when this returns.
QStringList AudioFixtures::makeAll(const QString& folder, const std::vector<std::pair<QString, FixtureSound>>& files) {
    QStringList paths;
    nlohmann::json jobs = nlohmann::json::array();
    for (const auto& [relative, sound] : files) {
        const QString path = QDir(folder).absoluteFilePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // QFile::copy refuses to overwrite, so a file left from an earlier call has to go first.
        QFile::remove(path);
        if (!QFile::copy(bareSounds().pathFor(sound), path))
            throw std::runtime_error("could not copy a fixture to " + path.toStdString());
        // A copy takes over the mode of its source; setting it here makes sure that the tag script
        // can write to the file.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                        QFileDevice::ReadOther);
        paths.append(path);
        nlohmann::json job = {{"path", path.toStdString()},
                              {"format", formatName(sound.format)},
                              {"tags", valuesJson(sound.tags)},
                              {"raw", valuesJson(sound.raw)}};
        if (sound.lyrics) job["lyrics"] = sound.lyrics->toStdString();
        // Version 4 is the default and is left out of the job; only a different one is passed on.
        if (sound.id3v2Version != 4) job["id3v2Version"] = sound.id3v2Version;
        if (sound.picture) {
            job["picture"] = {{"data", sound.picture->data.toBase64().toStdString()},
                              {"mime", sound.picture->mime.toStdString()},
                              {"type", sound.picture->type},
                              {"description", sound.picture->description.toStdString()}};
        }
        jobs.push_back(std::move(job));
    }
    // An empty batch starts no interpreter.
    if (!jobs.empty()) {
        QTemporaryDir scratch;
        const QString jobFile = scratch.filePath(QStringLiteral("jobs.json"));
        QFile out(jobFile);
        if (!out.open(QIODevice::WriteOnly)) throw std::runtime_error("could not write the fixture jobs");
        out.write(QByteArray::fromStdString(jobs.dump()));
        // Closing flushes the jobs to disk before the script opens the file.
        out.close();
        runTool(python, {tagScript(), QStringLiteral("write"), jobFile});
    }
    return paths;
}

// Starts the tag script for this one file, so tests that need many files are quicker with
// makeAll().
QString AudioFixtures::make(const QString& folder, const QString& relativePath, const FixtureSound& sound) {
    return makeAll(folder, {{relativePath, sound}}).first();
}

QString makeChapteredM4a(const QString& path, int durationMs, const std::vector<FixtureChapter>& chapters) {
    // Only the path is looked at: a second call with other chapters or another length returns the
    // first file unchanged.
    if (QFileInfo::exists(path)) return path;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString metadata = path + QStringLiteral(".chapters.txt");
    {
        // The block closes the file, and so flushes it, before ffmpeg reads it.
        QFile file(metadata);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot write " + metadata.toStdString());
        QByteArray text = ";FFMETADATA1\n";
        for (size_t i = 0; i < chapters.size(); ++i) {
            // A chapter lasts until the next one starts and the last until the end of the file, so
            // the chapters must come in order of time. Starts of 0 and 500 in 1200 ms give 0-500
            // and 500-1200.
            const int end = i + 1 < chapters.size() ? chapters[i + 1].startMs : durationMs;
            text += "[CHAPTER]\nTIMEBASE=1/1000\nSTART=" + QByteArray::number(chapters[i].startMs) +
                    "\nEND=" + QByteArray::number(end) + "\ntitle=" + chapters[i].title.toUtf8() + "\n";
        }
        file.write(text);
    }
    // Input 0 is the sine and input 1 the metadata file, hence the 1 in both map options.
    runTool(QStringLiteral("ffmpeg"),
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
             QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("sine=frequency=440:sample_rate=8000:duration=%1").arg(durationMs / 1000.0, 0, 'f', 3),
             QStringLiteral("-i"), metadata, QStringLiteral("-map_metadata"), QStringLiteral("1"),
             QStringLiteral("-map_chapters"), QStringLiteral("1"), QStringLiteral("-ac"), QStringLiteral("1"),
             QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("16k"),
             QStringLiteral("-y"), path});
    QFile::remove(metadata);
    return path;
}

// The colour is read as 0xRRGGBB, so the default 0x3366cc has red 0x33, green 0x66 and blue 0xcc.
QByteArray AudioFixtures::pngPicture(int width, int height, unsigned rgb) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(rgb));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

nlohmann::json readTagsIndependently(const QString& path) {
    return nlohmann::json::parse(runTool(python, {tagScript(), QStringLiteral("read"), path}).toStdString());
}

std::vector<nlohmann::json> readTagsIndependently(const QStringList& paths) {
    // Nothing to read, so Python is not started.
    if (paths.isEmpty()) return {};
    const QStringList arguments = QStringList{tagScript(), QStringLiteral("read-all")} + paths;
    return nlohmann::json::parse(runTool(python, arguments).toStdString()).get<std::vector<nlohmann::json>>();
}

} // namespace kstest
