#pragma once

#include "host/main_window_control.h"
#include "ks_core/base/method_channel.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace host {

// The receiving side of the hand-over and the host's end of the channel "kestrand/links": links
// and file batches from later launches go to the app, held back until the app says "ready"; the
// app marks the window as quitting or in the tray, and stops the show timer. A link longer than
// the limit is taken but not opened: the app is told ("linkTooLong") and says why.
class LinksReceiver {
public:
    // At most this many links and batches wait for "ready"; a launch beyond them is not taken,
    // and tries again for a while.
    static constexpr qsizetype pendingLinksLimit = 100;
    static constexpr qsizetype pendingBatchesLimit = 32;

    LinksReceiver(ks::ChannelMessenger* messenger, MainWindowControl& window);

    // A message of a later launch; whether it was taken.
    bool receive(quint32 tag, const QByteArray& payload);

private:
    bool receiveLink(const QByteArray& payload);
    bool refuseOverlongLink(qsizetype size);
    void bringWindowForward();
    bool deliverFileBatch(const QByteArray& text);
    void handleCall(const ks::MethodCall& call, ks::MethodResult result);

    MainWindowControl& window_;
    ks::MethodChannel channel_;
    QStringList pendingLinks_;
    QList<QStringList> pendingBatches_;
    bool overlongPending_ = false; // a link too long to open came before "ready"
    bool ready_ = false;
};

} // namespace host
