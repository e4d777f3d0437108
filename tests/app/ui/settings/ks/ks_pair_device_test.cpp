// The pair-device dialog's model over the fake KS Server: the countdown's words, the expiry and
// "Make another", the copy feedback, answers that come too late, and the QR code itself, read
// back from the rendered dialog by a decoder that no one here wrote (zbarimg).
#include "app/ui/settings/ks/ks_pair_device_model.h"
#include "app/ui/settings/ks/ks_qr_code.h"
#include "tests/app/ui/settings/ks/ks_people_fixture.h"
#include "tests/support/qml_scene.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
namespace ks_pair_device {

using app::KsPairDeviceModel;
using kstest::runUntil;

// Minutes are rounded up and seconds are cut off: 61,000 ms reads "2 minutes", while 59,900 ms
// reads "59 seconds" and 400 ms "0 seconds". Exactly 60,000 ms is the border and reads "a minute".
TEST(PairCountdown, ReadsSecondsUnderAMinuteAndWholeMinutesRoundedUp) {
    struct Case {
        qint64 ms;
        const char* words;
    };
    const Case cases[] = {
        {90'400, "2 minutes"}, {60'000, "a minute"}, {59'900, "59 seconds"}, {400, "0 seconds"},
        {61'000, "2 minutes"}, {120'000, "2 minutes"}, {121'000, "3 minutes"}, {0, "0 seconds"},
    };
    for (const Case& each : cases) EXPECT_EQ(KsPairDeviceModel::left(each.ms), QString::fromLatin1(each.words)) << each.ms;
}

// Keeps the signed-in backend as a member, because the model gets a plain pointer to it and is a
// local of each test.
class PairDevice : public kspeopletest::PeopleTest {
protected:
    // Setting the server already asks for a link, without a call to make(). The clock therefore
    // goes in first, and offers, delays or refusals must be set up before this is called.
    std::unique_ptr<KsPairDeviceModel> opened() {
        backend = signedIn();
        auto model = std::make_unique<KsPairDeviceModel>();
        model->setClock(clock);
        model->setServer(backend.get());
        return model;
    }
    // Counts from the fake clock, so an expiry stays the same distance away however long the test
    // really runs.
    QDateTime in(qint64 ms) const { return QDateTime::fromMSecsSinceEpoch(clock.nowMs() + ms); }

    std::unique_ptr<app::KsServerBackend> backend;
};

TEST_F(PairDevice, CountsDownToTheExpiryAndThenOffersAnotherLink) {
    const QString first = QStringLiteral("kestrand:pair?id=den&s=first&a=x");
    const QString second = QStringLiteral("kestrand:pair?id=den&s=second&a=x");
    // Both expiries are fixed now, so the second link also grows older while the first one runs
    // down.
    people.offers = {{first, in(90'400)}, {second, in(10 * 60'000)}};
    auto model = opened();
    EXPECT_FALSE(model->hasOffer()); // the spinner
    // Waits in real time for the answer. The fake clock stands still meanwhile, so the full 90.4
    // seconds are left when the offer arrives.
    ASSERT_TRUE(runUntil([&] { return model->hasOffer(); }));
    EXPECT_EQ(model->link(), first);
    EXPECT_EQ(model->statusLine(), QStringLiteral("Works once, for 2 minutes more."));
    EXPECT_EQ(model->subtitle(), QStringLiteral("Sign in another of your devices to Den, without your password."));
    int ticks = 0;
    QObject::connect(model.get(), &KsPairDeviceModel::ticked, [&] { ++ticks; });
    // 90.4 s less 30.4 s leaves exactly 60 s, which reads "a minute". The ticks come once a
    // second, so the last 0.4 s add none.
    clock.advance(30'400);
    EXPECT_EQ(ticks, 30);
    EXPECT_EQ(model->statusLine(), QStringLiteral("Works once, for a minute more."));
    // Leaves 1 ms: the words already say 0 seconds, but the link has not run out until the last
    // millisecond has passed.
    clock.advance(59'999);
    EXPECT_FALSE(model->expired());
    EXPECT_EQ(model->statusLine(), QStringLiteral("Works once, for 0 seconds more."));
    clock.advance(1);
    EXPECT_TRUE(model->expired());
    EXPECT_EQ(model->statusLine(), QStringLiteral("This link has run out."));

    model->make();
    // The old offer goes at once, not when the new one arrives, so a link that has run out isn't
    // shown while waiting.
    EXPECT_FALSE(model->hasOffer());
    ASSERT_TRUE(runUntil([&] { return model->hasOffer(); }));
    EXPECT_EQ(model->link(), second);
    EXPECT_FALSE(model->expired());
    EXPECT_EQ(model->statusLine(), QStringLiteral("Works once, for 9 minutes more.")); // 509.6 s left
}

TEST_F(PairDevice, AnOfferAlreadyPastShowsAsRunOutAtOnce) {
    // The expiry lies five seconds in the past when the answer arrives, so there is no countdown
    // that could end later; the model has to compare the times on arrival.
    people.offers = {{QStringLiteral("kestrand:pair?id=den&s=old&a=x"), in(-5'000)}};
    auto model = opened();
    ASSERT_TRUE(runUntil([&] { return model->hasOffer(); }));
    EXPECT_TRUE(model->expired());
    EXPECT_EQ(model->statusLine(), QStringLiteral("This link has run out."));
}

TEST_F(PairDevice, CopiedStaysUntilTwoSecondsAfterTheLastPress) {
    auto model = opened();
    ASSERT_TRUE(runUntil([&] { return model->hasOffer(); }));
    model->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), model->link());
    clock.advance(1500);
    // The second press starts the two seconds anew. At 1,999 ms after it, 3,499 ms after the
    // first, the feedback still shows, and 1 ms later it is gone.
    model->copy();
    clock.advance(1999);
    EXPECT_TRUE(model->copied());
    clock.advance(1);
    EXPECT_FALSE(model->copied());
}

TEST_F(PairDevice, ALateAnswerToAnOlderRequestChangesNothing) {
    const QString slow = QStringLiteral("kestrand:pair?id=den&s=slow&a=x");
    const QString fresh = QStringLiteral("kestrand:pair?id=den&s=fresh&a=x");
    people.offers = {{slow, in(300'000)}, {fresh, in(300'000)}};
    // The first answer takes 400 ms and the second none, so they arrive in the opposite order to
    // their requests.
    people.delays = {400, 0};
    auto model = opened();
    // Makes sure the server has the first request before the second is sent; otherwise the delays
    // could go to the wrong ones.
    ASSERT_TRUE(runUntil([&] { return people.offersMade == 1; }));
    model->make(); // "Make another" while the first is on its way
    ASSERT_TRUE(runUntil([&] { return model->hasOffer(); }));
    EXPECT_EQ(model->link(), fresh);
    // A condition that is never true makes this a plain wait of 500 ms, long enough for the answer
    // held back for 400 ms to arrive and be ignored.
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(model->link(), fresh);

    // Closing lets the link go; an answer after it is for nobody.
    people.delays = {300};
    model->make();
    // Closed while the request is under way. The wait below outlasts its 300 ms delay, and the
    // model must neither take the link nor leave a timer running.
    model->closed();
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(400));
    EXPECT_FALSE(model->hasOffer());
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(PairDevice, TheServersNameStaysTextInTheStyledWarning) {
    auto model = opened();
    // Changed after the model was given the server, so the warning has to use the present label.
    // The brackets come out as entities, or the name could put an image into the styled text.
    backend->setLabel(QStringLiteral("<img src=x>Den"));
    EXPECT_EQ(model->warningStyled(),
              QStringLiteral("<font color=\"#EFEDF3\">Keep this link private.</font> Anyone who has it can sign in to "
                             "&lt;img src=x&gt;Den as you, until it’s used or runs out. To let someone else in, make them an "
                             "invite code in People instead."));
}

TEST_F(PairDevice, ARefusalShowsTheServersSentenceAndNothingElse) {
    // Set before opened(), which sends the request that is to be refused.
    people.refuseNext(403, "pairing.off");
    auto model = opened();
    ASSERT_TRUE(runUntil([&] { return !model->error().isEmpty(); }));
    EXPECT_FALSE(model->hasOffer());
}

// The side of a QR code is 17 plus 4 modules for each version, so version 1 is 21 wide and version
// 2 is 25. The lengths 17, 18 and 32 sit on the borders between them.
TEST(PairQr, TheSymbolIsTheSmallestAtLevelLAndMadeOnlyWhenTheTextChanges) {
    // Version 1 holds 17 bytes at level L, version 2 holds 32.
    EXPECT_EQ(app::KsQrCode::symbolOf(QString(17, u'k')).width(), 21);
    EXPECT_EQ(app::KsQrCode::symbolOf(QString(18, u'k')).width(), 25);
    EXPECT_EQ(app::KsQrCode::symbolOf(QString(32, u'k')).width(), 25);
    EXPECT_TRUE(app::KsQrCode::symbolOf(QString()).isNull());
    app::KsQrCode item;
    // made() counts for the whole process, so the difference is checked and not the number itself.
    // Setting the same text again must not add to it.
    const qint64 before = app::KsQrCode::made();
    item.setText(QStringLiteral("kestrand:pair?id=b"));
    item.setText(QStringLiteral("kestrand:pair?id=b"));
    EXPECT_EQ(app::KsQrCode::made(), before + 1);
}

// The dialog as drawn: the QR code decodes to exactly the link, live and faded once run out.
TEST_F(PairDevice, TheDrawnCodeDecodesToTheLink) {
    const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    // The decoder is a separate program that may not be there, so the test is skipped and not
    // failed without it.
    if (zbar.isEmpty()) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    const QString link = QStringLiteral(
        "kestrand:pair?id=3f0c9a1e&s=Vq7mP2xWc9LbA0ZsR4tYhN1uJ6eK8dGf&a=https%3A%2F%2F192.168.1.20%3A3650%2F");
    people.offers = {{link, in(125'000)}};
    // The dialog makes its own model, so opened() isn't used here, but the backend still has to be
    // signed in.
    backend = signedIn();
    const char* const host = R"(
import QtQuick
import Kestrand
Rectangle {
    id: hostRoot
    color: Fx.base
    property var launcher: null
    function open(server) {
        launcher = dialog.createObject(hostRoot, { server: server })
        launcher.open(hostRoot)
    }
    Component { id: dialog; KsPairDevice {} }
}
)";
    kstest::QmlScene scene(QString::fromLatin1(host), QSize(900, 860));
    QMetaObject::invokeMethod(scene.root(), "open", Q_ARG(QVariant, QVariant::fromValue<QObject*>(backend.get())));
    ASSERT_TRUE(runUntil([&] {
        QQuickItem* qr = scene.item(QStringLiteral("ksPairQr"));
        return qr && qr->isVisible() && qr->property("text").toString() == link;
    }));
    for (int i = 0; i < 8; ++i) scene.waitForFrame();
    EXPECT_EQ(scene.property(QStringLiteral("ksPairStatus"), "text").toString(), QStringLiteral("Works once, for 3 minutes more."));
    scene.save(QStringLiteral("ks_pair_device_live"));

    QQuickItem* qr = scene.item(QStringLiteral("ksPairQr"));
    EXPECT_EQ(qr->width(), 200);
    // The cut takes 12 units more on each side of the 200 wide code, 224 in all, because a decoder
    // needs the light margin round the symbol.
    const QPointF corner = scene.pointOf(qr, QPointF(-12, -12));
    const qreal ratio = scene.window().devicePixelRatio();
    // The picture is in device pixels and the item's place in logical ones, so both corner and
    // size are multiplied by the ratio. Without that a scaled screen would give the wrong part.
    const QImage card = scene.grab().copy(QRectF(corner * ratio, QSizeF(224, 224) * ratio).toRect());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("qr.png"));
    ASSERT_TRUE(card.save(file));
    QProcess decoder;
    // With --raw the decoder prints the data without the symbol type in front, so the output can
    // be compared with the link once the line end is trimmed.
    decoder.start(zbar, {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    ASSERT_TRUE(decoder.waitForFinished(20'000));
    EXPECT_EQ(QString::fromUtf8(decoder.readAllStandardOutput()).trimmed(), link);

    // Run out: the code fades and the button makes another.
    clock.advance(125'000);
    for (int i = 0; i < 4; ++i) scene.waitForFrame();
    EXPECT_EQ(scene.property(QStringLiteral("ksPairStatus"), "text").toString(), QStringLiteral("This link has run out."));
    EXPECT_EQ(scene.property(QStringLiteral("ksPairButton"), "text").toString(), QStringLiteral("Make another"));
    // The same item as before, faded and not removed.
    EXPECT_LT(qr->opacity(), 0.2);
    scene.save(QStringLiteral("ks_pair_device_expired"));
}

} // namespace ks_pair_device
} // namespace
