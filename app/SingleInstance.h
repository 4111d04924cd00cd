#pragma once

#include <QString>

// The lock that keeps a second copy of the program from running: a file locked by the system
// (flock) for the whole run. The system drops the lock with the process, however it ends, so
// only a running copy can hold it: what the file holds, a left-over file of a copy that crashed,
// an empty or garbled file, a folder, a link or a pipe of that name never stops a start. Whatever
// is in the way is taken over; when no lock can be made at all, the program runs without one.
class SingleInstance {
public:
    enum class Outcome {
        Acquired,       // this process holds the lock
        HeldByAnother,  // a running copy holds it
        Unavailable,    // no lock could be made (see failure())
    };

    explicit SingleInstance(const QString& lockPath);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Outcome outcome() const { return m_outcome; }
    // True when this process holds the lock.
    bool acquired() const { return m_outcome == Outcome::Acquired; }
    // Why no lock could be made, in French, when the outcome is Unavailable.
    QString failure() const { return m_failure; }
    const QString& path() const { return m_path; }

    // The lock file's default place: "Korvane.lock" in the user's runtime folder.
    static QString defaultLockPath();

private:
    QString m_path;
    int m_fd = -1;
    Outcome m_outcome = Outcome::Unavailable;
    QString m_failure;
};
