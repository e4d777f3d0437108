#pragma once

#include <QString>

#include <optional>

namespace ks {

// Whether two language codes name one language: "en-US", "eng" and "EN" do, and so do the
// Norwegian "nob", "nno", "nor", "nb" and "no". No when the first code is absent.
bool sameLanguage(const std::optional<QString>& a, const QString& b);

} // namespace ks
