#pragma once
// A library that claims a size past 2 GiB and makes up its bytes, for walks
// that reach the last 32-bit positions without a file that large.

#include <climits>
#include <cstdint>

#include "qlb/reader/QlbReader.h"

namespace tarsen::fixtures {

// A table of entries every 8 bytes from tableStart, each naming "N" 16 bytes
// before the header at QHDRPOS, FLAGS 1 except at endAt.
class HugeLibrary final : public LibraryBytes {
public:
    static constexpr std::int64_t Size = std::int64_t{INT32_MAX} + 4096;
    HugeLibrary(std::int32_t QHDRPOS, std::int64_t tableStart, std::int64_t endAt)
        : QHDRPOS_(QHDRPOS), tableStart_(tableStart), endAt_(endAt) {}

protected:
    std::size_t bytesAt(std::int64_t position, std::span<char> into) override {
        std::size_t count = 0;
        for (std::int64_t p = position; count < into.size() && p <= Size; ++p) into[count++] = byteAt(p);
        return count;
    }

private:
    char byteAt(std::int64_t p) const {
        if (p == QHDRPOS_ - 16) return 'N';
        if (p < tableStart_) return 0;
        switch ((p - tableStart_) % 8) {
        case 0: return p == endAt_ ? 0 : 1;
        case 2: return static_cast<char>(0xF0);  // NAMESTART -16
        case 3: return static_cast<char>(0xFF);
        default: return 0;
        }
    }
    std::int32_t QHDRPOS_;
    std::int64_t tableStart_;
    std::int64_t endAt_;
};

// A valid header at QHDRPOS whose code table starts SYMSTART bytes from it.
inline LibraryHeader headerAt(std::int32_t QHDRPOS, std::int16_t SYMSTART = 0) {
    LibraryHeader header;
    header.QHDRPOS = QHDRPOS;
    header.QHDR.MAGIC = QlbMagic;
    header.QHDR.SYMSTART = SYMSTART;
    return header;
}

}  // namespace tarsen::fixtures
