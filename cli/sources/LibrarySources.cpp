#include "cli/sources/LibrarySources.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>
#include <variant>
#include <vector>

#include "archives/HeldBytes.h"
#include "cli/sources/ArchiveWalk.h"
#include "cli/sources/HeldLibraryBytes.h"
#include "cli/sources/HostFileBytes.h"
#include "host/FaultInjection.h"
#include "host/HostCalls.h"
#include "host/HostFile.h"

namespace tarsen::cli {

namespace {

const ArchiveLimits Limits{};
constexpr const char* NotFoundSentence = "not found in the archive";

// The visitor told of a library in bytes (or in a digest of them): when
// their header is a Quick Library's (true), or of why they could not be read
// (true, too); false for bytes that are no library, of which it hears nothing.
template <class Source>
bool offerLibrary(const std::string& path, Source& bytes, LibraryVisitor& visitor) {
    std::optional<LibraryFile> library;
    try {
        asLibraryFailure([&] { library.emplace(bytes); });
    } catch (const LibraryFailure& failure) {
        visitor.failed(path, failure);
        return true;
    }
    if (!library->valid()) return false;
    visitor.library(path, *library);
    return true;
}

// Bytes that are no library, and no archive, handed to the visitor as such.
template <class Source>
void refuse(const std::string& path, Source& bytes, LibraryVisitor& visitor) {
    std::optional<LibraryFile> library;
    try {
        asLibraryFailure([&] { library.emplace(bytes); });
    } catch (const LibraryFailure& failure) {
        return visitor.failed(path, failure);
    }
    visitor.notALibrary(path, *library);
}

// An archive's walk, its libraries and failures handed to a LibraryVisitor.
class ArchiveLibraries final : public ArchiveVisitor {
public:
    explicit ArchiveLibraries(LibraryVisitor& visitor) : visitor_(visitor) {}

    void library(const std::string& path, const archives::HeldBytes& bytes) override {
        HeldLibraryBytes library(bytes);
        if (!offerLibrary(path, library, visitor_)) refuse(path, library, visitor_);
    }
    void library(const std::string& path, const LibraryDigest& digest) override {
        if (!offerLibrary(path, digest, visitor_)) refuse(path, digest, visitor_);
    }
    void failed(const std::string& path, const std::string& sentence) override {
        visitor_.failed(path, LibraryFailure::unreadable(sentence));
    }

private:
    LibraryVisitor& visitor_;
};

// An archive a path leads to, with what it stands on: the host file, the
// bytes held, or the outer archive it is read out of.
struct ArchiveAt {
    std::string path;
    std::unique_ptr<dos::HostFile> file;
    std::unique_ptr<archives::HeldBytes> bytes;
    std::unique_ptr<ArchiveAt> outer;
    std::unique_ptr<ArchiveOrigin> origin;
};

// What a member named by the user holds, by its content: bytes that are no
// archive (a library, or what the visitor hears is not one), an archive, or
// why it cannot be read.
struct AsLibrary {
    archives::HeldBytes bytes;
};
using Content = std::variant<AsLibrary, std::unique_ptr<ArchiveAt>, LibraryFailure>;

class Resolver {
public:
    explicit Resolver(LibraryVisitor& visitor) : visitor_(visitor) {}

    void named(const std::string& named) {
        std::unique_ptr<dos::HostFile> file;
        try {
            file = named == "-" ? std::make_unique<dos::HostFile>(dos::HostFile::standardInput(host_))
                                : std::make_unique<dos::HostFile>(host_, named, dos::HostFile::Waiting::ForWriter);
        } catch (const std::system_error& fault) {
            if (named == "-" || fault.code() != std::errc::no_such_file_or_directory || !member(named))
                visitor_.failed(named, LibraryFailure::unreadable(fault.code().message()));
            return;
        }
        // Standard input is read whole from where it stands, whatever it is.
        if (named == "-" || !file->seekable()) {
            if (std::unique_ptr<archives::HeldBytes> whole = readWhole(named, std::move(*file)))
                visitHeld(named, std::move(whole));
            return;
        }
        HostFileBytes bytes(*file);
        if (offerLibrary(named, bytes, visitor_)) return;
        visitArchive(hostArchive(named, std::move(file)), bytes);
    }

    void found(const std::string& path) {
        std::unique_ptr<dos::HostFile> file;
        try {
            file = std::make_unique<dos::HostFile>(host_, path, dos::HostFile::Waiting::Never);
        } catch (const std::system_error& fault) {
            visitor_.failed(path, LibraryFailure::unreadable(fault.code().message()));
            return;
        }
        if (archives::isArchiveName(path)) return walk(*hostArchive(path, std::move(file)));
        HostFileBytes bytes(*file, true);  // what a walk finds is a regular file
        if (!offerLibrary(path, bytes, visitor_)) refuse(path, bytes, visitor_);
    }

private:
    std::unique_ptr<ArchiveAt> hostArchive(const std::string& path, std::unique_ptr<dos::HostFile> file) {
        auto at = std::make_unique<ArchiveAt>(ArchiveAt{path, std::move(file), nullptr, nullptr, nullptr});
        at->origin = std::make_unique<HostArchive>(*at->file);
        chained(*at);
        return at;
    }

    // Bytes named whole that are no library: an archive, else not valid.
    void visitHeld(const std::string& path, std::unique_ptr<archives::HeldBytes> whole) {
        HeldLibraryBytes bytes(*whole);
        if (offerLibrary(path, bytes, visitor_)) return;
        auto at = std::make_unique<ArchiveAt>(ArchiveAt{path, nullptr, std::move(whole), nullptr, nullptr});
        at->origin = std::make_unique<HeldArchive>(*at->bytes, 1);
        chained(*at);
        visitArchive(std::move(at), bytes);
    }

    // The archive the bytes are, where they are one.
    void visitArchive(std::unique_ptr<ArchiveAt> at, LibraryBytes& bytes) {
        if (recognised(*at)) return walk(*at);
        refuse(at->path, bytes, visitor_);
    }

    // A file read whole into memory, or nothing after the visitor has heard why not.
    std::unique_ptr<archives::HeldBytes> readWhole(const std::string& path, dos::HostFile file) {
        constexpr std::size_t PieceSize = std::size_t{1} << 20;
        try {
            auto whole = std::make_unique<archives::HeldBytes>();
            for (;;) {
                const std::string piece = file.readOn(PieceSize);
                if (whole->size() + piece.size() > archives::MostReadWhole) {
                    visitor_.failed(path, LibraryFailure::unreadable(archives::TooLargeSentence));
                    return nullptr;
                }
                whole->append(piece);
                if (piece.size() < PieceSize) return whole;
            }
        } catch (const std::system_error& fault) {
            visitor_.failed(path, LibraryFailure::unreadable(fault.code().message()));
        }
        return nullptr;
    }

    // Whether libarchive recognises an archive there. One that cannot be
    // read counts: the walk tells why.
    static bool recognised(const ArchiveAt& at) {
        try {
            at.origin->open();
        } catch (const archives::NotAnArchive&) {
            return false;
        } catch (const archives::ArchiveFailure&) {
        }
        return true;
    }

    void walk(const ArchiveAt& at) {
        if (at.origin->depth() > Limits.depthMost)
            return visitor_.failed(at.path, LibraryFailure::unreadable(std::string(TooDeepSentence)));
        ArchiveLibraries libraries(visitor_);
        try {
            walkArchive(*at.origin, at.path, libraries, budget_, Limits);
        } catch (const archives::ArchiveFailure& failure) {
            told(failure);
        }
    }

    // ARCHIVE:MEMBER: whether named splits so; the visitor has heard of it then.
    bool member(const std::string& named) {
        for (std::size_t colon = named.rfind(':'); colon != std::string::npos && colon > 0;
             colon = named.rfind(':', colon - 1)) {
            std::unique_ptr<ArchiveAt> at = archiveAt(named.substr(0, colon));
            if (!at) continue;
            if (at->origin->depth() > Limits.depthMost) {
                visitor_.failed(named, LibraryFailure::unreadable(std::string(TooDeepSentence)));
                return true;
            }
            try {
                std::optional<Content> content = examine(std::move(at), named.substr(colon + 1), named);
                if (!content) {
                    visitor_.failed(named, LibraryFailure::unreadable(NotFoundSentence));
                } else if (auto* library = std::get_if<AsLibrary>(&*content)) {
                    HeldLibraryBytes bytes(library->bytes);
                    if (!offerLibrary(named, bytes, visitor_)) refuse(named, bytes, visitor_);
                } else if (auto* archive = std::get_if<std::unique_ptr<ArchiveAt>>(&*content)) {
                    walk(**archive);
                } else {
                    visitor_.failed(named, std::get<LibraryFailure>(*content));
                }
            } catch (const archives::ArchiveFailure& failure) {
                told(failure);
            }
            return true;
        }
        return false;
    }

    // The archive text names, or nothing when it names none.
    std::unique_ptr<ArchiveAt> archiveAt(const std::string& text) {
        try {
            auto file = std::make_unique<dos::HostFile>(host_, text, dos::HostFile::Waiting::ForWriter);
            // No pipe is read as an archive within a longer path.
            if (!file->seekable()) return nullptr;
            HostFileBytes bytes(*file);
            if (LibraryFile(bytes).valid()) return nullptr;
            std::unique_ptr<ArchiveAt> at = hostArchive(text, std::move(file));
            return recognised(*at) ? std::move(at) : nullptr;
        } catch (const std::system_error& fault) {
            if (fault.code() != std::errc::no_such_file_or_directory) return nullptr;
        }
        for (std::size_t colon = text.rfind(':'); colon != std::string::npos && colon > 0;
             colon = text.rfind(':', colon - 1)) {
            std::unique_ptr<ArchiveAt> outer = archiveAt(text.substr(0, colon));
            if (!outer) continue;
            // Nothing inside an archive too deep is read: it stands for all it holds.
            if (outer->origin->depth() > Limits.depthMost) return outer;
            try {
                std::optional<Content> content = examine(std::move(outer), text.substr(colon + 1), text);
                if (auto* archive = content ? std::get_if<std::unique_ptr<ArchiveAt>>(&*content) : nullptr)
                    return std::move(*archive);
            } catch (const archives::ArchiveFailure&) {
            }
        }
        return nullptr;
    }

    // The first regular member of the name in outer, '\' counting as '/',
    // by its content: a library, else an archive. One that fits the budget
    // is held; a larger one is read to see whether it is a library, and else
    // read as an archive as it comes. Nothing when outer holds no such member.
    std::optional<Content> examine(std::unique_ptr<ArchiveAt> outer, std::string name, const std::string& path) {
        std::replace(name.begin(), name.end(), '\\', '/');
        std::optional<Located> located = locate(*outer->origin, name);
        if (!located) return std::nullopt;
        if (located->member.encrypted) return LibraryFailure::unreadable(std::string(EncryptedSentence));
        auto held = std::make_unique<archives::HeldBytes>(&budget_);
        const std::uint64_t declared = located->member.size.value_or(0);
        const bool tried = declared <= budget_.left();
        archives::MemberRead read = tried ? located->reader->read(*held, archives::MostReadWhole, located->member) : archives::MemberRead::NoRoom;
        const bool inBudget = read != archives::MemberRead::NoRoom;
        if (!inBudget) {
            // Outside the budget; what was read of it in the budget is read again, from the start.
            held = std::make_unique<archives::HeldBytes>();
            if (tried) located = locate(*outer->origin, name);
            if (!located) return std::nullopt;
            // One declared too large for a library is an archive or nothing.
            read = declared > archives::MostReadWhole ? archives::MemberRead::TooLarge
                                            : located->reader->read(*held, archives::MostReadWhole, located->member);
        }
        const std::string words = located->reader->words();
        located->reader.reset();
        if (read == archives::MemberRead::Unreadable) return LibraryFailure::unreadable(unreadableSentence(words));
        if (read == archives::MemberRead::Read) {
            HeldLibraryBytes bytes(*held);
            if (LibraryFile(bytes).valid()) return AsLibrary{std::move(*held)};
        }

        // An archive: held where it fits, else read out of outer as it comes.
        const int depth = outer->origin->depth() + 1;
        auto at = std::make_unique<ArchiveAt>(ArchiveAt{path, nullptr, nullptr, nullptr, nullptr});
        if (read == archives::MemberRead::Read && inBudget) {
            at->bytes = std::move(held);
            at->origin = std::make_unique<HeldArchive>(*at->bytes, depth);
        } else {
            held.reset();
            at->outer = std::move(outer);
            at->origin = std::make_unique<MemberArchive>(*at->outer->origin, located->index);
        }
        chained(*at);
        try {
            at->origin->open();
        } catch (const archives::NotAnArchive&) {
            if (read == archives::MemberRead::TooLarge) return LibraryFailure::unreadable(archives::TooLargeSentence);
            if (at->bytes) return AsLibrary{std::move(*at->bytes)};
            return LibraryFailure::notAQuickLibrary();
        }
        return at;
    }

    struct Located {
        std::unique_ptr<archives::ArchiveReader> reader;  // read up to the member
        archives::ArchiveMember member;
        std::size_t index;  // in the archive's order
    };
    static std::optional<Located> locate(const ArchiveOrigin& origin, const std::string& name) {
        std::unique_ptr<archives::ArchiveReader> reader = origin.open();
        for (std::size_t index = 0;; ++index) {
            std::optional<archives::ArchiveMember> member = reader->next();
            if (!member) return std::nullopt;
            if (member->regularFile && member->name == name) return Located{std::move(reader), std::move(*member), index};
        }
    }

    // The archives along the path being resolved, by depth: where a
    // failure of one is told.
    void chained(const ArchiveAt& at) {
        const auto depth = static_cast<std::size_t>(at.origin->depth());
        chain_.resize(depth);
        chain_[depth - 1] = at.path;
    }
    void told(const archives::ArchiveFailure& failure) {
        const auto depth = static_cast<std::size_t>(failure.depth());
        visitor_.failed(depth >= 1 && depth <= chain_.size() ? chain_[depth - 1] : chain_.back(),
                        LibraryFailure::unreadable(failure.what()));
    }

    LibraryVisitor& visitor_;
    dos::FaultPlan noFaults_;
    dos::HostCalls host_{noFaults_};
    archives::MemoryBudget budget_{Limits.heldMost};
    std::vector<std::string> chain_;
};

}  // namespace

void visitNamed(const std::string& named, LibraryVisitor& visitor) {
    try {
        Resolver(visitor).named(named);
    } catch (const std::bad_alloc&) {
        visitor.failed(named, LibraryFailure::outOfMemory());
    }
}

void visitFound(const std::string& path, LibraryVisitor& visitor) {
    try {
        Resolver(visitor).found(path);
    } catch (const std::bad_alloc&) {
        visitor.failed(path, LibraryFailure::outOfMemory());
    }
}

void visitStep(const std::string& path, bool named, LibraryVisitor& visitor) {
    if (named)
        visitNamed(path, visitor);
    else
        visitFound(path, visitor);
}

}  // namespace tarsen::cli
