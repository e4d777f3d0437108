#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace app {

class ArtistsPass;
class ShellToast;
class ToastHost;

// The text of a pass toast: "Finding every artist on <name>" or "Reading tags from <name>’s
// files", with " · <done> of <total>" (and " songs" when finding artists) once a total is known.
QString passToastText(const QString& name, bool readsFiles, std::optional<std::pair<qint64, qint64>> progress);

// Announces the passes of the artists pass: one toast (6 s at most) for each source whose pass
// begins, following its progress and closing itself once that pass ends or changes kind. A pass
// that starts again, or switches kind, is announced again. UI thread only.
class PassToasts : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 durationMs = 6000;

    // `nameOf` gives the shown name of a source tag.
    PassToasts(ToastHost* host, std::function<QString(const QString& tag)> nameOf, QObject* parent = nullptr);

    // Follows this pass (or none); a different one is looked at at once.
    void usePass(ArtistsPass* pass);
    // Looks at the pass: queues a toast for every (tag, reads files) pair not seen at the last look.
    void heard();

private:
    void follow(ShellToast* toast, QString tag, bool readsFiles, QString name);

    QPointer<ToastHost> host_;
    std::function<QString(const QString&)> nameOf_;
    QPointer<ArtistsPass> pass_;
    QList<std::pair<QString, bool>> seen_;
};

} // namespace app
