/*
 * CSingleLock tracks through locked_ whether it holds its section, so repeated Lock calls enter
 * the re-entrant section only once and the destructor leaves it only when held.
 */
#include "platform/base/critical_section.h"

bool CCriticalSection::Lock() {
    lock_.lock();
    return true;
}

bool CCriticalSection::Unlock() {
    lock_.unlock();
    return true;
}

CSingleLock::CSingleLock(CCriticalSection* section, bool initial_lock) : section_(section) {
    if (initial_lock)
        Lock();
}

CSingleLock::~CSingleLock() { Unlock(); }

bool CSingleLock::Lock() {
    if (!locked_)
        locked_ = section_->Lock();
    return locked_;
}

bool CSingleLock::Unlock() {
    if (!locked_)
        return false;
    locked_ = false;
    return section_->Unlock();
}
