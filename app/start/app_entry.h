#pragma once

#include "app/windows/host_embedding.h"

#include <QUrl>

namespace app {

// The address of the main window's QML file in the Kestrand module.
QUrl mainWindowUrl();

// Fills the host's view with the app's content; throws ks::Error when it cannot be created.
void startUi(const HostEmbedding& host);

} // namespace app
