#pragma once

#include <mutex>

// A critical section: a lock the owning thread may enter again.
class CCriticalSection {
public:
    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    bool Lock();
    bool Unlock();

private:
    std::recursive_mutex lock_;
};

// Scoped hold of a critical section: whatever it still holds is left on destruction.
class CSingleLock {
public:
    explicit CSingleLock(CCriticalSection* section, bool initial_lock = false);
    ~CSingleLock();
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

    bool Lock();
    // False when this lock does not hold the section.
    bool Unlock();
    bool IsLocked() const { return locked_; }

private:
    CCriticalSection* section_;
    bool locked_ = false;
};
