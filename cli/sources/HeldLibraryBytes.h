#pragma once
// Bytes of an archive's member, or of standard input, held in memory, as the
// reader's library.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "archives/HeldBytes.h"
#include "qlb/reader/QlbReader.h"

namespace tarsen::cli {

// Held bytes as the reader's library.
class HeldLibraryBytes final : public LibraryBytes {
public:
    explicit HeldLibraryBytes(const archives::HeldBytes& bytes) : bytes_(bytes) {}

    std::optional<std::int64_t> size() const override { return static_cast<std::int64_t>(bytes_.size()); }

protected:
    std::size_t bytesAt(std::int64_t position, std::span<char> into) override {
        return bytes_.copy(static_cast<std::uint64_t>(position - 1), into);
    }

private:
    const archives::HeldBytes& bytes_;
};

}  // namespace tarsen::cli
