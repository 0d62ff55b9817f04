/*
 * Holds one optional maker per kind of bottom page behind a single mutex. The register calls swap
 * a maker in under the lock, and each make call copies the maker under the lock and runs the copy
 * after releasing it.
 */
#include "qrx_client/frame/bottom_page_factory.h"

#include <utility>

template <class Page>
void bottom_page_factory::replace(maker<Page>& slot, maker<Page> make) {
    std::lock_guard guard(mutex_);
    slot = std::move(make);
}

void bottom_page_factory::register_hold_list(maker<hold_list_page> make) {
    replace(hold_list_, std::move(make));
}

void bottom_page_factory::register_order_list(maker<order_list_page> make) {
    replace(order_list_, std::move(make));
}

void bottom_page_factory::register_history_list(maker<history_list_page> make) {
    replace(history_list_, std::move(make));
}

void bottom_page_factory::register_log_list(maker<log_list_page> make) {
    replace(log_list_, std::move(make));
}

void bottom_page_factory::register_barter_list(maker<barter_list_page> make) {
    replace(barter_list_, std::move(make));
}

template <class Page>
std::unique_ptr<Page> bottom_page_factory::make(const maker<Page>& make) const {
    // The copy means a registration that replaces the slot meanwhile cannot change the function
    // while it runs.
    maker<Page> copy;
    {
        std::lock_guard guard(mutex_);
        copy = make;
    }
    // The maker runs outside the lock: it may build a whole dialog.
    return copy ? copy() : nullptr;
}

std::unique_ptr<hold_list_page> bottom_page_factory::make_hold_list() const {
    return make(hold_list_);
}

std::unique_ptr<order_list_page> bottom_page_factory::make_order_list() const {
    return make(order_list_);
}

std::unique_ptr<history_list_page> bottom_page_factory::make_history_list() const {
    return make(history_list_);
}

std::unique_ptr<log_list_page> bottom_page_factory::make_log_list() const {
    return make(log_list_);
}

std::unique_ptr<barter_list_page> bottom_page_factory::make_barter_list() const {
    return make(barter_list_);
}

bottom_page_factory& get_bottom_page_factory() {
    // A function-local static, built on the first call; the language makes that construction
    // happen once even when threads race to it.
    static bottom_page_factory factory;
    return factory;
}
