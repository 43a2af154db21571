#include "archives/HeldBytes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tarsen::archives {

HeldBytes::HeldBytes(HeldBytes&& other) noexcept
    : budget_(other.budget_),
      pieces_(std::move(other.pieces_)),
      size_(std::exchange(other.size_, 0)),
      claimed_(std::exchange(other.claimed_, 0)) {}

HeldBytes::~HeldBytes() {
    if (budget_) budget_->release(claimed_);
}

std::size_t HeldBytes::pieceRoom(std::optional<std::uint64_t> expected) const {
    if (expected && *expected > 0) return static_cast<std::size_t>(std::min<std::uint64_t>(*expected, PieceMost));
    return std::clamp<std::size_t>(static_cast<std::size_t>(std::min<std::uint64_t>(size_, PieceMost)), PieceLeast,
                                   PieceMost);
}

bool HeldBytes::append(std::span<const char> bytes, std::optional<std::uint64_t> expected) {
    // The room first, all of it, so that a refusal leaves everything as it was.
    const std::size_t free = pieces_.empty() ? 0 : pieces_.back().room - pieces_.back().used;
    std::vector<std::size_t> rooms;
    std::uint64_t toPlace = bytes.size() > free ? bytes.size() - free : 0;
    std::optional<std::uint64_t> coming;
    if (expected) coming = std::max<std::uint64_t>(*expected, bytes.size()) - std::min<std::uint64_t>(free, bytes.size());
    while (toPlace > 0) {
        const std::size_t room = pieceRoom(coming);
        rooms.push_back(room);
        toPlace -= std::min<std::uint64_t>(toPlace, room);
        if (coming) *coming -= std::min<std::uint64_t>(*coming, room);
    }
    std::size_t claim = 0;
    for (const std::size_t room : rooms) claim += room;
    if (budget_ && !budget_->claim(claim)) return false;
    claimed_ += claim;
    for (const std::size_t room : rooms)
        pieces_.push_back(Piece{std::make_unique_for_overwrite<char[]>(room), room, 0});

    // Then the bytes: the last piece's room, then the new pieces.
    std::size_t at = pieces_.size() - rooms.size();
    if (free > 0) --at;
    size_ += bytes.size();
    while (!bytes.empty()) {
        Piece& piece = pieces_[at++];
        const std::size_t count = std::min(bytes.size(), piece.room - piece.used);
        std::memcpy(piece.bytes.get() + piece.used, bytes.data(), count);
        piece.used += count;
        bytes = bytes.subspan(count);
    }
    return true;
}

std::span<char> HeldBytes::room(std::optional<std::uint64_t> expected) {
    if (pieces_.empty() || pieces_.back().used == pieces_.back().room) {
        const std::size_t room = pieceRoom(expected);
        if (budget_ && !budget_->claim(room)) return {};
        claimed_ += room;
        pieces_.push_back(Piece{std::make_unique_for_overwrite<char[]>(room), room, 0});
    }
    Piece& last = pieces_.back();
    return {last.bytes.get() + last.used, last.room - last.used};
}

void HeldBytes::commit(std::size_t count) {
    pieces_.back().used += count;
    size_ += count;
}

std::size_t HeldBytes::copy(std::uint64_t offset, std::span<char> into) const {
    std::size_t copied = 0;
    while (copied < into.size()) {
        const std::span<const char> from = piece(offset + copied);
        if (from.empty()) break;
        const std::size_t count = std::min(from.size(), into.size() - copied);
        std::memcpy(into.data() + copied, from.data(), count);
        copied += count;
    }
    return copied;
}

std::span<const char> HeldBytes::piece(std::uint64_t offset) const {
    for (const Piece& piece : pieces_) {
        if (offset < piece.used) return {piece.bytes.get() + offset, piece.used - static_cast<std::size_t>(offset)};
        offset -= piece.used;
    }
    return {};
}

}  // namespace tarsen::archives
