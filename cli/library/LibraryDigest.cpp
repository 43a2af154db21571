#include "cli/library/LibraryDigest.h"

#include <algorithm>

namespace tarsen::cli {

namespace {
// What ends the reading of a digest that grows past its most.
struct NoRoom {};
}  // namespace

std::optional<LibraryDigest> LibraryDigest::of(LibraryBytes& bytes, std::size_t most) {
    LibraryDigest digest;
    LibraryFile library(bytes);
    digest.header_ = library.header();
    std::int64_t namesEnd = 0;
    if (library.valid()) {
        digest.namesStart_ = INT64_MAX;
        try {
            readSymbols(library, [&](const SymbolEntry& entry) {
                if ((digest.entries_.size() + 1) * sizeof(Entry) > most) throw NoRoom();
                digest.entries_.push_back(Entry{static_cast<std::int32_t>(entry.CURRENTSYM),
                                                static_cast<std::uint16_t>(entry.name.size()),
                                                entry.table == SymbolTable::Data, entry.listed});
                if (entry.name.empty()) return;
                digest.namesStart_ = std::min(digest.namesStart_, entry.CURRENTSYM);
                namesEnd = std::max(namesEnd, entry.CURRENTSYM + static_cast<std::int64_t>(entry.name.size()));
            });
        } catch (const LibraryFailure& failure) {
            digest.symbolsFailure_ = failure;
        } catch (const NoRoom&) {
            return std::nullopt;
        }
    }
    if (namesEnd > digest.namesStart_) {
        digest.names_.resize(static_cast<std::size_t>(namesEnd - digest.namesStart_));
        digest.names_.resize(bytes.readBytes(digest.namesStart_, digest.names_));
    }
    try {
        digest.facts_ = asLibraryFailure([&] { return checkLibrary(library); });
    } catch (const LibraryFailure& failure) {
        digest.facts_ = failure;
    }
    if (digest.heldBytes() > most) return std::nullopt;
    return digest;
}

std::vector<Finding> LibraryDigest::replaySymbols(const std::function<void(const SymbolEntry&)>& visit) const {
    const std::string_view names = names_;
    for (const Entry& entry : entries_) {
        const std::string_view name =
            entry.nameSize == 0
                ? std::string_view()
                : names.substr(static_cast<std::size_t>(entry.CURRENTSYM - namesStart_), entry.nameSize);
        visit(SymbolEntry{entry.data ? SymbolTable::Data : SymbolTable::Code, name, entry.listed, entry.CURRENTSYM});
    }
    if (symbolsFailure_) throw *symbolsFailure_;
    return facts().verdict.damage;
}

LibraryFacts LibraryDigest::facts() const {
    if (const auto* failure = std::get_if<LibraryFailure>(&facts_)) throw *failure;
    return std::get<LibraryFacts>(facts_);
}

std::size_t LibraryDigest::heldBytes() const {
    std::size_t held = sizeof *this + names_.capacity() + entries_.capacity() * sizeof(Entry);
    if (const auto* facts = std::get_if<LibraryFacts>(&facts_))
        for (const std::vector<Finding>* findings : {&facts->verdict.damage, &facts->verdict.notes})
            for (const Finding& finding : *findings) held += sizeof finding + finding.text.capacity();
    return held;
}

}  // namespace tarsen::cli
