#pragma once
// The blocks of one open file that reads have touched: reading a library field
// by field costs no system call per field, and seeks are free. A host failure
// throws DosError.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/HostCalls.h"

namespace dos {

class BlockCache {
public:
    // The bytes from offset to the end of the block that holds it; empty at
    // and past the end of the file. Valid until the next call.
    std::string_view from(HostCalls& host, int fd, std::int64_t offset);
    // The byte at offset, or -1 past the end.
    int byteAt(HostCalls& host, int fd, std::int64_t offset);
    // Copies what the file holds of [offset, offset + count) to out; returns
    // how many bytes there were.
    std::size_t read(HostCalls& host, int fd, std::int64_t offset, std::size_t count, char* out);

private:
    struct Block {
        std::string data;  // shorter than a whole block only where the file ends
        std::uint64_t lastUse;
    };

    const std::string& blockAt(HostCalls& host, int fd, std::int64_t index);
    void evictOldest();

    std::unordered_map<std::int64_t, Block> blocks_;
    std::uint64_t uses_ = 0;
    // The block used last, looked up again at no cost.
    const std::string* last_ = nullptr;
    std::int64_t lastIndex_ = -1;
};

}  // namespace dos
