#pragma once

#include "ks_core/base/clock.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace app {

// The side of the artists pass that is notified only when a tag enters or leaves it.
class ArtistsPassQuiet : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();
};

// The progress of the first index build of each server source and of the reading of its files,
// as the pass toasts and the artists count show it. Listeners of `changed` are told at once when
// a source enters, leaves or its kind of pass changes, otherwise at most once per 250 ms; the
// quiet side tells only when a source enters or leaves.
class ArtistsPass : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 gapMs = 250;

    struct Progress {
        qint64 done = 0;
        bool files = false; // reading the source's files rather than listing its tracks
        qint64 total = 0;
    };

    explicit ArtistsPass(const ks::Clock& clock = ks::Clock::system(), QObject* parent = nullptr);

    // A listing never replaces a file reading of the same tag.
    void update(const QString& tag, qint64 done, qint64 total, bool files = false);
    // Removes the tag's entry when it is of that kind.
    void finish(const QString& tag, bool files = false);

    bool readsFiles(const QString& tag) const;
    QStringList tags() const;
    // (done, total) of the tag, or none.
    std::optional<std::pair<qint64, qint64>> of(const QString& tag) const;
    ArtistsPassQuiet& quiet() { return quiet_; }

Q_SIGNALS:
    void changed();

private:
    qint64 timeSince() const { return clock_.monotonicMs() - startMs_; }
    std::vector<std::pair<QString, Progress>>::iterator entryOf(const QString& tag);
    void tell();

    const ks::Clock& clock_;
    const qint64 startMs_;
    std::vector<std::pair<QString, Progress>> entries_;
    std::optional<qint64> lastToldMs_;
    ArtistsPassQuiet quiet_;
};

} // namespace app
