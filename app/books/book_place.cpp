/*
 * Holds the values for a listening place and a bookmark, with their stored JSON and time text. The
 * JSON readers never reject a value: whatever is absent or mistyped leaves a default, so callers
 * that need strictness must check first. Both types write times through bookTimeText and read them
 * through bookTimeFrom, which have to stay a matching pair, because a bookmark is recognised by
 * its time to the microsecond.
 */
#include "app/books/book_place.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace app {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Lenient readers: an absent, null or mistyped value gives the default.
qint64 integerAt(const json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || !found->is_number()) return 0;
    // A fractional number is cut toward zero: 12.9 reads as 12.
    if (found->is_number_float()) return static_cast<qint64>(found->get<double>());
    return found->get<qint64>();
}

ks::Duration millisecondsAt(const json& map, const char* key) {
    return std::chrono::duration_cast<ks::Duration>(std::chrono::milliseconds(integerAt(map, key)));
}

std::optional<QString> textAt(const json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || !found->is_string()) return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

qint64 wholeMs(ks::Duration duration) { return ks::wholeMilliseconds(duration); }

} // namespace

BookPlace BookPlace::copyWith(std::optional<ks::TimePoint> newAt, std::optional<int> newFile,
                              std::optional<ks::Duration> newOffset) const {
    BookPlace copy = *this;
    // The time is replaced even by none, unlike the part and offset: copyWith(std::nullopt) clears
    // it and keeps everything else.
    copy.at = newAt;
    if (newFile) copy.file = *newFile;
    if (newOffset) copy.offset = *newOffset;
    return copy;
}

ordered_json BookPlace::toJson() const {
    ordered_json out = ordered_json::object();
    out["file"] = file;
    out["offsetMs"] = wholeMs(offset);
    out["speed"] = speed;
    if (finished) out["finished"] = true;
    if (at) out["at"] = bookTimeText(*at).toStdString();
    return out;
}

BookPlace BookPlace::fromJson(const json& map) {
    BookPlace place;
    // A value that is not an object gives the start of the book at normal speed.
    if (!map.is_object()) return place;
    place.file = static_cast<int>(integerAt(map, "file"));
    place.offset = millisecondsAt(map, "offsetMs");
    if (const auto speed = map.find("speed"); speed != map.end() && speed->is_number()) place.speed = speed->get<double>();
    if (const auto done = map.find("finished"); done != map.end() && done->is_boolean()) place.finished = done->get<bool>();
    if (const std::optional<QString> text = textAt(map, "at")) place.at = bookTimeFrom(*text);
    return place;
}

// The creation time is copied too, so the changed bookmark still counts as the same one.
BookMark BookMark::withNote(const QString& text) const {
    BookMark copy = *this;
    copy.note = text;
    return copy;
}

int BookMark::inBook(const BookMark& a, const BookMark& b) {
    if (a.file != b.file) return a.file < b.file ? -1 : 1;
    if (a.offset != b.offset) return a.offset < b.offset ? -1 : 1;
    return 0;
}

ordered_json BookMark::toJson() const {
    ordered_json out = ordered_json::object();
    out["file"] = file;
    out["offsetMs"] = wholeMs(offset);
    out["made"] = bookTimeText(made).toStdString();
    if (!note.isEmpty()) out["note"] = note.toStdString();
    return out;
}

BookMark BookMark::fromJson(const json& map) {
    BookMark mark;
    if (!map.is_object()) return mark;
    mark.file = static_cast<int>(integerAt(map, "file"));
    mark.offset = millisecondsAt(map, "offsetMs");
    if (const std::optional<QString> text = textAt(map, "made")) mark.made = bookTimeFrom(*text).value_or(ks::TimePoint{});
    mark.note = textAt(map, "note").value_or(QString());
    return mark;
}

QString bookTimeText(ks::TimePoint time) {
    const auto sinceEpoch = time.time_since_epoch();
    // Rounding down instead of toward zero keeps the rest between 0 and 999 also before 1970: one
    // microsecond before the epoch is -1 ms plus 999 microseconds.
    const qint64 ms = std::chrono::floor<std::chrono::milliseconds>(sinceEpoch).count();
    const qint64 extraUs = (sinceEpoch - std::chrono::milliseconds(ms)).count();
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
    QString text = utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Zero padding makes the digits continue the fraction: 12 extra microseconds after ".789" give
    // ".789012".
    if (extraUs != 0) text += QStringLiteral("%1").arg(extraUs, 3, 10, QLatin1Char('0'));
    return text + QLatin1Char('Z');
}

std::optional<ks::TimePoint> bookTimeFrom(const QString& text) {
    // The fraction is read here to the microsecond; Qt keeps only milliseconds.
    static const QRegularExpression fraction(QStringLiteral("^([^.,]*T\\d{2}:\\d{2}:\\d{2})[.,](\\d+)(.*)$"));
    QString rest = text.trimmed();
    qint64 fractionUs = 0;
    // A text without a fraction after its seconds does not match and goes to Qt as it is.
    if (const QRegularExpressionMatch match = fraction.match(rest); match.hasMatch()) {
        // Filling up on the right and cutting at six digits yields microseconds: "5" becomes
        // 500000 and "1234567" becomes 123456.
        const QString digits = (match.captured(2) + QStringLiteral("000000")).left(6);
        fractionUs = digits.toLongLong();
        // The zone stays behind: "12:34:56.789+02:00" is parsed as "12:34:56+02:00".
        rest = match.captured(1) + match.captured(3);
    }
    const QDateTime parsed = QDateTime::fromString(rest, Qt::ISODate);
    if (!parsed.isValid()) return std::nullopt;
    // The fraction is added forward in time for dates before 1970 as well, which matches the
    // rounding down in bookTimeText.
    return ks::TimePoint{std::chrono::milliseconds(parsed.toMSecsSinceEpoch()) + std::chrono::microseconds(fractionUs)};
}

} // namespace app
