#pragma once

// A list of element pointers with one cursor. The list never takes or drops references by
// itself: what happens to an element's reference is up to whoever puts it in or takes it out
// (push_back hands the caller's reference to the list; clear, set and erase drop nothing).
//
// get, set, move_next and erase with the cursor at the end do nothing (get gives null), and a
// cursor left behind by another change of the list stays safe to use but may stand anywhere.

#include "include/interface/interface_base.h"

namespace vex::tt {

template <class T>
class istd_container : public interface_base {
public:
    // A test applied to one element.
    class predicate {
    public:
        virtual ~predicate() = default;
        virtual bool operator()(T* element) = 0;
    };

    // An action applied to one element.
    class functor {
    public:
        virtual ~functor() = default;
        virtual void operator()(T* element) = 0;
    };

    virtual unsigned size() = 0;

    virtual void move_first() = 0;
    virtual void move_next() = 0;
    virtual bool is_end() = 0;
    virtual T* get() = 0;
    virtual void set(T* element) = 0;

    virtual void push_back(T* element) = 0;
    virtual void clear() = 0;
    virtual bool empty() = 0;

    // Moves the elements unequal to `element` to the front in their order; the size stays and
    // the slots behind them hold null.
    virtual void remove(T* element) = 0;

    // Erases every element equal to `element`.
    virtual void remove_erase(T* element) = 0;

    // Erases the element at the cursor; the cursor then stands on the one that followed.
    virtual void erase() = 0;

    // With `move` the cursor is placed on the first element that passes.
    virtual bool find_if(predicate* test, bool move) = 0;
    virtual int count_if(predicate* test) = 0;

    // Moves the elements that fail `test` to the front in their order; the size stays and the
    // slots behind them hold null.
    virtual void remove_if(predicate* test) = 0;

    // Applies `action` to every element in order, then empties the list.
    virtual void clear_each(functor* action) = 0;
    virtual void for_each(functor* action) = 0;

    // The list's own lock; the store's lock is what guards a product's lists in practice.
    virtual void lock() = 0;
    virtual void unlock() = 0;
};

}  // namespace vex::tt
