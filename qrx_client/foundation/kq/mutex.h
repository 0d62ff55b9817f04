#pragma once

#include "platform/base/critical_section.h"

namespace kq {

// Base of the classes that must not be copied.
class copy_disable {
protected:
    copy_disable() = default;
    ~copy_disable() = default;

public:
    copy_disable(const copy_disable&) = delete;
    copy_disable& operator=(const copy_disable&) = delete;
};

// A lock behind an interface, so that holders need not know its kind.
class mutex_base {
public:
    virtual ~mutex_base() = default;
    virtual int kind() = 0;
    virtual bool open() = 0;
    virtual bool close() = 0;
    // -2 when the lock cannot wait with a time-out.
    virtual int timed_lock(int ms) = 0;
    virtual bool lock() = 0;
    // false when the lock cannot be tried without waiting.
    virtual bool try_lock() = 0;
    virtual bool unlock() = 0;
};

// A critical section: the owning thread may enter it again.
class thread_mutex : private copy_disable {
public:
    void lock() { section_.Lock(); }
    void unlock() { section_.Unlock(); }

private:
    CCriticalSection section_;
};

// `mutex_base` over a `thread_mutex`; the guard of the process-wide singletons.
class mutex_adapter final : public mutex_base {
public:
    int kind() override { return 1; }
    bool open() override { return true; }
    bool close() override { return true; }
    int timed_lock(int) override { return -2; }
    bool lock() override {
        mutex_.lock();
        return true;
    }
    bool try_lock() override { return false; }
    bool unlock() override {
        mutex_.unlock();
        return true;
    }

private:
    thread_mutex mutex_;
};

// Holds a `mutex_adapter` for the life of the guard.
class adapter_guard : private copy_disable {
public:
    explicit adapter_guard(mutex_adapter& mutex) : mutex_(mutex) { mutex_.lock(); }
    ~adapter_guard() { mutex_.unlock(); }

private:
    mutex_adapter& mutex_;
};

// Holds a `thread_mutex` for the life of the guard.
class mutex_guard : private copy_disable {
public:
    explicit mutex_guard(thread_mutex& mutex) : mutex_(mutex) { mutex_.lock(); }
    ~mutex_guard() { mutex_.unlock(); }

private:
    thread_mutex& mutex_;
};

// The synchronisation kinds a thread service is built with.
struct MT_SYN_TRAITS {
    using mutex_type = thread_mutex;
};

}  // namespace kq
