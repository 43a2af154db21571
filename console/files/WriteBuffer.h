#pragma once
// What a disk channel has written and not yet handed to the host: one buffer
// for the channel's life, appended to in place; a listing's lines are copied
// into it with put.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "text/TextBytes.h"

namespace dos {

class WriteBuffer {
public:
    void reserve(std::size_t capacity) {
        if (capacity <= capacity_) return;
        auto larger = std::make_unique_for_overwrite<char[]>(capacity);
        if (size_ > 0) std::memcpy(larger.get(), bytes_.get(), size_);
        bytes_ = std::move(larger);
        capacity_ = capacity;
    }
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    const char* data() const { return bytes_.get(); }
    // Whether count more bytes fit, in what is allocated and within limit.
    bool hasRoom(std::size_t count, std::size_t limit) const {
        return size_ + count <= std::min(capacity_, limit);
    }
    // Room for count more bytes at the end, counted from now on: the caller
    // fills them.
    char* extend(std::size_t count) {
        if (size_ + count > capacity_) reserve(std::max({2 * capacity_, size_ + count, std::size_t{1}}));
        char* room = bytes_.get() + size_;
        size_ += count;
        return room;
    }
    // The host has taken the first count bytes.
    void dropFront(std::size_t count) {
        if (count == 0) return;
        std::memmove(bytes_.get(), bytes_.get() + count, size_ - count);
        size_ -= count;
    }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace dos
