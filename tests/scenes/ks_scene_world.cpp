/*
 * Stands up fake KS Servers filled with chosen sets of people and signs a real backend in to each
 * one over a shared relay. A scene asks for a set by name and gets back a backend that has already
 * loaded. The server's routes, people and pairing offer are all in place before that load, so the
 * backend never sees a half-filled server. Each server lives until the world goes, so a scene may
 * hold several at once.
 */
#include "tests/scenes/ks_scene_world.h"

#include "app/backends/ksserver/ks_loopback.h"
#include "app/backends/ksserver/ks_server_backend.h"
#include "app/ui/settings/ks/ks_access_value.h"
#include "tests/app/backends/ksserver/fake_ks_people.h"
#include "tests/support/task_runner.h"

#include <QDateTime>
#include <QQmlEngine>

namespace {

using Json = nlohmann::ordered_json;

// Dates are counted back from now rather than fixed, so a screen that shows ages reads the same
// whenever the scene is run.
std::string daysAgo(int days) {
    return QDateTime::currentDateTimeUtc().addDays(-days).toString(Qt::ISODate).toStdString();
}

// The "empty" set returns before even the owner is added. Every other set has the owner, and sets
// with no branch here, such as "rules", have nobody else.
void fill(kstest::FakeKsPeople& people, const QString& set) {
    if (set == u"empty") return;
    people.addUser(Json{{"id", "o"}, {"name", "Ada"}, {"role", "owner"}, {"createdAt", daysAgo(400)}});
    if (set == u"forty") {
        const char* names[] = {"Viola", "Bass", "alto", "Cello", "Harp", "Oboe", "Tuba", "Fife"};
        // Starts at 1 because the owner is the first of the forty, which leaves 39 members. Names
        // repeat every eight with the number added, so member 1 is "Bass 1" and member 8 is "Viola
        // 8".
        for (int i = 1; i < 40; ++i) {
            Json user{{"id", "u" + std::to_string(i)}, {"name", std::string(names[i % 8]) + " " + std::to_string(i)},
                      {"role", "member"}, {"createdAt", daysAgo(i * 3)}};
            // Members 4, 8 and so on up to 36 have limits of their own, nine in all; the others
            // carry no "access" key.
            if (i % 4 == 0)
                user["access"] = Json{{"write", "missing"}, {"delete", false}, {"downloadOffline", true},
                                      {"downloadFile", false}, {"rules", {{{"effect", "hide"}, {"kind", "genre"}, {"id", "Jazz"}}}}};
            if (i == 3) user["resetExpiresAt"] = QDateTime::currentDateTimeUtc().addDays(3).toString(Qt::ISODate).toStdString();
            people.addUser(user);
        }
        // The three invites cover the cases a list must show: one with a name that still has six
        // days, one with neither name nor end, and one that ran out 23 days ago.
        people.addInvite(Json{{"id", "i1"}, {"forName", "Lute"}, {"code", "KS-7QX4-LUTE"}, {"madeAt", daysAgo(1)},
                              {"expiresAt", QDateTime::currentDateTimeUtc().addDays(6).toString(Qt::ISODate).toStdString()}});
        people.addInvite(Json{{"id", "i2"}, {"code", "KS-9MPR-NONE"}, {"madeAt", daysAgo(2)}});
        people.addInvite(Json{{"id", "i3"}, {"forName", "Zither"}, {"code", "KS-OLD-0001"}, {"madeAt", daysAgo(30)}, {"expiresAt", daysAgo(23)}});
    }
    if (set == u"hostile") {
        // Whole phrases of 42 characters are added until the length reaches 300, so the name ends
        // up 336 long.
        std::string longName;
        while (longName.size() < 300) longName += "A very long name with <i>markup</i> in it ";
        people.addUser(Json{{"id", "u1"}, {"name", "<b>Ann</b>"}, {"role", "member"}, {"createdAt", daysAgo(3)}});
        people.addUser(Json{{"id", "u2"}, {"name", "\u0644\u064a\u0644\u0649 \u0639\u0628\u062f \u0627\u0644\u0644\u0647"},
                            {"role", "member"}, {"createdAt", daysAgo(4)}});
        people.addUser(Json{{"id", "u3"}, {"name", longName}, {"role", "member"}, {"createdAt", daysAgo(5)}});
        people.addInvite(Json{{"id", "i1"}, {"forName", std::string(64, 'n')}, {"code", "KS-NOTE-0064"}, {"madeAt", daysAgo(1)}});
        people.addInvite(Json{{"id", "i2"}, {"forName", "<img src=\"https://example.invalid/x.png\">"}, {"madeAt", daysAgo(2)}});
    }
}

} // namespace

// The order of the members matters: `people` is built on `server`, so it must come after it, and
// the backend comes last so that it is destroyed before the server it talks to.
struct KsSceneWorld::Made {
    kstest::FakeKsServer server;
    kstest::FakeKsPeople people{server};
    std::unique_ptr<app::KsServerBackend> backend;
};

KsSceneWorld::KsSceneWorld() : relay_(std::make_unique<app::KsLoopback>(0)) {}

// Every backend is closed while all the servers and the relay still exist. The relay is declared
// before `made_` in the class, so it also outlives the backends, which hold a plain pointer to it.
KsSceneWorld::~KsSceneWorld() {
    for (auto& each : made_) each->backend->close();
}

QObject* KsSceneWorld::server(const QString& set) {
    auto made = std::make_unique<Made>();
    made->server.setFeatures({"accounts", "access", "code-access", "recovery", "pairing"});
    made->server.makeLibrary(1);
    made->server.serveLibrary();
    made->server.tls().route("GET", QStringLiteral("/v1/rights-statement"), kstest::TestTlsServer::Reply::json(
        R"({"version":5,"text":"By making this code you say that you own this music or may share it. <b>Not bold</b> <img src=\"https://example.invalid/p.png\"> <a href=\"https://example.invalid\">not a link</a>"})"));
    fill(made->people, set);
    // The refusal must be routed before the load below, which may already ask for the invites.
    if (set == u"failing") made->server.tls().route("GET", QStringLiteral("/v1/invites"),
                                                    kstest::TestTlsServer::Reply::json(R"({"code":"server.busy"})", 503));
    // An expired offer ended five seconds ago, so it has run out before any screen can read it;
    // the other sets have two and a half minutes left.
    if (set == u"expired")
        made->people.offers = {{QStringLiteral("kestrand:pair?id=den&s=Vq7mP2xWc9LbA0ZsR4tYhN1uJ6eK8dGf&a=https%3A%2F%2F192.168.1.20%3A3650%2F"),
                                QDateTime::currentDateTimeUtc().addSecs(-5)}};
    else
        made->people.offers = {{QStringLiteral("kestrand:pair?id=den&s=Vq7mP2xWc9LbA0ZsR4tYhN1uJ6eK8dGf&a=https%3A%2F%2F192.168.1.20%3A3650%2F"),
                                QDateTime::currentDateTimeUtc().addSecs(150)}};
    // One template allows nothing and the other everything, and the second one's name looks like
    // markup.
    if (set == u"rules") {
        made->people.addTemplate(QStringLiteral("Friends"), app::KsAccess::noAccess().toJson());
        made->people.addTemplate(QStringLiteral("<b>Kids</b>"), app::KsAccess::full().toJson());
    }
    made->backend = std::make_unique<app::KsServerBackend>(made->server.key(), QStringLiteral("den"), made->server.address(),
                                                           true, made->server.token, relay_.get());
    kstest::runTask(made->backend->load());
    QObject* backend = made->backend.get();
    // Kept by this world: the scene's script must not collect it.
    QQmlEngine::setObjectOwnership(backend, QQmlEngine::CppOwnership);
    // Moving the unique_ptr leaves the Made itself where it is, so the pointer taken above stays
    // valid.
    made_.push_back(std::move(made));
    return backend;
}

// Rules are made by cycling three lists at different lengths: the flag is true for every third
// rule, the kinds repeat after 5 and the names after 12. Rule 0 is a true genre rule named "Jazz";
// rule 7 is a false album rule named "<b>Ann</b>". Names and kinds are not matched, and twelve
// rules use each name once. With 0 there is only the unshown rule.
QVariant KsSceneWorld::accessWithRules(int rules) const {
    const char* names[] = {"Jazz", "Ayla", "Kind of Blue", "So What", "Road trip", "Rock",
                           "The Very Long Name Of An Album That Goes On And On Past The Edge Of Any Row Of This Dialog",
                           "<b>Ann</b>", "\u0644\u064a\u0644\u0649 \u0639\u0628\u062f \u0627\u0644\u0644\u0647", "Blues",
                           "Nocturnes", "Morning mix"};
    const app::KsRuleKind kinds[] = {app::KsRuleKind::genre, app::KsRuleKind::artist, app::KsRuleKind::album,
                                     app::KsRuleKind::track, app::KsRuleKind::playlist};
    app::KsAccess access = app::KsAccess::noAccess();
    access.write = app::KsWrite::missing;
    access.downloadOffline = true;
    for (int i = 0; i < rules; ++i)
        access.rules.append({i % 3 == 0, kinds[i % 5], QStringLiteral("id%1").arg(i), QString::fromUtf8(names[i % 12])});
    // "mood" is none of the five kinds above, so it goes into the separate list as raw JSON
    // instead of becoming a rule.
    access.unshownRules.push_back(Json{{"effect", "hide"}, {"kind", "mood"}, {"id", "calm"}});
    return app::ksAccessValue(access);
}
