#include "app/backends/ksserver/spake2.h"

#include <gtest/gtest.h>

#include <QList>

namespace {

using app::Spake2;
using app::Spake2FormatError;

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// Hands out the given bytes first, then bytes of a counter: the blinding draws that follow change
// no result.
app::Spake2Random scripted(QByteArray first) {
    auto queue = std::make_shared<QByteArray>(std::move(first));
    auto counter = std::make_shared<quint8>(1);
    return [queue, counter](int count) {
        QByteArray out;
        while (out.size() < count) {
            if (!queue->isEmpty()) {
                out.append(queue->front());
                queue->remove(0, 1);
            } else {
                out.append(static_cast<char>((*counter)++));
            }
        }
        return out;
    };
}

// RFC 9382, Appendix B: SPAKE2-P256-SHA256-HKDF-HMAC with A = "server", B = "client", no
// associated data.
TEST(Spake2, TheRfc9382VectorsOfP256) {
    const QByteArray w = hex("2ee57912099d31560b3a44b1184b9b4866e904c49d12ac5042c97dca461b1a5f");
    const QByteArray x = hex("43dd0fd7215bdcb482879fca3220c6a968e66d70b1356cac18bb26c84a78d729");
    const QByteArray pA = hex("04a56fa807caaa53a4d28dbb9853b9815c61a411118a6fe516a8798434751470f9010153ac33d0d5f2047ffdb1a"
                              "3e42c9b4e6be662766e1eeb4116988ede5f912c");
    const QByteArray pB = hex("0406557e482bd03097ad0cbaa5df82115460d951e3451962f1eaf4367a420676d09857ccbc522686c83d1852ab"
                              "fa8ed6e4a1155cf8f1543ceca528afb591a1e0b7");
    const QByteArray k = hex("0412af7e89717850671913e6b469ace67bd90a4df8ce45c2af19010175e37eed69f75897996d539356e2fa6a406"
                             "d528501f907e04d97515fbe83db277b715d3325");

    const Spake2 exchange = Spake2::a(w, {}, "server", "client", scripted(x));
    EXPECT_EQ(exchange.message().toHex(), pA.toHex());
    const app::Spake2Keys keys = exchange.finish(pB);

    const auto item = [](const QByteArray& bytes) {
        QByteArray length(8, '\0');
        length[0] = static_cast<char>(bytes.size());
        return length + bytes;
    };
    EXPECT_EQ(keys.transcript().toHex(),
              (item("server") + item("client") + item(pA) + item(pB) + item(k) + item(w)).toHex());
    EXPECT_EQ(keys.ke().toHex(), "0e0672dc86f8e45565d338b0540abe69");
    EXPECT_EQ(keys.kcA().toHex(), "00c12546835755c86d8c0db7851ae86f");
    EXPECT_EQ(keys.kcB().toHex(), "a9fa3406c3b781b93d804485430ca27a");
    EXPECT_EQ(keys.confirmA().toHex(), "58ad4aa88e0b60d5061eb6b5dd93e80d9c4f00d127c65b3b35b1b5281fee38f0");
    EXPECT_EQ(keys.confirmB().toHex(), "d3e2e547f1ae04f2dbdbf0fc4b79f8ecff2dff314b5d32fe9fcef2fb26dc459b");
}

TEST(Spake2, ThePasswordScalarIsFixedByTheCodeAlone) {
    const QByteArray w = Spake2::wFrom(QStringLiteral("ABCD2345EFGH"));
    EXPECT_EQ(w.size(), 32);
    EXPECT_EQ(Spake2::wFrom(QStringLiteral("ABCD2345EFGH")), w);
    EXPECT_NE(Spake2::wFrom(QStringLiteral("abcd2345efgh")), w);
    EXPECT_NE(Spake2::wFrom(QStringLiteral("ABCD-2345-EFGH")), w);
}

TEST(Spake2, SharesThatAreNoPointOfP256AreRefusedBeforeAnyArithmetic) {
    const Spake2 exchange = Spake2::a(Spake2::wFrom(QStringLiteral("CODE1234")), Spake2::codeExchangeContext(),
                                      "Kestrand", "key");
    const QByteArray compressed = hex("02886e2f97ace46e55ba9dd7242579f2993b64e16ef3dcab95afd497333d8fa12f");
    QByteArray offCurve = exchange.message();
    offCurve[64] = static_cast<char>(offCurve[64] ^ 1);
    QByteArray beyondPrime = QByteArray(1, '\x04') + QByteArray(64, '\xff');
    const struct {
        QByteArray share;
        const char* message;
    } cases[] = {{compressed, "not an uncompressed P-256 point"},
                 {QByteArray(1, '\x05') + exchange.message().mid(1), "not an uncompressed P-256 point"},
                 {exchange.message().left(64), "not an uncompressed P-256 point"},
                 {offCurve, "not a point on P-256"},
                 {beyondPrime, "not a point on P-256"}};
    for (const auto& row : cases) {
        try {
            exchange.finish(row.share);
            ADD_FAILURE() << row.message;
        } catch (const Spake2FormatError& error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(row.message));
        }
    }
}

TEST(Spake2, TheTranscriptHoldsAllOf32BytesOfWhenItHasLeadingZeros) {
    const QByteArray w = QByteArray(3, '\0') + QByteArray(29, '\x5a');
    ASSERT_EQ(w.size(), 32);
    const Spake2 exchange = Spake2::a(w, {}, "a", "b");
    // Any share on the curve will do: use A's own.
    const app::Spake2Keys keys = exchange.finish(exchange.message());
    EXPECT_EQ(keys.transcript().right(40), QByteArray::fromHex("2000000000000000") + w);
}

TEST(Spake2, FreshSecretsGiveFreshSharesAndTheDrawSkipsOutOfRangeValues) {
    const QByteArray w = Spake2::wFrom(QStringLiteral("CODE1234"));
    EXPECT_NE(Spake2::a(w, {}, "a", "b").message(), Spake2::a(w, {}, "a", "b").message());
    // Zero and the all-ones value (above the order) are drawn again.
    const QByteArray x = hex("43dd0fd7215bdcb482879fca3220c6a968e66d70b1356cac18bb26c84a78d729");
    const Spake2 skipping = Spake2::a(w, {}, "a", "b", scripted(QByteArray(32, '\0') + QByteArray(32, '\xff') + x));
    EXPECT_EQ(skipping.message(), Spake2::a(w, {}, "a", "b", scripted(x)).message());
}

} // namespace
