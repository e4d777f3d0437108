#pragma once

#include "ks_core/cast/cast_target.h"

#include <QList>
#include <QString>

#include <memory>

namespace app {

// The speakers of the last completed search, as the preference "cast.speakers" keeps them: one
// JSON array of three arrays, the Sonos groups, the Google Cast devices and the UPnP renderers.
struct RememberedSpeakers {
    using Targets = QList<std::shared_ptr<const ks::CastTarget>>;

    static constexpr const char* preferenceKey = "cast.speakers";

    Targets sonos;
    Targets cast;
    Targets upnp;

    QString toJsonText() const;
    // Each object is read by its "type"; objects of another type are skipped, arrays after the
    // third ignored. Fails (ks::JsonFormatError) on text that is not such a document or on an
    // object its reader refuses.
    static RememberedSpeakers fromJsonText(const QString& text);
    // The same, list by list into `into`: the lists read before a failure stay there.
    static void readInto(const QString& text, RememberedSpeakers& into);
};

} // namespace app
