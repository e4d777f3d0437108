#pragma once

#include <QObject>
#include <QString>

#include <exception>

namespace app {

// What a page that failed shows: an unreachable source's own sentence as the title and no hint;
// for any other failure "Something went wrong" with the failure's sentence below it.
struct FxErrorText {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString hint MEMBER hint CONSTANT)

public:
    QString title;
    QString hint; // empty: none

    static FxErrorText of(const std::exception_ptr& failure);
};

} // namespace app

Q_DECLARE_METATYPE(app::FxErrorText)
