#pragma once

#include "app/artwork/artwork_errors.h"
#include "ks_core/base/clock.h"
#include "ks_core/models/artwork_candidate.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace app {

using ArtworkCandidates = QList<ks::ArtworkCandidate>;

// One source's share of a search.
struct ArtworkPart {
    QString name; // as shown to the user: "Apple Music", "YouTube Music", "Spotify", "MusicBrainz"
    int tier = 0; // a lower tier is shown first
    std::function<QCoro::Task<ArtworkCandidates>()> run;
    std::optional<ArtworkCandidates> found;
    std::exception_ptr error;
    QStringList stack;
    bool finished = false;
    bool merged = false;
};

// One search for pictures: its parts run at once, and their pictures are shown tier by tier, a
// later tier once every part of the earlier ones has finished, or as they come once 8 seconds
// have passed. Tells every change by `changed` (the last one once it is done), and its end once
// by `finished`. Used on the UI thread only.
class ArtworkSearch : public QObject {
    Q_OBJECT

public:
    // How long a slow source of an earlier tier holds back the pictures of later ones.
    static constexpr qint64 holdMs = 8'000;

    // Starts every part's run at once, in order.
    ArtworkSearch(QList<ArtworkPart> parts, std::shared_ptr<ArtworkStop> stop, ks::Clock& clock,
                  QObject* parent = nullptr);
    ~ArtworkSearch() override;

    ArtworkCandidates found() const { return found_; }
    bool done() const { return done_; }
    bool stopped() const { return stop_->stopped(); }
    // The names of the parts not yet finished, in part order.
    QStringList searching() const;
    // The names of the parts that finished with an error, in part order.
    QStringList failed() const;
    // What to tell the user when every part failed; none while some part did not fail.
    std::optional<ArtworkSearchError> error() const;
    // Ends the search now, keeping what was shown; later answers are ignored.
    void stop();

    const QList<ArtworkPart>& parts() const { return parts_; }
    const std::shared_ptr<ArtworkStop>& stopSignal() const { return stop_; }

Q_SIGNALS:
    void changed();
    void finished();

private:
    static QCoro::Task<void> drive(QPointer<ArtworkSearch> self, int index,
                                   std::function<QCoro::Task<ArtworkCandidates>()> run);
    void finish(int index, std::optional<ArtworkCandidates> found, std::exception_ptr error);
    void merge();

    QList<ArtworkPart> parts_;
    std::shared_ptr<ArtworkStop> stop_;
    ArtworkCandidates found_;
    QList<int> finishedOrder_;
    int tier_ = 0;
    bool holding_ = true;
    bool done_ = false;
    std::unique_ptr<ks::ClockTimer> timer_;
};

} // namespace app
