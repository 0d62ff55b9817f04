/*
 * These tests check the reference-counting rules of interface_base and two helpers built on them.
 * A new object is deleted by a single release, add_ref and dec_ref return the new count, and only
 * a count reaching zero through release deletes. share_alloc ignores release unless its own flag
 * is set, so it can live on the stack or be deleted by its owner. object_holder takes a pointer
 * through the void** slot from receive() and releases it at scope end, on reset, or when a second
 * pointer is received, even for an interface reached through a virtual base.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "include/interface/ialloc.h"
#include "include/interface/idll.h"
#include "include/interface/ilog.h"
#include "include/interface/imain.h"
#include "include/interface/object_holder.h"

namespace {

using vex::tt::interface_base;

// Counts its own deletions so the tests can see when the last reference went.
class counted : public interface_base {
public:
    // The counter must outlive the object, since the destructor increments it through this
    // pointer.
    explicit counted(int* deleted) : deleted_(deleted) {}
    ~counted() override { ++*deleted_; }
    bool query_interface(void**, const char*) override { return false; }
    const char* interface_name() override { return "counted"; }

private:
    int* deleted_;
};

// The log interface reaches interface_base through a virtual base, as plug-ins do.
class virtual_log : public vex::tt::ilog {
public:
    explicit virtual_log(int* deleted) : deleted_(deleted) {}
    ~virtual_log() override { ++*deleted_; }
    bool query_interface(void**, const char*) override { return false; }
    const char* interface_name() override { return "ilog"; }
    int write(int, const char*, int, const char*, int) override { return 0; }
    bool is_enabled(int) override { return true; }
    void set_module(const char*, int) override {}
    void load_config(const char*, const char*) override {}

private:
    int* deleted_;
};

TEST(ReferenceRules, FreshObjectIsDeletedByOneRelease) {
    int deleted = 0;
    (new counted(&deleted))->release();
    EXPECT_EQ(deleted, 1);
}

TEST(ReferenceRules, AddRefNeedsASecondRelease) {
    int deleted = 0;
    auto* object = new counted(&deleted);
    EXPECT_EQ(object->add_ref(), 2);
    object->release();
    EXPECT_EQ(deleted, 0);
    object->release();
    EXPECT_EQ(deleted, 1);
}

TEST(ReferenceRules, CountsReportTheNewValue) {
    int deleted = 0;
    auto* object = new counted(&deleted);
    EXPECT_EQ(object->add_ref(), 2);
    EXPECT_EQ(object->add_ref(), 3);
    // dec_ref lowers the count without deleting, even down to 1. Only the final release, from 1 to
    // zero, destroys the object.
    EXPECT_EQ(object->dec_ref(), 2);
    EXPECT_EQ(object->dec_ref(), 1);
    object->release();
    EXPECT_EQ(deleted, 1);
}

TEST(ReferenceRules, QueryByIdDefaultsToNothing) {
    int deleted = 0;
    auto* object = new counted(&deleted);
    void* out = nullptr;
    // A failed lookup leaves the out pointer untouched at null.
    EXPECT_FALSE(object->query_by_id(&out, 5007));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object->spare_value(), 0);
    object->release();
}

TEST(ReferenceRules, HostAllocatorSurvivesRelease) {
    vex::tt::share_alloc allocator;  // deleted by its owner only
    // Both releases are no-ops, so a stack allocator is never deleted through its reference count.
    allocator.release();
    allocator.release();
    EXPECT_STREQ(allocator.interface_name(), "ishare_alloc");
    void* out = nullptr;
    // The allocator answers to no other interface name, so the out pointer stays null.
    EXPECT_FALSE(allocator.query_interface(&out, "ialloc"));

    void* block = allocator.alloc(16);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, 16);
    allocator.free(block);
    // Freeing a null pointer is accepted and has no effect.
    allocator.free(nullptr);
}

// An allocator that counts its own deletions.
class counted_alloc final : public vex::tt::share_alloc {
public:
    explicit counted_alloc(int* deleted) : deleted_(deleted) {}
    ~counted_alloc() override { ++*deleted_; }

private:
    int* deleted_;
};

TEST(ReferenceRules, OnlyAnOwnedAllocatorDeletesItself) {
    int deleted = 0;
    auto* hosts = new counted_alloc(&deleted);
    hosts->release();
    EXPECT_EQ(deleted, 0);
    delete hosts;  // its owner deletes it
    EXPECT_EQ(deleted, 1);

    auto* owned = new counted_alloc(&deleted);
    // Setting own turns the next release into self-deletion, taking the counter from 1 to 2.
    owned->own = true;
    owned->release();
    EXPECT_EQ(deleted, 2);
}

TEST(ObjectHolder, ReleasesOnceAtScopeEnd) {
    int deleted = 0;
    auto* object = new counted(&deleted);
    // The extra reference is for the holder to drop at scope end. The count goes 2 to 1, so the
    // object survives until the explicit release.
    object->add_ref();
    {
        vex::tt::object_holder<counted> holder;
        EXPECT_FALSE(holder);
        *holder.receive() = static_cast<void*>(object);
        EXPECT_EQ(holder.get(), object);
    }
    EXPECT_EQ(deleted, 0);
    object->release();
    EXPECT_EQ(deleted, 1);
}

TEST(ObjectHolder, ReleasesThroughAVirtualBase) {
    int deleted = 0;
    {
        vex::tt::object_holder<vex::tt::ilog> holder;
        *holder.receive() =
            static_cast<void*>(static_cast<vex::tt::ilog*>(new virtual_log(&deleted)));
        EXPECT_TRUE(holder->is_enabled(1040));
    }
    EXPECT_EQ(deleted, 1);
}

TEST(ObjectHolder, ReceivingAgainReleasesThePrevious) {
    int deleted = 0;
    vex::tt::object_holder<counted> holder;
    *holder.receive() = static_cast<void*>(new counted(&deleted));
    *holder.receive() = static_cast<void*>(new counted(&deleted));
    EXPECT_EQ(deleted, 1);
    holder.reset();
    EXPECT_EQ(deleted, 2);
}

}  // namespace
