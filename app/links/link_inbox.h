#pragma once

#include "ks_core/base/method_channel.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>

namespace ks {
class ChannelMessenger;
}

namespace app {

// The app's end of the channel "kestrand/links": what later launches of the program hand to the
// running one arrives here once the app has said "ready" (the host holds it until then). File
// batches go to `onFiles`, reduced to the audio files that exist, as whole paths. App links are
// not opened by this version: each is noted in the debug log, without its text (a pairing link
// carries a secret). UI thread only.
class LinkInbox : public QObject {
    Q_OBJECT

public:
    explicit LinkInbox(ks::ChannelMessenger* messenger, QObject* parent = nullptr);

    // Set by the composition root; a batch that arrives while it is unset is dropped.
    std::function<void(QStringList paths)> onFiles;
    // Whether the program is quitting: links and batches that arrive then are dropped.
    std::function<bool()> quitting;

    // Installs the handler of the channel and says "ready"; never fails. The host answers with
    // the links it held and then sends the batches it held, in the order they came.
    QCoro::Task<void> listen();

private:
    void handle(const ks::MethodCall& call, ks::MethodResult result);
    void takeLink(const QVariant& link);
    void takeFiles(const QVariant& list);
    bool isQuitting() const { return quitting && quitting(); }

    ks::MethodChannel channel_;
};

} // namespace app
