#pragma once

#include "app/backends/ksserver/ks_access.h"

#include <QMetaType>
#include <QVariant>
#include <QVariantMap>

// An access travels between the people screens' dialogs as an opaque value: QML holds it and
// hands it back, and only C++ reads it.
Q_DECLARE_METATYPE(app::KsAccess)

namespace app {

inline QVariant ksAccessValue(const KsAccess& access) { return QVariant::fromValue(access); }
// The access a value holds; listen only (no access beyond playing) for anything else.
KsAccess ksAccessOf(const QVariant& value);

// What the screens show of an access: "doesLine", "visibilityLine", "summary" and, for the
// pressable access card, "cardLabel".
QVariantMap ksAccessTexts(const KsAccess& access);

} // namespace app
