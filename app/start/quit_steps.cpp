/*
 * Lists the quit steps in order as plain records, and runs none of them. Slow work is started
 * early and waited for later: the saves of steps 1 and 2 at step 8, the equalizer's close of step
 * 3 at step 14.
 */
#include "app/start/quit_steps.h"

namespace app {

const QList<StartStep>& quitSteps() {
    // Built on the first call and shared by later ones. Step n sits at index n - 1, so step 7 is
    // steps[6].
    static const QList<StartStep> steps{
        {1, QStringLiteral("queue persistence detached and its last save started"), {}},
        {2, QStringLiteral("bookshelf's last save started and the shelf detached"), {}},
        {3, QStringLiteral("equalizer closing started"), {}},
        {4, QStringLiteral("whether the run ended in the mini player remembered"), {}},
        {5, QStringLiteral("artwork finder closed"), {}},
        {6, QStringLiteral("playback faded out and stopped, at most 1.3 s"), {}},
        {7, QStringLiteral("second windows closed, at most 0.5 s"), QStringLiteral("the second windows")},
        {8, QStringLiteral("queue and bookshelf saves waited for"), {}},
        {9, QStringLiteral("resume places written"), {}},
        {10, QStringLiteral("playlist deletes committed, at most 2 s"), {}},
        {11, QStringLiteral("play log and play history written"), {}},
        {12, QStringLiteral("scrobblers' last queue writes waited for"), {}},
        {13, QStringLiteral("saved volume written"), {}},
        {14, QStringLiteral("equalizer close waited for"), {}},
    };
    return steps;
}

} // namespace app
