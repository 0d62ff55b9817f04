// One thread updates a product's store under its lock, as the quote parser does, while
// others read through the operations that take the lock. None of them may ever see a record
// with members from two different updates.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "include/interface/istock_mgr.h"
#include "tests/mktstore/plugin_library.h"

namespace {

using namespace vex::mkst;
using mktstore_test::plugin;
using vex::tt::object_holder;

constexpr int kUpdates = 20000;
constexpr unsigned kMinuteLimit = 1000;

// Update n writes n into every number and a code of its own into the text; odd and even
// updates differ in length, so the text's storage changes between them.
std::string code_of(int n) {
    char text[64];
    if (n % 2 == 0) {
        std::snprintf(text, sizeof text, "XAU%d", n);
    } else {
        std::snprintf(text, sizeof text, "XAGCNY-LONG-PRODUCT-CODE-%d", n);
    }
    return text;
}

void write_update(istock_t* s, int n) {
    const double v = n;
    s->market = n;
    s->code->assign(code_of(n).c_str());
    s->quote_date = n;
    s->high = v;
    s->low = v;
    s->new_price = static_cast<float>(n);
    for (int i = 0; i < 5; ++i) {
        s->buy_price[i] = v;
        s->sell_price[i] = v;
        s->buy_volume[i] = v;
        s->sell_volume[i] = v;
    }
    s->trend = n;
}

// Empty when the record holds one update only; otherwise what disagrees.
std::string torn(const istock_t* s) {
    const int n = s->market;
    const double v = n;
    bool same = s->quote_date == n && s->high == v && s->low == v &&
                s->new_price == static_cast<float>(n) && s->trend == n &&
                std::strcmp(s->code->c_str(), code_of(n).c_str()) == 0;
    for (int i = 0; i < 5; ++i) {
        same = same && s->buy_price[i] == v && s->sell_price[i] == v && s->buy_volume[i] == v &&
               s->sell_volume[i] == v;
    }
    if (same) {
        return {};
    }
    return "market " + std::to_string(n) + " code " + s->code->c_str() + " date " +
           std::to_string(s->quote_date) + " high " + std::to_string(s->high);
}

// The parser's update: the record, then a minute point, the list emptied at its limit.
void parser_thread(istock_mgr* mgr, std::atomic<bool>* failed) {
    for (int n = 1; n <= kUpdates && !*failed; ++n) {
        mgr->lock();
        write_update(mgr->get_stock(), n);
        void* out = nullptr;
        if (!plugin().root()->query_by_id(&out, MKST_TYPE_MINUTE)) {
            *failed = true;
        } else {
            auto* point = static_cast<iminute_t*>(out);
            point->code->assign(mgr->get_stock()->code->c_str());
            point->price = static_cast<float>(n);
            minute_list* minutes = mgr->get_minute_list();
            if (minutes->size() == kMinuteLimit) {
                mgr->clear_minutes(false);
            }
            minutes->push_back(point);  // the list owns it now
        }
        mgr->unlock();
    }
}

TEST(StoreUnderLock, ReadersThatTakeTheLockNeverSeeATornRecord) {
    object_holder<istock_mgr> mgr;
    ASSERT_TRUE(plugin().create(mgr, MKST_TYPE_STOCK_MGR));
    write_update(mgr->get_stock(), 0);

    std::atomic<bool> failed{false};
    std::atomic<bool> done{false};
    std::string clone_fault;
    std::string locked_fault;
    std::string code_fault;

    // clone_stock takes the store's lock itself.
    std::thread cloner([&] {
        while (!done && clone_fault.empty()) {
            istock_t* raw = nullptr;
            if (!mgr->clone_stock(&raw)) {
                clone_fault = "clone_stock failed";
                break;
            }
            object_holder<istock_t> copy;
            *copy.receive() = raw;
            clone_fault = torn(copy.get());
        }
    });

    // A reader that needs a consistent view takes lock() around its reads, record and
    // minute list alike.
    std::thread locked_reader([&] {
        while (!done && locked_fault.empty()) {
            mgr->lock();
            locked_fault = torn(mgr->get_stock());
            minute_list* minutes = mgr->get_minute_list();
            if (locked_fault.empty() && minutes->size() > kMinuteLimit) {
                locked_fault = "minute list above its limit";
            }
            float last = -1;
            for (minutes->move_first(); locked_fault.empty() && !minutes->is_end();
                 minutes->move_next()) {
                last = minutes->get()->price;
            }
            if (locked_fault.empty() && last >= 0 &&
                last != static_cast<float>(mgr->get_stock()->market)) {
                locked_fault = "last minute point is not the record's update";
            }
            mgr->unlock();
        }
    });

    // get_code takes the lock too: the text it copies is always one update's whole code.
    std::thread code_reader([&] {
        while (!done && code_fault.empty()) {
            vex::tt::istr* raw = nullptr;
            if (!mgr->get_code(&raw)) {
                code_fault = "get_code failed";
                break;
            }
            object_holder<vex::tt::istr> code;
            *code.receive() = raw;
            const std::string text = code->c_str();
            const bool whole = text.rfind("XAU", 0) == 0
                                   ? text.size() > 3 && text.find('-') == std::string::npos
                                   : text.rfind("XAGCNY-LONG-PRODUCT-CODE-", 0) == 0;
            if (!whole || text.size() != code->length()) {
                code_fault = "torn code " + text;
            }
        }
    });

    parser_thread(mgr.get(), &failed);
    done = true;
    cloner.join();
    locked_reader.join();
    code_reader.join();

    EXPECT_FALSE(failed);
    EXPECT_EQ(clone_fault, "");
    EXPECT_EQ(locked_fault, "");
    EXPECT_EQ(code_fault, "");
    EXPECT_EQ(mgr->get_stock()->market, kUpdates);
    EXPECT_EQ(mgr->get_minute_list()->size(),
              kUpdates % kMinuteLimit == 0 ? kMinuteLimit : kUpdates % kMinuteLimit);
}

// set_stock copies a whole record under the lock, so it is one update to the readers too.
TEST(StoreUnderLock, SetStockIsOneUpdateToLockingReaders) {
    object_holder<istock_mgr> mgr;
    ASSERT_TRUE(plugin().create(mgr, MKST_TYPE_STOCK_MGR));
    write_update(mgr->get_stock(), 0);

    std::atomic<bool> done{false};
    std::string fault;
    std::thread reader([&] {
        while (!done && fault.empty()) {
            istock_t* raw = nullptr;
            if (!mgr->clone_stock(&raw)) {
                fault = "clone_stock failed";
                break;
            }
            object_holder<istock_t> copy;
            *copy.receive() = raw;
            fault = torn(copy.get());
        }
    });

    object_holder<istock_t> source;
    bool copied = plugin().create(source, MKST_TYPE_STOCK);
    for (int n = 1; copied && n <= kUpdates; ++n) {
        write_update(source.get(), n);
        copied = mgr->set_stock(source.get());
    }
    done = true;
    reader.join();
    EXPECT_TRUE(copied);
    EXPECT_EQ(fault, "");
}

}  // namespace
