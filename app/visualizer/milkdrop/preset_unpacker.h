#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace app {

// Unpacks the shipped preset collection (a tar archive compressed with XZ, read in memory) into
// the presets folder, on a thread of its own. Only regular files are written, and only where no
// file is yet; folder entries are passed over, links and device entries are skipped and logged,
// and an entry that cannot be written is logged and skipped. It talks back only by messages.
class PresetUnpacker : public QObject {
    Q_OBJECT

public:
    static constexpr int reportEvery = 50;
    static constexpr qint64 entryLimit = 64 * 1024 * 1024;

    PresetUnpacker(QByteArray archive, QString folder);

    // A worker on a thread of its own named "milkdrop presets", not started yet, so that its
    // messages can be connected first; the worker and its thread go when it has ended.
    static PresetUnpacker* prepare(QByteArray archive, QString folder);
    void begin();
    // The whole unpacking on the calling thread.
    void run();

Q_SIGNALS:
    // (files handled, files in the archive): at once, after every 50th and after the last.
    void progress(int handled, int total);
    // A line for the debug log.
    void logged(QString line);
    // The end: `error` is empty unless the archive could not be read; `complete` is false when
    // an entry could not be written.
    void ended(QString error, bool complete);

private:
    void runOnThread();

    QByteArray archive_;
    QString folder_;
};

} // namespace app
