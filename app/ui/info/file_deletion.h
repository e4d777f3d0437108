#pragma once

#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>

namespace app {

class CombinedBackend;
class DeletesFiles;
class ToastHost;

// The deletion of the files behind tracks: each track's own source deletes it (the local folders
// to the trash, a server for every device); the outcome shows in a toast with an undo for
// `undoMs`, and a file that a source could not delete after all comes back later with a toast of
// its own. UI thread only.
class FileDeletion {
public:
    static constexpr qint64 undoMs = 8000;
    static constexpr int listedFiles = 8;

    struct Services {
        std::function<CombinedBackend*()> library; // none while no source is open
        std::function<ToastHost*()> toasts;        // none: no toasts, so no undo
        // Opens a dialog (a "qrc:" QML file) with those properties; answers what it closed with.
        std::function<QCoro::Task<QVariant>(QString file, QVariantMap properties)> show;
    };

    // What the confirmation shows.
    struct Confirmation {
        QString title;
        QStringList lines; // the first eight tracks: the title, " · " and the file's name
        QString more;      // "and <n> more", or empty
        QString where;     // "It goes to the Trash." / "They go …, or …."
        QString confirm;   // "Delete file" / "Delete <n> files"
        QVariantMap properties() const;
    };

    static QString dialogFile();

    // The source that owns the track and can delete its file, or none.
    static DeletesFiles* deleterOf(CombinedBackend& combined, const ks::Track& track);
    // Whether every track's file can be deleted (the menus offer the entry only then).
    static bool canDeleteAll(CombinedBackend& combined, const QList<ks::Track>& tracks);
    // `places` are the deleters' `deletedFilesGo` in the order the tracks meet them.
    static Confirmation confirmation(const QList<ks::Track>& tracks, const QStringList& places);

    // Asks, deletes group by group, and shows the outcome; completes when the deletion (not the
    // undo window) is over. `onEdited` runs whenever files disappeared or came back.
    static QCoro::Task<void> run(Services services, QList<ks::Track> tracks, std::function<void()> onEdited);
};

} // namespace app
