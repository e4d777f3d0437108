#pragma once
// Registers the app's QML module, which is linked statically, with the test program's QML engines.
// Once per source file, so that files compiled together register it once.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KestrandPlugin)
