#pragma once

// Makes one allocation of the calling thread fail, as when memory runs out: linked into a
// test program, it replaces the global operator new and delete (all on malloc and free).

// The n-th allocation (1 for the next) through operator new on this thread throws
// std::bad_alloc, or returns null for the nothrow forms; the allocations after it succeed.
void fail_nth_allocation(int n);

// Lets every allocation succeed again.
void allow_allocations();

// True while an armed failure has not happened yet.
bool allocation_failure_pending();
