// The chapter lists of an MP4 file (the Nero list and the chapter track), read from a file.
#include "ks_core/base/error.h"
#include "ks_core/tags/mp4_chapter_reader.h"

#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString path = QDir::temp().filePath(QStringLiteral("kestrand-fuzz-%1.m4a").arg(getpid()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    try {
        (void)ks::Mp4ChapterReader::read(path);
    } catch (const ks::Error&) {
    }
    return 0;
}
