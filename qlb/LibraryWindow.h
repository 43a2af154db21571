#pragma once
// The library on channel 1 as the table walk reads it: ReadRecordAt,
// FilePosition, SeekFile and ReadBytes with their meaning on the channel,
// served from two windows of the file. A walk of many small reads in two
// places (a table and its names) then costs a few large console reads instead
// of four console calls per entry. Each window read is one step through the
// error handler, and a position below 1 goes to the channel itself, so that
// its failure is reported and retried as any read's would be.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "console/machine/Text.h"
#include "program/Program.h"

namespace tarsen {

class LibraryWindow {
public:
    LibraryWindow(Program& program, int channel) : program_(program), channel_(channel) {}

    // Length bytes at position into record, those past the end of the file
    // as zeros; the position moves past them. The length is fixed, so that
    // the copy of a small record is a plain move.
    template <std::size_t Length>
    void ReadRecordAt(std::int32_t position, std::array<char, Length>& record) {
        if (const char* bytes = inWindow(position, Length))
            std::copy_n(bytes, Length, record.data());
        else
            readRecordElsewhere(position, record);
        position_ = position + static_cast<std::int32_t>(Length);
    }
    std::int32_t FilePosition() const { return position_; }
    void SeekFile(std::int32_t position) {
        if (position < 1) refuseSeek(position);
        position_ = position;
    }
    // Up to count bytes from the position, fewer where the file ends; valid
    // until the next read.
    std::string_view ReadBytes(int count) {
        const char* bytes = inWindow(position_, count);
        const std::string_view read = bytes ? std::string_view(bytes, static_cast<std::size_t>(count))
                                            : bytesAt(position_, count);
        position_ += static_cast<std::int32_t>(read.size());
        return read;
    }

    // Moves the channel's own position to this one, where the last read ended.
    void syncChannel();

private:
    struct Window {
        std::int64_t start = 0;  // position of bytes[0]; 0: empty
        dos::Text bytes;         // shorter than a full window where the file ends
        bool reachesEnd = false;
    };

    // The bytes [position, position + count) when a window holds all of
    // them: the way nearly every read goes, a table's entries from one
    // window, their names from the other.
    const char* inWindow(std::int64_t position, std::int64_t count) {
        for (std::size_t i = 0; i < windows_.size(); ++i) {
            const Window& window = windows_[i];
            const std::int64_t from = position - window.start;
            if (window.start != 0 && from >= 0 &&
                from + count <= static_cast<std::int64_t>(window.bytes.size())) {
                latest_ = i;
                return window.bytes.data() + from;
            }
        }
        return nullptr;
    }
    void readRecordElsewhere(std::int32_t position, std::span<char> record);
    void refuseSeek(std::int32_t position);
    // The file's bytes from position on, up to count (fewer only at its end).
    std::string_view bytesAt(std::int64_t position, std::int64_t count);
    const Window& windowFor(std::int64_t position, std::int64_t count);

    Program& program_;
    int channel_;
    std::int32_t position_ = 1;
    std::array<Window, 2> windows_;
    std::size_t latest_ = 0;  // the window read last
};

}  // namespace tarsen
