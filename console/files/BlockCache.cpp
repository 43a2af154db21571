#include "console/files/BlockCache.h"

#include <algorithm>

#include "console/files/HostErrors.h"

namespace dos {

namespace {
// Reads are served from blocks of this size, up to this many per file: a
// library up to 16 MiB is read from the disk once, however it is walked.
constexpr std::int64_t BlockSize = 64 * 1024;
constexpr std::size_t CachedBlocks = 256;
}  // namespace

std::string_view BlockCache::from(HostCalls& host, int fd, std::int64_t offset) {
    // Offset 70000 lies in block 1 at byte 4464.
    const std::string& block = blockAt(host, fd, offset / BlockSize);
    const auto within = static_cast<std::size_t>(offset % BlockSize);
    if (within >= block.size()) return {};
    return std::string_view(block).substr(within);
}

int BlockCache::byteAt(HostCalls& host, int fd, std::int64_t offset) {
    const std::string_view rest = from(host, fd, offset);
    return rest.empty() ? -1 : static_cast<unsigned char>(rest.front());
}

std::size_t BlockCache::read(HostCalls& host, int fd, std::int64_t offset, std::size_t count, char* out) {
    std::size_t done = 0;
    // Each pass takes at most the rest of one block, so a range across a boundary needs several.
    while (done < count) {
        const std::string_view rest = from(host, fd, offset + static_cast<std::int64_t>(done));
        if (rest.empty()) break;
        const std::size_t take = std::min(count - done, rest.size());
        std::copy_n(rest.data(), take, out + done);
        done += take;
    }
    return done;
}

const std::string& BlockCache::blockAt(HostCalls& host, int fd, std::int64_t index) {
    if (last_ != nullptr && lastIndex_ == index) return *last_;
    auto found = blocks_.find(index);
    if (found == blocks_.end()) {
        if (blocks_.size() >= CachedBlocks) evictOldest();
        std::string data(static_cast<std::size_t>(BlockSize), '\0');
        std::size_t got = 0;
        if (const int error = host.readAt(fd, data, index * BlockSize, got)) throwHostError(error);
        data.resize(got);
        found = blocks_.emplace(index, Block{std::move(data), 0}).first;
    }
    found->second.lastUse = ++uses_;
    last_ = &found->second.data;
    lastIndex_ = index;
    return *last_;
}

void BlockCache::evictOldest() {
    const auto oldest = std::min_element(blocks_.begin(), blocks_.end(), [](const auto& a, const auto& b) {
        return a.second.lastUse < b.second.lastUse;
    });
    if (last_ == &oldest->second.data) last_ = nullptr;
    blocks_.erase(oldest);
}

}  // namespace dos
