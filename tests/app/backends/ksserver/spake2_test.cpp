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

struct Vector {
    const char* what;
    QByteArray idA;
    QByteArray idB;
    QByteArray context;
    const char* w;
    const char* x;
    const char* pA;
    const char* pB;
    const char* k;
    const char* ke;
    const char* kcA;
    const char* kcB;
    const char* confirmA;
    const char* confirmB;
};

// The first row is RFC 9382, Appendix B: SPAKE2-P256-SHA256-HKDF-HMAC with A = "server",
// B = "client" and no associated data. The others were computed apart from this code, by a short
// Python script of plain integer arithmetic on P-256 (affine addition and double-and-add, M and N
// decompressed from their SEC1 forms) with hashlib and hmac for the key schedule; the script first
// reproduced the RFC row from its w, x and pB. In the other rows w, x and B's secret y are SHA-256
// of "w1", "x1", "y1" and so on, mod n (w of the last row is that of the code "ABCD2345EFGH"),
// pB = w·N + y·G, and the script checked that x·(pB − w·N) = y·(pA − w·M). They cover empty
// identities, and this program's own exchange: idA "Kestrand", a server key as idB and its
// associated data.
const Vector vectors[] = {
    {"RFC 9382, A = server, B = client", "server", "client", {},
     "2ee57912099d31560b3a44b1184b9b4866e904c49d12ac5042c97dca461b1a5f",
     "43dd0fd7215bdcb482879fca3220c6a968e66d70b1356cac18bb26c84a78d729",
     "04a56fa807caaa53a4d28dbb9853b9815c61a411118a6fe516a8798434751470f9010153ac33d0d5f2047ffdb1a3e42c9b4e6be662766e1eeb4116988ede5f912c",
     "0406557e482bd03097ad0cbaa5df82115460d951e3451962f1eaf4367a420676d09857ccbc522686c83d1852abfa8ed6e4a1155cf8f1543ceca528afb591a1e0b7",
     "0412af7e89717850671913e6b469ace67bd90a4df8ce45c2af19010175e37eed69f75897996d539356e2fa6a406d528501f907e04d97515fbe83db277b715d3325",
     "0e0672dc86f8e45565d338b0540abe69", "00c12546835755c86d8c0db7851ae86f", "a9fa3406c3b781b93d804485430ca27a",
     "58ad4aa88e0b60d5061eb6b5dd93e80d9c4f00d127c65b3b35b1b5281fee38f0",
     "d3e2e547f1ae04f2dbdbf0fc4b79f8ecff2dff314b5d32fe9fcef2fb26dc459b"},
    {"A empty, B = client", "", "client", {},
     "60c5590f72eef292f9545afc28bf63ca91d2016a0a288f90f9a32f89d3fffcaf",
     "ec31682fde561917952ff78a7a8adeffd0febc372dd26871916c46c630381b45",
     "045b6daa43835b730c680b079d64de092b49a73709ed5a553a2ef6c8698ceadbf84527fbdbd80dce474096c70c0a4ee13529502d138df3771df41ae16ef8fe516f",
     "04b0ef121be9e1a832db2db5a82bf23b9491762dcee6b090fa62c3778505b49afd70cbcd1aaf15cd08983608ba235482b99964871ccde42133b0aad43541b2b37d",
     "048e1fed7269ceda214366e91a1791990e5b6c59aee78df82bdb67b9b116139e104a60e65c12545888539b91387a4b07039701c38f92209838d6554807891bcd7e",
     "fc4f77180ca7ae3da61e2211392c3191", "f73b19dfce2dc3dac446b4fe3b4cf8a9", "966cd17efa8d01457367a8e60803eaff",
     "ccbedcc1fbf75da6b4d886cf94134142beba6d30ec4f01f1ff4753947dcbb9f1",
     "8523e9d7e3fed7c25f51d1f30ee7edf2c77ac1584c8c2c866bbbcaa818b80e49"},
    {"A = server, B empty", "server", "", {},
     "06f8faea3b5f697691b6d063a07ba4ffaf1ece9a1d473c588565231cdc8e59cc",
     "844ecc08164e2eab27634a9adee1afa6599e589570e719784e080ce747fc0e45",
     "041a12f47c5b9894388c698b051d58ad4154bf93eb856b2e320adbed950efd076ebb1fd9e33f098973df5c024c5ceec4b1b23c04806eb6eb1ba9d235a371a23a44",
     "044753f0a47da6de419481d5d1ea820cda97639e5f7d48279c8dce32b5fd1a63e4bca309253858d674b1c056b258e14197dcbb575cd81ce58b874a95721ae6a1ce",
     "045b5ea202f6527a6b170e0c4bf7fccecea9d25aee680bdcf7414e72fd9d42fac91725e044fd575a2dda1d80f5f575c1896fc3b74e07a947360cb6ec8f834020cb",
     "cf9ce704fc238ce682e4ef382535591e", "f3f357443e05b011d2c8e78e269bf8a3", "ec14e99d82e456829d50f8a0bb2b0995",
     "091b4d73b14d022cc04dae1003250a71b5e28185527fdd277dade0bac0e64f9a",
     "77a3a3a47d0924002b9a872b4053688f60e50c7c3c9fbc87a72e47a7fb843acf"},
    {"both identities empty", "", "", {},
     "55eae50b75e2b2990f2c18be84ca079727a85f61b839c3359249801fe1ab9e9c",
     "844b69c4d54cc264bc2dadb6bb70f53bc123beafc0f58d81ed8cd4a07c24a5a7",
     "04cc6a7e7a79100d568754994356704748af4a98455e79eaac2f6aa1d1f46997d4a363d2a1ccad39f9d00be8561ebeddb09fdf598af82fb3f502663b9fbb121074",
     "040fda5a9ee9d01d26c4b20f92fd2455f6a6c44e82e41a96313e8b38a35f623de39deb8db69464cd01a57b877035c1d7cbe221260cd573590879bc34b2b8a2b72e",
     "04f79c1a7451d4214e60a40856a3f6226871f4127977964506a4f4b75a40ec52f4d4a403a5ea3fee7eaa9a027ec9f0d8e2baf3e96e70a76d46794fb443d4e84c7d",
     "38407cb295f6e9100ee690f97e6d436b", "263b6be63e7c7313c4cf0557328200ac", "05bd0bf980d7c8c96c911a0069f9bd69",
     "cd3b761f841e8b9f193b429b1618c6c3e18f4b32dac5118876809aa9a529cc9f",
     "7778d207ada27799940950c499fb57104094ff4f3a232d093363066a37a60cb4"},
    {"this program's code exchange", "Kestrand", "5f0c5f0c5f0c5f0c5f0c5f0c5f0c5f0c5f0c5f0c5f0c5f0c5f0c5f0c5f0c5f0c",
     "KS Server code exchange v1",
     "4c80fe725e698c890dc47369f6a404ea5ba41d090f8ac55bed47e2c87bc259d7",
     "7985b0c8b858e77f57c6d403b315ade04d2485d6ec2d09694256eadd20db6f27",
     "0425497fe68cbc1ad7b73b757e17ee7b5c2f7f410038e47819b1eb6859678c6e98a915d353feb126b8872d1b44e019e5a5e877814e28ded8217d8a3b9714786643",
     "04828f3a764ae95b4210587982d929cfb445064ea7187af66bd9c5a87955ce5369cffcd6dba9466c71b78b705b2cf696424f7aa74435018ce82e7d1aedeb5e581d",
     "04ae458d56bc7edddb878ac4c54ac8c233141b4ac2f5dba3233fdeb2dae0935c56e9297017a413908ca5ccf3ec4c3541e18307968e57c34a73d9adf19aeb564d21",
     "d2a6fdcd5da1e0ad0081173ceedf9fbd", "72806b8da1496e07f06000fde3e388a2", "f8b9b980f4511b009f0d421483f323d0",
     "34a8cdf8eafddee05c0adf6437a796ecb01ca46c9be67b49ee7df4994ede081e",
     "1661f8a36bb937b9dc2e9dfe1e2f4104fe986012ddbdb92f7edc66bc78411596"},
};

TEST(Spake2, MatchesTheRfc9382VectorAndIndependentlyComputedOnes) {
    const auto item = [](const QByteArray& bytes) {
        QByteArray length(8, '\0');
        length[0] = static_cast<char>(bytes.size());
        return length + bytes;
    };
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.what);
        const QByteArray w = hex(v.w);
        const QByteArray pA = hex(v.pA);
        const QByteArray pB = hex(v.pB);
        const Spake2 exchange = Spake2::a(w, v.context, v.idA, v.idB, scripted(hex(v.x)));
        EXPECT_EQ(exchange.message().toHex(), pA.toHex());
        const app::Spake2Keys keys = exchange.finish(pB);
        EXPECT_EQ(keys.transcript().toHex(),
                  (item(v.idA) + item(v.idB) + item(pA) + item(pB) + item(hex(v.k)) + item(w)).toHex());
        EXPECT_EQ(keys.ke().toHex(), QByteArray(v.ke));
        EXPECT_EQ(keys.kcA().toHex(), QByteArray(v.kcA));
        EXPECT_EQ(keys.kcB().toHex(), QByteArray(v.kcB));
        EXPECT_EQ(keys.confirmA().toHex(), QByteArray(v.confirmA));
        EXPECT_EQ(keys.confirmB().toHex(), QByteArray(v.confirmB));
    }
}

// w = SHA-512 of the context text, a zero byte and the code's UTF-8, read big-endian, mod n, as 32
// bytes: worked out with Python's hashlib and integers, not this code.
TEST(Spake2, ThePasswordScalarOfACodeMatchesAnIndependentDerivation) {
    const struct {
        QString code;
        const char* w;
    } cases[] = {
        {QStringLiteral("ABCD2345EFGH"), "4c80fe725e698c890dc47369f6a404ea5ba41d090f8ac55bed47e2c87bc259d7"},
        {QStringLiteral("CODE1234"), "9101b755e325b2ff4493c63e55cebf8fb16df4b5b4beea6933b1971c19772d47"},
        {QString(), "6fb774fb72586547ace516ae2443239e0ed9d6c15fa5c2eb82c6e6ff4a8f6cf7"},
        {QStringLiteral("ÄRGER2345"), "c05f87d3e8110242c6c21df0a45d22186fcce93c13f4b0656ff2fd329c093003"},
        // The first code of K0000000, K0000001, … whose w has a leading zero byte.
        {QStringLiteral("K0000024"), "009c9e5de7f035c9878a795790c06cabdcddeedec6dc922ad3a109368c1ff20c"},
    };
    for (const auto& c : cases) EXPECT_EQ(Spake2::wFrom(c.code).toHex(), QByteArray(c.w)) << c.code.toStdString();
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
