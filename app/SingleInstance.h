#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

// The lock that keeps a second copy of the program from running: a lock file held for the whole
// run. A lock left by a copy that crashed is taken over.
class SingleInstance {
public:
    explicit SingleInstance(const QString& lockPath);
    // True when this process holds the lock; false when another running copy does.
    bool acquired() const { return m_acquired; }
    // The lock file's default place: "Korvane.lock" in the user's runtime folder.
    static QString defaultLockPath();

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_acquired = false;
};
