#pragma once

#include <QPointer>
#include <QSet>
#include <QString>

namespace app {

class PreviewPlayer;

// The previews a suggestion peek started, so that closing the peek stops its own preview (and
// brings the paused music back) but leaves alone a preview another view started since.
class PeekPreviews {
public:
    // The peek started this preview address on the player.
    void started(PreviewPlayer& player, const QString& address);
    bool startedHere(const QString& address) const { return started_.contains(address); }

    // The peek closes: when the player holds one of its previews, it is stopped right after the
    // work under way, provided it still holds that same preview then.
    void release();

private:
    QPointer<PreviewPlayer> player_;
    QSet<QString> started_;
};

} // namespace app
