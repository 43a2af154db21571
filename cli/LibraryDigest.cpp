#include "cli/LibraryDigest.h"

namespace tarsen::cli {

LibraryDigest::LibraryDigest(LibraryBytes& bytes) {
    LibraryFile library(bytes);
    header_ = library.header();
    if (library.valid()) {
        try {
            readSymbols(library, [&](const SymbolEntry& entry) {
                entries_.push_back(Entry{entry.table, entry.listed, static_cast<std::uint32_t>(entry.name.size()),
                                         names_.size(), entry.CURRENTSYM});
                names_ += entry.name;
            });
        } catch (const LibraryFailure& failure) {
            symbolsFailure_ = failure;
        }
    }
    try {
        facts_ = asLibraryFailure([&] { return checkLibrary(library); });
    } catch (const LibraryFailure& failure) {
        facts_ = failure;
    }
    names_.shrink_to_fit();
    entries_.shrink_to_fit();
}

LibraryFile::LibraryFile(const LibraryDigest& digest) : digest_(&digest), header_(digest.header()) {}

void replaySymbols(const LibraryDigest& digest, const SymbolVisit& visit) {
    const std::string_view names = digest.names_;
    for (const LibraryDigest::Entry& entry : digest.entries_)
        visit(SymbolEntry{entry.table, names.substr(entry.nameAt, entry.nameSize), entry.listed, entry.CURRENTSYM});
    if (digest.symbolsFailure_) throw *digest.symbolsFailure_;
}

LibraryFacts LibraryDigest::facts() const {
    if (const auto* failure = std::get_if<LibraryFailure>(&facts_)) throw *failure;
    return std::get<LibraryFacts>(facts_);
}

std::size_t LibraryDigest::heldBytes() const {
    std::size_t held = sizeof *this + names_.capacity() + entries_.capacity() * sizeof(Entry);
    if (const auto* facts = std::get_if<LibraryFacts>(&facts_))
        for (const std::string& problem : facts->problems) held += sizeof problem + problem.capacity();
    return held;
}

}  // namespace tarsen::cli
