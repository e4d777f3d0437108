#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace kstest {
class FakeKsPeople;
class FakeKsServer;
} // namespace kstest

namespace app {
class KsLoopback;
class KsServerBackend;
} // namespace app

// What the scenes of the KS Server's people screens stand on, as "ksWorld": a fake KS Server on
// 127.0.0.1 per set of people, and an owner signed in to it.
class KsSceneWorld : public QObject {
    Q_OBJECT

public:
    KsSceneWorld();
    ~KsSceneWorld() override;

    // A signed-in backend over a server holding one set: "empty", "forty", "hostile" (markup,
    // right-to-left and very long names), "failing" (every list refused), "rules" (templates and
    // an account with twelve rules) or "expired" (pairing links that have run out).
    Q_INVOKABLE QObject* server(const QString& set);
    // An access of `rules` rules of every kind (hostile names among them) and one this app can't show.
    Q_INVOKABLE QVariant accessWithRules(int rules) const;

private:
    struct Made;
    std::unique_ptr<app::KsLoopback> relay_;
    std::vector<std::unique_ptr<Made>> made_;
};
