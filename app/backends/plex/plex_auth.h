#pragma once

#include "app/backends/plex/plex_identity.h"
#include "ks_core/base/clock.h"
#include "ks_core/base/error.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <optional>

namespace platform {
class UrlOpener;
}

namespace app {

// One PIN sign-in attempt at the account service.
struct PlexPin {
    qint64 id = 0;
    QString code;
};

// A PIN sign-in step that failed; the message is shown as it is.
class PlexAuthException : public ks::Error {
public:
    using ks::Error::Error;
};

// What a token check learned: the account's name, and whether the token is good (nothing when
// the service could not tell).
struct PlexTokenCheck {
    std::optional<QString> account;
    std::optional<bool> valid;
};

// Where the account service and its sign-in page live.
struct PlexAccountSites {
    QUrl service;
    QUrl signInPage;

    static PlexAccountSites standard(); // the real ones, unless the build names others
};

// Signs the user in to a Plex account through the browser with a PIN and checks stored tokens.
class PlexAuth {
public:
    static constexpr qint64 pollIntervalMs = 2'000;
    static constexpr qint64 pollLimitMs = 300'000;

    explicit PlexAuth(PlexIdentity identity, PlexAccountSites sites = PlexAccountSites::standard(),
                      ks::Clock& clock = ks::Clock::system());

    QCoro::Task<PlexPin> createPin();
    // The sign-in page for the PIN; its parameters stand in the fragment.
    QUrl authUrl(const PlexPin& pin) const;
    // The account token once the user has signed in, nothing before.
    QCoro::Task<std::optional<QString>> checkPin(PlexPin pin);
    QCoro::Task<PlexTokenCheck> validateToken(QString token);

    // Checks the PIN every 2 s until it gives a token; a PlexAuthException ends the wait, other
    // failures of one check are passed over, and after 300 s it fails with "Sign-in timed out".
    QCoro::Task<QString> waitForToken(PlexPin pin);
    // The whole sign-in: a new PIN, its page opened in the browser, and the wait for the token.
    QCoro::Task<QString> signIn(platform::UrlOpener& browser);

private:
    QCoro::Task<plex::Answer> call(QByteArray method, QString pathAndQuery, std::optional<QString> token);

    PlexIdentity identity_;
    PlexAccountSites sites_;
    ks::Clock& clock_;
    QNetworkAccessManager network_;
};

} // namespace app
