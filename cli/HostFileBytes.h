#pragma once
// A host file as the reader's bytes, read on demand: what the command line
// gives the reader. Read failures come as the file's std::system_error.

#include "console/host/HostFile.h"
#include "qlb/reader/QlbReader.h"

namespace tarsen {

class HostFileBytes final : public LibraryBytes {
public:
    explicit HostFileBytes(dos::HostFile& file) : file_(file) {}

    // Asked of the host only where no read has met the end.
    std::optional<std::int64_t> size() const override {
        if (const std::optional<std::int64_t> seen = LibraryBytes::size()) return seen;
        return file_.size();
    }

protected:
    std::size_t bytesAt(std::int64_t position, std::span<char> into) override {
        return file_.readAt(position - 1, into);
    }

private:
    dos::HostFile& file_;
};

}  // namespace tarsen
