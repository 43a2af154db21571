#pragma once
// The bytes of an archive member read into memory, in pieces of at most a
// mebibyte, so that a member whose size nobody declared grows without ever
// being copied; and the memory budget that members kept for later draw on.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tarsen::archives {

// The most a library read into memory may hold (a member of an archive,
// standard input, a pipe): every real one is far smaller.
inline constexpr std::size_t MostReadWhole = std::size_t{64} << 20;
inline constexpr const char* TooLargeSentence = "larger than 64 MiB, not read";

// What the members held at one time may take together. A claim that does
// not fit is refused, never an error.
class MemoryBudget {
public:
    explicit MemoryBudget(std::size_t most) : left_(most) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    bool claim(std::size_t bytes) {
        if (bytes > left_) return false;
        left_ -= bytes;
        return true;
    }
    void release(std::size_t bytes) { left_ += bytes; }
    std::size_t left() const { return left_; }

private:
    std::size_t left_;
};

class HeldBytes {
public:
    // Drawing on budget for every piece, or, without one, on nothing: the
    // one member read now.
    explicit HeldBytes(MemoryBudget* budget = nullptr) : budget_(budget) {}
    HeldBytes(HeldBytes&& other) noexcept;
    HeldBytes& operator=(HeldBytes&&) = delete;
    ~HeldBytes();

    // Appends bytes; false, with nothing appended, when the budget refuses
    // the room. expected is how many more are coming, these among them,
    // when that is known: the room is taken to fit them.
    bool append(std::span<const char> bytes, std::optional<std::uint64_t> expected = std::nullopt);
    // Room at the end for bytes written there, then commit() with how many
    // were: some room, or none when the budget refuses it.
    std::span<char> room(std::optional<std::uint64_t> expected);
    void commit(std::size_t count);

    std::uint64_t size() const { return size_; }
    // Up to into.size() bytes from offset; fewer only at the end.
    std::size_t copy(std::uint64_t offset, std::span<char> into) const;
    // The bytes from offset to the end of the piece holding it: nothing at the end.
    std::span<const char> piece(std::uint64_t offset) const;

private:
    // The room of a new piece: one that fits what is expected, up to the
    // most; for an unknown size, one that doubles what is held, from the least.
    std::size_t pieceRoom(std::optional<std::uint64_t> expected) const;

    struct Piece {
        std::unique_ptr<char[]> bytes;
        std::size_t room;
        std::size_t used;
    };
    static constexpr std::size_t PieceLeast = std::size_t{64} << 10;
    static constexpr std::size_t PieceMost = std::size_t{1} << 20;

    MemoryBudget* budget_;
    std::vector<Piece> pieces_;
    std::uint64_t size_ = 0;
    std::size_t claimed_ = 0;
};

}  // namespace tarsen::archives
