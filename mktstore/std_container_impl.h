#pragma once

// The plug-in's list: a vector of element pointers, a cursor and a lock of its own.
//
// The cursor is a position rather than an iterator, so that a cursor left behind by a change
// of the list can never reach freed memory: past the end it simply reads as the end.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "include/interface/istd_container.h"

namespace vex::mkst {

// `Traits::mutex_type` is the list's own lock.
template <class T, class Traits>
class std_container_impl final : public vex::tt::istd_container<T> {
public:
    using predicate = typename vex::tt::istd_container<T>::predicate;
    using functor = typename vex::tt::istd_container<T>::functor;

    // `name` is the element interface's name, which is also the list's.
    explicit std_container_impl(const char* name) : name_(name) {}

    bool query_interface(void** /*out*/, const char* /*name*/) override { return false; }
    const char* interface_name() override { return name_; }

    unsigned size() override { return static_cast<unsigned>(items_.size()); }

    void move_first() override { cursor_ = 0; }

    void move_next() override {
        if (!is_end()) {
            ++cursor_;
        }
    }

    bool is_end() override { return cursor_ >= items_.size(); }

    T* get() override { return is_end() ? nullptr : items_[cursor_]; }

    void set(T* element) override {
        if (!is_end()) {
            items_[cursor_] = element;
        }
    }

    void push_back(T* element) override { items_.push_back(element); }
    void clear() override { items_.clear(); }
    bool empty() override { return items_.empty(); }

    // The slots behind the kept elements are nulled rather than left holding copies of kept
    // pointers, which a later release of every element would release twice.
    void remove(T* element) override {
        std::fill(std::remove(items_.begin(), items_.end(), element), items_.end(), nullptr);
    }

    void remove_erase(T* element) override {
        items_.erase(std::remove(items_.begin(), items_.end(), element), items_.end());
    }

    void erase() override {
        if (!is_end()) {
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(cursor_));
        }
    }

    bool find_if(predicate* test, bool move) override {
        if (test == nullptr) {
            return false;
        }
        auto found = std::find_if(items_.begin(), items_.end(),
                                  [test](T* element) { return (*test)(element); });
        if (found == items_.end()) {
            return false;
        }
        if (move) {
            cursor_ = static_cast<std::size_t>(found - items_.begin());
        }
        return true;
    }

    int count_if(predicate* test) override {
        if (test == nullptr) {
            return 0;
        }
        return static_cast<int>(std::count_if(items_.begin(), items_.end(),
                                              [test](T* element) { return (*test)(element); }));
    }

    void remove_if(predicate* test) override {
        if (test == nullptr) {
            return;
        }
        auto kept_end = std::remove_if(items_.begin(), items_.end(),
                                       [test](T* element) { return (*test)(element); });
        std::fill(kept_end, items_.end(), nullptr);
    }

    void clear_each(functor* action) override {
        for_each(action);
        items_.clear();
    }

    void for_each(functor* action) override {
        if (action == nullptr) {
            return;
        }
        for (T* element : items_) {
            (*action)(element);
        }
    }

    void lock() override { lock_.lock(); }
    void unlock() override { lock_.unlock(); }

private:
    const char* name_;
    std::vector<T*> items_;
    std::size_t cursor_ = 0;
    typename Traits::mutex_type lock_;
};

}  // namespace vex::mkst
