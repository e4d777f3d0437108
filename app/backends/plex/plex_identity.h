#pragma once

#include "app/backends/plex/plex_http.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace app {

// The protected store where the client identifier is kept, read and written by key.
class PlexSecrets {
public:
    virtual ~PlexSecrets() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Stores the text under the key; nothing deletes the key.
    virtual QCoro::Task<void> write(QString key, std::optional<QString> text) = 0;
};

// This computer as the client headers describe it.
struct PlexDevice {
    QString platform;        // the operating system's name, such as "Linux"
    QString platformVersion; // its version text
    QString device;
    QString deviceName; // the host name

    static PlexDevice thisComputer();
};

// The program's one Plex client identity, shared by every Plex object of the process, and the
// headers that every request to the account service and to media servers carries.
class PlexIdentity {
public:
    static constexpr const char* product = "Kestrand";
    static constexpr const char* version = "0.1.0";
    static constexpr const char* clientIdKey = "plex.clientId";

    explicit PlexIdentity(QString clientIdentifier, PlexDevice device = PlexDevice::thisComputer());

    // The identifier kept in the secret store, made and stored on first use.
    static QCoro::Task<PlexIdentity> load(PlexSecrets& secrets, PlexDevice device = PlexDevice::thisComputer());

    const QString& clientIdentifier() const { return clientIdentifier_; }
    const PlexDevice& device() const { return device_; }

    // Nine headers, and "X-Plex-Token" last when a token is given.
    plex::Headers headers(const std::optional<QString>& token = std::nullopt) const;

private:
    QString clientIdentifier_;
    PlexDevice device_;
};

} // namespace app
