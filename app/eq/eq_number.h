#pragma once

#include <QString>

#include <optional>

namespace app {

// A number typed by the user or read from an imported file: blanks and a leading "+" are
// ignored, "−" counts as "-", a final "k" multiplies by 1,000, and a comma is a decimal comma, or
// with `hz` a thousands separator where the text groups its digits by three. None for anything else.
std::optional<double> parseEqNumber(QString text, bool hz = false);

} // namespace app
