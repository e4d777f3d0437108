#pragma once

// How the channel's arguments are read: an integer is a value of either integer kind, and a value
// of the wrong kind counts as absent.

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <string>

namespace scopeview {

inline std::optional<std::int64_t> integerArgument(const QVariantMap& arguments, const QString& key) {
    const QVariant value = arguments.value(key);
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) return value.toLongLong();
    return std::nullopt;
}

inline std::int64_t integerOr(const QVariantMap& arguments, const QString& key, std::int64_t absent) {
    return integerArgument(arguments, key).value_or(absent);
}

inline bool booleanOr(const QVariantMap& arguments, const QString& key, bool absent) {
    const QVariant value = arguments.value(key);
    return value.typeId() == QMetaType::Bool ? value.toBool() : absent;
}

// What "create" asks for, before the view keeps sizes of 0 as 1 and clamps the rate.
struct CreateArguments {
    std::int64_t width = 640;
    std::int64_t height = 360;
    std::int32_t fps = 60;
    double transition = 3.0;
    std::string texturePath;
};

inline CreateArguments readCreateArguments(const QVariantMap& arguments) {
    CreateArguments read;
    const QVariant transition = arguments.value(QStringLiteral("transition"));
    if (transition.typeId() == QMetaType::Double)
        read.transition = transition.toDouble();
    else if (const auto integer = integerArgument(arguments, QStringLiteral("transition")))
        read.transition = double(*integer);
    // The low 32 bits, as a signed number.
    read.fps = std::int32_t(std::uint32_t(std::uint64_t(integerOr(arguments, QStringLiteral("fps"), 60))));
    const QVariant path = arguments.value(QStringLiteral("texturePath"));
    if (path.typeId() == QMetaType::QString) read.texturePath = path.toString().toStdString();
    read.height = integerOr(arguments, QStringLiteral("height"), 360);
    read.width = integerOr(arguments, QStringLiteral("width"), 640);
    return read;
}

} // namespace scopeview
