#pragma once

#include <QString>

#include <memory>

namespace ks {

// Lets one scan of a library run at a time in this process. A scan claims its library (the
// database file and the library's id) before its worker starts; the worker holds the claim and
// lets go of it once it has closed its connection.
class LibraryScanGate {
public:
    class Claim {
    public:
        explicit Claim(QString key) : key_(std::move(key)) {}
        ~Claim();
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;

    private:
        QString key_;
    };

    // The claim, or none while another scan of the library holds one. Safe from any thread.
    static std::unique_ptr<Claim> tryClaim(const QString& databasePath, qint64 libraryId);
};

} // namespace ks
