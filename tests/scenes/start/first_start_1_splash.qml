import QtQuick
import Kestrand

// The splash of a first start over the program's launch while its app state loads: the lockup on
// the dark background, "Finding your music" and the rail with the interface step done and the
// source step waiting.
Splash {
    width: 1280
    height: 800
    launch: world.launch
    // The waiting step pulses for as long as the loading lasts.
    readonly property bool endless: true
    readonly property bool settled: model.drawn && model.stepsDone === 1
}
