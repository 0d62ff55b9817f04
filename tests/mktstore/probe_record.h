#pragma once

// A record made by the test itself, so that a test can see when a list or a store releases
// it: the last release deletes it and counts the deletion.

namespace mktstore_test {

template <class Iface>
class probe_record final : public Iface {
public:
    explicit probe_record(int* deletions) : deletions_(deletions) {}
    ~probe_record() override { ++*deletions_; }

    bool query_interface(void** /*out*/, const char* /*name*/) override { return false; }
    const char* interface_name() override { return "probe"; }
    bool clone(Iface** /*out*/) override { return false; }
    bool copy_from(const Iface* /*other*/) override { return false; }

private:
    int* deletions_;
};

}  // namespace mktstore_test
