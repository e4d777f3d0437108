#pragma once

#include "app/ui/fx/controls/fx_error_text.h"
#include "app/ui/genre_map/genre_map_data.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <memory>

namespace app {

// The genre map's data as QML passes it on: the genres page makes one for each library scope,
// loading until the data or the error is there.
class GenreMapHandle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The genres page makes the map's data.")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    // {title, hint} of the failure, as the error view shows it.
    Q_PROPERTY(QVariantMap error READ error NOTIFY changed)

public:
    explicit GenreMapHandle(QObject* parent = nullptr) : QObject(parent) {}

    bool loading() const { return !data_ && !failed_; }
    bool failed() const { return failed_; }
    QVariantMap error() const { return error_; }
    std::shared_ptr<GenreMapData> data() const { return data_; }

    void take(std::shared_ptr<GenreMapData> data) {
        data_ = std::move(data);
        failed_ = false;
        error_ = {{QStringLiteral("title"), QString()}, {QStringLiteral("hint"), QString()}};
        Q_EMIT changed();
    }
    void fail(const std::exception_ptr& failure) {
        const FxErrorText text = FxErrorText::of(failure);
        data_.reset();
        failed_ = true;
        error_ = {{QStringLiteral("title"), text.title}, {QStringLiteral("hint"), text.hint}};
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<GenreMapData> data_;
    bool failed_ = false;
    QVariantMap error_{{QStringLiteral("title"), QString()}, {QStringLiteral("hint"), QString()}};
};

} // namespace app
