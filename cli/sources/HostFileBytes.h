#pragma once
// A host file as the reader's bytes, read on demand: what the command line
// gives the reader. Read failures come as the file's std::system_error.
//
// A small read takes a block of the file from its position on and serves
// the reads that follow from it: the executable header is one block, and
// the library header with the tables and names of most libraries another,
// two calls where the reader asks for five or six. In a regular file a read
// that comes back short has met the end, and no read goes past it.

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "host/HostFile.h"
#include "qlb/reader/QlbReader.h"

namespace tarsen {

class HostFileBytes final : public LibraryBytes {
public:
    explicit HostFileBytes(dos::HostFile& file, bool regular = false) : file_(file), regular_(regular) {}

    // Asked of the host only where no read has met the end.
    std::optional<std::int64_t> size() const override {
        if (end_) return end_;
        if (const std::optional<std::int64_t> seen = LibraryBytes::size()) return seen;
        return file_.size();
    }

protected:
    std::size_t bytesAt(std::int64_t position, std::span<char> into) override {
        const std::int64_t offset = position - 1;
        if (end_) {
            if (offset >= *end_) return 0;
            into = into.first(std::min(into.size(), static_cast<std::size_t>(*end_ - offset)));
        }
        // From the block when it holds them all.
        if (offset >= blockStart_ && offset + static_cast<std::int64_t>(into.size()) <= blockStart_ + blockHeld_) {
            std::memcpy(into.data(), block_.get() + (offset - blockStart_), into.size());
            return into.size();
        }
        if (into.size() >= BlockSize) return read(offset, into);
        if (!block_) block_ = std::make_unique_for_overwrite<char[]>(BlockSize);
        blockHeld_ = 0;  // nothing until the read has succeeded
        blockHeld_ = static_cast<std::int64_t>(read(offset, std::span<char>(block_.get(), BlockSize)));
        blockStart_ = offset;
        const std::size_t count = std::min(into.size(), static_cast<std::size_t>(blockHeld_));
        std::memcpy(into.data(), block_.get(), count);
        return count;
    }

private:
    static constexpr std::size_t BlockSize = 4096;

    std::size_t read(std::int64_t offset, std::span<char> into) {
        if (!regular_) return file_.readAt(offset, into);
        const std::size_t got = file_.readOnceAt(offset, into);
        if (got < into.size()) end_ = offset + static_cast<std::int64_t>(got);
        return got;
    }

    dos::HostFile& file_;
    bool regular_;
    std::optional<std::int64_t> end_;  // the file's end, once a read has met it
    std::unique_ptr<char[]> block_;
    std::int64_t blockStart_ = 0;  // file offset of block_[0]
    std::int64_t blockHeld_ = 0;
};

}  // namespace tarsen
