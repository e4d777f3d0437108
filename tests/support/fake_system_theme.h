#pragma once

#include "platform/system_theme.h"

namespace kstest {

// The desktop's colours and animation setting as a test sets them.
class FakeTheme final : public platform::SystemTheme {
public:
    bool light = false;
    bool reduced = false;
    bool isLight() const override { return light; }
    bool reducesAnimations() const override { return reduced; }
    void switchTo(bool toLight) {
        light = toLight;
        Q_EMIT changed();
    }
    void reduceAnimations(bool on) {
        reduced = on;
        Q_EMIT changed();
    }
};

} // namespace kstest
