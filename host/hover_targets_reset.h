#pragma once

#include <QObject>

namespace host {

// Keeps Qt Quick's list of the pointer handlers an event went to from growing while the pointer
// rests over a window. Each frame delivers a hover at the pointer's place to the items that moved
// under it, and every pointer handler it reaches (each HoverHandler, say) is added to that list of
// the mouse; Qt 6.4 empties the list only when a real pointer event arrives, so with the pointer
// still over a playing window it grew by a few entries a frame, for as long as the program ran,
// and was searched whole at every delivery. The list is emptied before each frame's hover instead,
// as a real pointer event empties it. Install once, on the UI thread.
class HoverTargetsReset : public QObject {
    Q_OBJECT

public:
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace host
