#pragma once

#include <QString>

#include <memory>

namespace platform {

// The one player of a profile: a lock on a file in the profile's data folder, held while the
// process lives. The system frees it when the process ends, by a crash too, so a lock is never
// left behind.
class ProfileLock {
public:
    enum class Outcome { taken, heldByAnother, unusable };

    // Tries once, without waiting. `unusable` when the folder or its lock file cannot be made.
    static Outcome tryTake(const QString& folder, std::unique_ptr<ProfileLock>& lock);

    ~ProfileLock();
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

    // The lock file's name in the folder.
    static QString fileName();

private:
    explicit ProfileLock(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
};

} // namespace platform
