/*
 * Checks how hosts are sorted into local and public ones, first as bare names and addresses, then
 * as the host inside a server URL, and last as names of the machine running the test. The first
 * two tests walk tables that pair an input with its expected answer. ThisComputer is asked through
 * static calls, so what its load gathers is shared by the whole process; the last test has to run
 * load to its end before it asks for the machine's own names and addresses.
 */
#include "ks_core/shares/lan_host.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

namespace {

// The macro has to expand to a string literal, because QStringLiteral builds its data at compile
// time.
const QString plexDomain = QStringLiteral(KS_PLEX_DOMAIN);

// One row of a table; host holds a bare host for isLanHost but a whole URL for isOnHomeNetwork.
struct HostCase {
    QString host;
    bool expected;
};

TEST(IsLanHost, tellsLocalNamesAndPrivateAddressesFromTheRest) {
    const HostCase cases[] = {
        {QStringLiteral("192.168.1.20"), true},    {QStringLiteral("10.0.0.5"), true},
        {QStringLiteral("172.16.0.1"), true},      {QStringLiteral("172.31.255.255"), true},
        {QStringLiteral("169.254.3.4"), true},     {QStringLiteral("127.0.0.1"), true},
        {QStringLiteral("172.32.0.1"), false},     {QStringLiteral("172.15.0.1"), false},
        {QStringLiteral("192.169.0.1"), false},    {QStringLiteral("8.8.8.8"), false},
        {QStringLiteral("10.1.2"), false},         {QStringLiteral("10.1.2.3.4"), false},
        {QStringLiteral("10.a.2.3"), false},       {QStringLiteral("10.999.999.999"), true},
        {QStringLiteral("nas"), true},             {QStringLiteral(""), false},
        {QStringLiteral("localhost"), true},       {QStringLiteral("LocalHost"), true},
        {QStringLiteral("fe80::1"), true},         {QStringLiteral("FEBF::1"), true},
        {QStringLiteral("fec0::1"), false},        {QStringLiteral("fd12::1"), true},
        {QStringLiteral("fc00::1"), true},         {QStringLiteral("::1"), true},
        {QStringLiteral("2001:db8::1"), false},    {QStringLiteral("music.example.org"), false},
        {QStringLiteral("jukebox.local"), true},   {QStringLiteral("Jukebox.LAN"), true},
        {QStringLiteral("nas.home.arpa"), true},   {QStringLiteral("home.arpa.example.com"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(ks::isLanHost(c.host), c.expected) << c.host.toStdString();
}

TEST(IsOnHomeNetwork, looksThroughBracketsAndPlexAddressNames) {
    const HostCase cases[] = {
        {QStringLiteral("https://192-168-1-10.0123456789abcdef.") + plexDomain + QStringLiteral(":32400/"), true},
        {QStringLiteral("https://8-8-8-8.0123456789abcdef.") + plexDomain + QStringLiteral(":32400/"), false},
        {QStringLiteral("https://myserver.0123456789abcdef.") + plexDomain, false},
        {QStringLiteral("https://192-168-1.0123456789abcdef.") + plexDomain, false},
        {QStringLiteral("http://[fe80::1]:8096/"), true},
        {QStringLiteral("http://[2001:db8::1]:8096/"), false},
        {QStringLiteral("http://NAS.local:4533/rest"), true},
        {QStringLiteral("http://192.168.0.4:8096"), true},
        {QStringLiteral("https://music.example.org/"), false},
        {QStringLiteral("file:///music"), false},
        {QString(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(ks::isOnHomeNetwork(QUrl(c.host)), c.expected) << c.host.toStdString();
}

TEST(ThisComputer, knowsTheLoopbackNamesWithoutLoading) {
    for (const QString& host : {QStringLiteral("localhost"), QStringLiteral("LOCALHOST"), QStringLiteral("::1"),
                               QStringLiteral("[::1]"), QStringLiteral("127.0.0.1"), QStringLiteral("127.4.5.6"),
                               QStringLiteral("127-0-0-1.0123456789abcdef.") + plexDomain})
        EXPECT_TRUE(ks::ThisComputer::has(host)) << host.toStdString();
    for (const QString& host : {QStringLiteral("music.example.org"), QStringLiteral("128.0.0.1"), QString()})
        EXPECT_FALSE(ks::ThisComputer::has(host)) << host.toStdString();
}

TEST(ThisComputer, afterLoadingKnowsItsOwnNameAndEveryInterfaceAddress) {
    kstest::runTask(ks::ThisComputer::load());
    const QString name = QHostInfo::localHostName();
    // With an empty name the list below would hold ".local" itself, which must not be taken for
    // this computer.
    ASSERT_FALSE(name.isEmpty());
    for (const QString& host : {name, name.toUpper(), name + QStringLiteral(".local"), name + QStringLiteral(".lan"),
                               name + QStringLiteral(".home.arpa")})
        EXPECT_TRUE(ks::ThisComputer::has(host)) << host.toStdString();
    EXPECT_FALSE(ks::ThisComputer::has(name + QStringLiteral(".example.org")));
    EXPECT_FALSE(ks::ThisComputer::has(QStringLiteral(".local")));

    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        const QString withScope = address.toString(); // "fe80::1%eth0" for a link-local address
        QHostAddress bare = address;
        // Without the scope, "fe80::1%eth0" becomes "fe80::1"; both spellings must be recognised.
        bare.setScopeId(QString());
        for (const QString& host : {withScope, bare.toString(), bare.toString().toUpper(),
                                   QLatin1Char('[') + bare.toString() + QLatin1Char(']')})
            EXPECT_TRUE(ks::ThisComputer::has(host)) << host.toStdString();
        if (address.protocol() == QHostAddress::IPv4Protocol) {
            const QString plexName = bare.toString().replace(QLatin1Char('.'), QLatin1Char('-')) +
                                     QStringLiteral(".0123456789abcdef.") + plexDomain;
            EXPECT_TRUE(ks::ThisComputer::has(plexName)) << plexName.toStdString();
        }
    }
}

} // namespace
