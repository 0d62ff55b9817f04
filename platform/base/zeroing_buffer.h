#pragma once

// A byte buffer for secrets (passwords a user types): every byte it lets go of is overwritten
// with zeros first. Bytes are wiped when they are replaced or removed, when the buffer is
// cleared, when it grows into new storage (the old storage is wiped before it is freed) and
// when it is destroyed. Storage past the end of the content is always zero.
//
// Unlike std::string it never keeps bytes inside the object itself (no small-string
// storage), so every byte lives in storage from the allocator and is wiped there.

#include <string.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace platform {

// Overwrites `size` bytes at `data` with zeros; the compiler may not leave this out.
inline void wipe_bytes(void* data, std::size_t size) noexcept {
    if (data != nullptr && size > 0) {
        explicit_bzero(data, size);
    }
}

template <class Allocator = std::allocator<char>>
class basic_zeroing_buffer {
    using traits = std::allocator_traits<Allocator>;

public:
    using size_type = std::size_t;
    static constexpr size_type npos = static_cast<size_type>(-1);

    basic_zeroing_buffer() = default;
    explicit basic_zeroing_buffer(const Allocator& alloc) : alloc_(alloc) {}
    explicit basic_zeroing_buffer(std::string_view bytes, const Allocator& alloc = Allocator())
        : alloc_(alloc) {
        assign(bytes);
    }
    basic_zeroing_buffer(const basic_zeroing_buffer& other)
        : alloc_(traits::select_on_container_copy_construction(other.alloc_)) {
        assign(other.view());
    }
    basic_zeroing_buffer(basic_zeroing_buffer&& other) noexcept
        : alloc_(std::move(other.alloc_)),
          data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    basic_zeroing_buffer& operator=(const basic_zeroing_buffer& other) {
        if (this != &other) {
            assign(other.view());
        }
        return *this;
    }
    basic_zeroing_buffer& operator=(basic_zeroing_buffer&& other) noexcept {
        if (this != &other) {
            release();
            alloc_ = other.alloc_;
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
        }
        return *this;
    }
    ~basic_zeroing_buffer() { release(); }

    size_type size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const char* data() const noexcept { return data_; }
    unsigned char at_byte(size_type i) const { return static_cast<unsigned char>(view().at(i)); }
    std::string_view view() const noexcept { return {data_, size_}; }
    std::string_view substr(size_type pos, size_type count = npos) const {
        return view().substr(pos, count);
    }

    // Replaces the content; the bytes replaced are wiped.
    void assign(std::string_view bytes) {
        if (bytes.size() > capacity_) {
            // `bytes` may lie inside this buffer: copy before the old storage goes.
            basic_zeroing_buffer grown(alloc_);
            grown.reserve(bytes.size());
            std::copy(bytes.begin(), bytes.end(), grown.data_);
            grown.size_ = bytes.size();
            *this = std::move(grown);
            return;
        }
        std::copy(bytes.begin(), bytes.end(), data_);
        shrink_to(bytes.size());
    }

    // Inserts `bytes` before position `pos` (at most the size).
    void insert(size_type pos, std::string_view bytes) {
        if (pos > size_) {
            throw std::out_of_range("zeroing buffer insert position");
        }
        if (bytes.empty()) {
            return;
        }
        if (data_ != nullptr && !std::less<const char*>()(bytes.data(), data_) &&
            std::less<const char*>()(bytes.data(), data_ + capacity_)) {
            const basic_zeroing_buffer own_copy(bytes, alloc_);
            insert(pos, own_copy.view());
            return;
        }
        if (size_ + bytes.size() > capacity_) {
            basic_zeroing_buffer grown(alloc_);
            grown.reserve(std::max(size_ + bytes.size(), capacity_ * 2));
            std::copy(data_, data_ + pos, grown.data_);
            std::copy(bytes.begin(), bytes.end(), grown.data_ + pos);
            std::copy(data_ + pos, data_ + size_, grown.data_ + pos + bytes.size());
            grown.size_ = size_ + bytes.size();
            *this = std::move(grown);
            return;
        }
        std::copy_backward(data_ + pos, data_ + size_, data_ + size_ + bytes.size());
        std::copy(bytes.begin(), bytes.end(), data_ + pos);
        size_ += bytes.size();
    }

    // Removes up to `count` bytes from `pos`; the bytes freed at the end are wiped.
    void erase(size_type pos, size_type count = npos) {
        if (pos > size_) {
            throw std::out_of_range("zeroing buffer erase position");
        }
        count = std::min(count, size_ - pos);
        std::copy(data_ + pos + count, data_ + size_, data_ + pos);
        shrink_to(size_ - count);
    }

    void push_back(char byte) { insert(size_, std::string_view(&byte, 1)); }

    // Wipes the content; the storage stays for reuse.
    void clear() noexcept { shrink_to(0); }

    void reserve(size_type wanted) {
        if (wanted <= capacity_) {
            return;
        }
        char* fresh = traits::allocate(alloc_, wanted);
        std::fill(fresh, fresh + wanted, '\0');
        std::copy(data_, data_ + size_, fresh);
        const size_type kept = size_;
        release();
        data_ = fresh;
        size_ = kept;
        capacity_ = wanted;
    }

private:
    void shrink_to(size_type new_size) noexcept {
        if (new_size < size_) {
            wipe_bytes(data_ + new_size, size_ - new_size);
        }
        size_ = new_size;
    }

    void release() noexcept {
        if (data_ != nullptr) {
            wipe_bytes(data_, capacity_);
            traits::deallocate(alloc_, data_, capacity_);
        }
        data_ = nullptr;
        size_ = 0;
        capacity_ = 0;
    }

    [[no_unique_address]] Allocator alloc_{};
    char* data_ = nullptr;
    size_type size_ = 0;
    size_type capacity_ = 0;
};

using zeroing_buffer = basic_zeroing_buffer<>;

}  // namespace platform
