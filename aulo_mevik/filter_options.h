#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace aulo {

// What libavfilter, as built here, says to a filter with these options. FFmpeg's filters gain and
// lose options and values between versions, and one option that a filter does not know makes
// libmpv refuse the whole graph; so a caller asks before it puts options in a graph.
struct FilterRefusal {
    enum class Reason { noFilter, noOption, badValue };
    Reason reason;
    QString option; // empty for noFilter
    QString value;
};

// None when the filter exists and takes every option with its value (checked on a filter that is
// made but not started); else the first refusal.
std::optional<FilterRefusal> filterRefusal(const QString& filter, const std::vector<std::pair<QString, QString>>& options);

} // namespace aulo
