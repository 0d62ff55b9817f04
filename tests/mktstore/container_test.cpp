// The lists of a store: cursor, removal and walking rules. The lists hold pointers only; they
// never take or drop a reference on their own.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/interface/istock_mgr.h"
#include "tests/mktstore/plugin_library.h"
#include "tests/mktstore/probe_record.h"

namespace {

using namespace vex::mkst;
using mktstore_test::plugin;
using mktstore_test::probe_record;
using vex::tt::object_holder;

// A store's period-6 K-line list filled with test-owned records named by letters; the
// records outlive the list, which is emptied without releasing them.
class ListTest : public testing::Test {
public:
    // Creates 26 records, one per letter 'a' to 'z'; each one counts its own deletion in
    // deletions_.
    void SetUp() override {
        ASSERT_TRUE(plugin().create(mgr_, MKST_TYPE_STOCK_MGR));
        for (int i = 0; i < 26; ++i) {
            records_.push_back(std::make_unique<probe_record<ikdata_t>>(&deletions_));
        }
    }

    // No list operation released an element.
    void TearDown() override {
        // Empties the list before the records are destroyed; deletions_ still being 0 shows that
        // neither clear nor any earlier list call released an element.
        list()->clear();
        EXPECT_EQ(deletions_, 0);
    }

    kdata_list* list() { return mgr_->get_kdata_6(); }

    ikdata_t* element(char letter) {
        // The letter is an offset from 'a', so 'c' selects records_[2]; only lower-case letters
        // are valid.
        return records_[static_cast<std::size_t>(letter - 'a')].get();
    }

    void fill(const std::string& letters) {
        for (char c : letters) {
            list()->push_back(element(c));
        }
    }

    // The list as letters; '-' stands for an empty (null) slot.
    std::string contents() {
        std::string text;
        // Walks the list with its own cursor, so after any call to contents the cursor is left at
        // the end.
        for (list()->move_first(); !list()->is_end(); list()->move_next()) {
            text += name_of(list()->get());
        }
        return text;
    }

    char name_of(ikdata_t* record) {
        if (record == nullptr) {
            return '-';
        }
        // Identity search over the records; '?' marks a pointer that does not belong to them.
        for (std::size_t i = 0; i < records_.size(); ++i) {
            if (records_[i].get() == record) {
                return static_cast<char>('a' + i);
            }
        }
        return '?';
    }

    // move_to(n) leaves the cursor on the element at index n; an n equal to the size puts it at
    // the end.
    void move_to(std::size_t index) {
        list()->move_first();
        for (std::size_t i = 0; i < index; ++i) {
            list()->move_next();
        }
    }

private:
    object_holder<istock_mgr> mgr_;
    int deletions_ = 0;
    std::vector<std::unique_ptr<probe_record<ikdata_t>>> records_;
};

// Matches an element when it is the very same pointer as one of the wanted records.
struct equal_to_letter : kdata_list::predicate {
    explicit equal_to_letter(std::vector<ikdata_t*> wanted) : wanted_(std::move(wanted)) {}
    bool operator()(ikdata_t* element) override {
        for (ikdata_t* w : wanted_) {
            if (w == element) {
                return true;
            }
        }
        return false;
    }
    std::vector<ikdata_t*> wanted_;
};

struct remove_case {
    const char* before;
    char value;
    const char* after;
};

// remove shifts the non-matching elements forward and fills the freed slots at the back with null,
// so "abxcx" without 'x' becomes "abc--" and still has size 5.
TEST_F(ListTest, RemoveKeepsTheSizeAndMovesTheOthersToTheFront) {
    const remove_case cases[] = {
        {"abxcx", 'x', "abc--"},  // a value present twice in a list of five
        {"abc", 'z', "abc"},      // absent: nothing moves
        {"xx", 'x', "--"},       {"xab", 'x', "ab-"}, {"", 'x', ""},
    };
    for (const remove_case& c : cases) {
        list()->clear();
        fill(c.before);
        list()->remove(element(c.value));
        EXPECT_EQ(contents(), c.after) << c.before << " without " << c.value;
        // The size stays the length of the original letters even when null slots appear at the
        // back.
        EXPECT_EQ(list()->size(), std::string(c.before).size());
    }
}

// Unlike remove, remove_erase shrinks the list, so "axbx" without 'x' becomes "ab" with no null
// slots.
TEST_F(ListTest, RemoveEraseDropsEveryEqualElement) {
    const remove_case cases[] = {
        {"axbx", 'x', "ab"},
        {"abc", 'z', "abc"},
        {"xxx", 'x', ""},
    };
    for (const remove_case& c : cases) {
        list()->clear();
        fill(c.before);
        list()->remove_erase(element(c.value));
        EXPECT_EQ(contents(), c.after) << c.before << " without " << c.value;
    }
}

TEST_F(ListTest, RemoveIfKeepsTheSizeAndTheOrderOfTheRest) {
    fill("abcde");
    equal_to_letter b_or_d({element('b'), element('d')});
    // Removes both 'b' and 'd' in one pass; the survivors keep their order and two null slots take
    // the freed places.
    list()->remove_if(&b_or_d);
    EXPECT_EQ(contents(), "ace--");
    EXPECT_EQ(list()->size(), 5u);
}

struct erase_case {
    std::size_t cursor;
    const char* after;
    char at_cursor;  // '\0': the cursor is at the end
};

// For example, erasing at cursor 1 of "abcd" gives "acd" and leaves the cursor on 'c'.
TEST_F(ListTest, EraseLeavesTheCursorOnTheFollowingElement) {
    const erase_case cases[] = {
        {0, "bcd", 'b'},
        {1, "acd", 'c'},
        {3, "abc", '\0'},  // the last element: the cursor is then at the end
    };
    for (const erase_case& c : cases) {
        list()->clear();
        fill("abcd");
        move_to(c.cursor);
        list()->erase();
        if (c.at_cursor == '\0') {
            EXPECT_TRUE(list()->is_end()) << c.cursor;
        } else {
            ASSERT_FALSE(list()->is_end()) << c.cursor;
            EXPECT_EQ(name_of(list()->get()), c.at_cursor) << c.cursor;
        }
        EXPECT_EQ(contents(), c.after) << c.cursor;
    }
}

TEST_F(ListTest, CursorAtTheEndChangesNothing) {
    fill("ab");
    move_to(2);
    ASSERT_TRUE(list()->is_end());
    EXPECT_EQ(list()->get(), nullptr);
    // At the end there is no slot to fill, so 'z' is not placed anywhere.
    list()->set(element('z'));
    list()->erase();
    list()->move_next();
    EXPECT_TRUE(list()->is_end());
    EXPECT_EQ(contents(), "ab");

    list()->clear();
    // move_first on an empty list lands directly at the end.
    list()->move_first();
    EXPECT_TRUE(list()->is_end());
    EXPECT_TRUE(list()->empty());
    EXPECT_EQ(list()->get(), nullptr);
}

TEST_F(ListTest, ACursorLeftBehindByAClearReadsAsTheEnd) {
    fill("abc");
    // The cursor sits on index 2 before the clear; afterwards it must read as the end rather than
    // as a stale slot.
    move_to(2);
    list()->clear();
    EXPECT_TRUE(list()->is_end());
    EXPECT_EQ(list()->get(), nullptr);
}

TEST_F(ListTest, SetReplacesTheElementAtTheCursor) {
    fill("abc");
    move_to(1);
    list()->set(element('z'));
    EXPECT_EQ(contents(), "azc");
}

TEST_F(ListTest, FindIfMovesTheCursorOnlyWhenAsked) {
    fill("abcbd");
    equal_to_letter b({element('b')});
    move_to(4);
    // With false, find_if only reports a match and the cursor stays on 'd' at index 4.
    EXPECT_TRUE(list()->find_if(&b, false));
    EXPECT_EQ(name_of(list()->get()), 'd');
    // With true, the cursor moves to the first match from the front; the move_next that follows
    // reaches 'c', which proves the cursor was on index 1 and not on the 'b' at index 3.
    EXPECT_TRUE(list()->find_if(&b, true));
    EXPECT_EQ(name_of(list()->get()), 'b');
    list()->move_next();
    EXPECT_EQ(name_of(list()->get()), 'c');  // the first match, not a later one

    equal_to_letter z({element('z')});
    EXPECT_FALSE(list()->find_if(&z, true));
    // A search with no match leaves the cursor where it was.
    EXPECT_EQ(name_of(list()->get()), 'c');
    // count_if counts every match, so the two 'b's give 2.
    EXPECT_EQ(list()->count_if(&b), 2);
    EXPECT_EQ(list()->count_if(&z), 0);
}

TEST_F(ListTest, ForEachVisitsInOrderAndClearEachThenEmpties) {
    struct collect : kdata_list::functor {
        explicit collect(ListTest* t) : test(t) {}
        void operator()(ikdata_t* e) override { seen += test->name_of(e); }
        ListTest* test;
        std::string seen;
    };
    fill("cab");
    collect walk(this);
    // for_each visits the elements in list order without changing the list.
    list()->for_each(&walk);
    EXPECT_EQ(walk.seen, "cab");
    EXPECT_EQ(list()->size(), 3u);

    collect clearing(this);
    // clear_each visits every element in the same order and then empties the list.
    list()->clear_each(&clearing);
    EXPECT_EQ(clearing.seen, "cab");
    EXPECT_TRUE(list()->empty());
}

TEST_F(ListTest, ListsAreNamedAfterTheirElements) {
    object_holder<istock_mgr> mgr;
    ASSERT_TRUE(plugin().create(mgr, MKST_TYPE_STOCK_MGR));
    // Each list reports the interface name of the records it holds.
    EXPECT_STREQ(mgr->get_kdata_2()->interface_name(), "ikdata_t");
    EXPECT_STREQ(mgr->get_report_list()->interface_name(), "ireport_t");
    EXPECT_STREQ(mgr->get_minute_list()->interface_name(), "iminute_t");
    // The list's own lock exists and can be taken and left.
    mgr->get_minute_list()->lock();
    mgr->get_minute_list()->unlock();
}

}  // namespace
