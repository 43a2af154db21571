#pragma once
// What a disk channel has written and not yet handed to the host: one buffer
// for the channel's life, appended to in place, and the copy of short texts
// into it that a listing's lines need, a few moves instead of a call each.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>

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

// Copies bytes to out; returns the place after them. Up to 64 bytes go as
// two overlapping fixed-size pieces, which the compiler turns into moves.
[[gnu::always_inline]] inline char* put(char* out, std::string_view bytes) {
    const char* in = bytes.data();
    const std::size_t n = bytes.size();
    const auto pieces = [&](auto size) {
        std::memcpy(out, in, size);
        std::memcpy(out + n - size, in + n - size, size);
    };
    if (n <= 16) {
        if (n >= 8) {
            pieces(std::integral_constant<std::size_t, 8>{});
        } else if (n >= 4) {
            pieces(std::integral_constant<std::size_t, 4>{});
        } else if (n > 0) {
            out[0] = in[0];
            out[n / 2] = in[n / 2];
            out[n - 1] = in[n - 1];
        }
    } else if (n <= 32) {
        pieces(std::integral_constant<std::size_t, 16>{});
    } else if (n <= 64) {
        pieces(std::integral_constant<std::size_t, 32>{});
    } else {
        std::memcpy(out, in, n);
    }
    return out + n;
}

}  // namespace dos
