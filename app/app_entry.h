#pragma once

#include <QUrl>

class QQmlApplicationEngine;

namespace app {

// The address of the main window's QML file in the Kestrand module.
QUrl mainWindowUrl();

// Loads the main window into the engine; throws ks::Error when it cannot be created.
void startUi(QQmlApplicationEngine& engine);

} // namespace app
