#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class EqController;
class PlayerService;

// What the equalizer panel asks of its spectrum analyzer and of its band meter. This base is
// their idle form, for a panel without a player or a build without them: it follows nothing,
// goes over nothing and reads no band. The analyzers derive from it and say `changed` for every
// new reading and `overChanged` when the amount over full scale changes.
class EqPanelAnalyzer : public QObject {
    Q_OBJECT

public:
    // Makes an analyzer over the player and the controller; the panel owns what it gets.
    using Maker = std::function<std::unique_ptr<EqPanelAnalyzer>(PlayerService&, EqController&)>;

    using QObject::QObject;

    // Starts or stops following playback.
    virtual void follow(bool active) { (void)active; }
    // By how many dB the equalized signal goes over full scale, or none.
    virtual std::optional<double> over() const { return std::nullopt; }
    // How far band `index` moves now, in dB, or none.
    virtual std::optional<double> reading(int index) const {
        (void)index;
        return std::nullopt;
    }

Q_SIGNALS:
    void changed();
    void overChanged();
};

} // namespace app
