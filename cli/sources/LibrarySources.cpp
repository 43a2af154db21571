#include "cli/sources/LibrarySources.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "archives/HeldBytes.h"
#include "cli/sources/ArchiveWalk.h"
#include "cli/sources/HeldLibraryBytes.h"
#include "cli/sources/HostFileBytes.h"
#include "cli/sources/MemberMatch.h"
#include "host/FaultInjection.h"
#include "host/HostCalls.h"
#include "host/HostFile.h"

namespace tarsen::cli {

namespace {

const ArchiveLimits Limits{};
constexpr const char* NotFoundSentence = "not found in the archive";
constexpr const char* FolderSentence = "a folder in the archive, not a library";

// What libraries names that is no archive and no folder: the host's sentence for it.
std::string notADirectory() { return std::make_error_code(std::errc::not_a_directory).message(); }

// The names a MEMBER typed matches, shown in a sentence: a control byte as \xHH.
std::string namesSentence(const MemberMatch::Named& several) {
    constexpr char Hex[] = "0123456789abcdef";
    std::string sentence = "names more than one member (";
    for (const std::string& name : several.several) {
        if (&name != &several.several.front()) sentence += ", ";
        for (const char c : name) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x20 && byte != 0x7F) {
                sentence += c;
                continue;
            }
            sentence += "\\x";
            sentence += Hex[byte >> 4];
            sentence += Hex[byte & 15];
        }
    }
    return sentence + (several.more ? ", ...)" : ")");
}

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

// Bytes that are no archive: a library, else what the visitor hears is not one.
template <class Source>
void offer(const std::string& path, Source& bytes, LibraryVisitor& visitor) {
    if (!offerLibrary(path, bytes, visitor)) refuse(path, bytes, visitor);
}

// An archive's walk, its libraries and failures handed to a LibraryVisitor.
class ArchiveLibraries final : public ArchiveVisitor {
public:
    explicit ArchiveLibraries(LibraryVisitor& visitor) : visitor_(visitor) {}

    void library(const std::string& path, const archives::HeldBytes& bytes) override {
        HeldLibraryBytes library(bytes);
        offer(path, library, visitor_);
    }
    void library(const std::string& path, const LibraryDigest& digest) override { offer(path, digest, visitor_); }
    void failed(const std::string& path, const std::string& sentence) override {
        visitor_.failed(path, LibraryFailure::unreadable(sentence));
    }

private:
    LibraryVisitor& visitor_;
};

// The archives a path leads through, from the outermost (a host file, or
// bytes read whole) to the one it names, each read out of the one before it
// or held whole; once one is held, those before it are let go. Their paths
// stay: a failure of one of them is told at its path.
class ArchiveChain {
public:
    ArchiveChain(std::string path, std::unique_ptr<dos::HostFile> file) {
        Link& outermost = links_.emplace_back(Link{std::move(path), std::move(file), nullptr, nullptr});
        outermost.origin = std::make_unique<HostArchive>(*outermost.file);
    }
    ArchiveChain(std::string path, std::unique_ptr<archives::HeldBytes> bytes) {
        Link& outermost = links_.emplace_back(Link{std::move(path), nullptr, std::move(bytes), nullptr});
        outermost.origin = std::make_unique<HeldArchive>(*outermost.bytes, 1);
    }

    // One deeper: the member at index of the innermost, read as it comes out of it.
    void enter(std::string path, std::size_t index) {
        auto origin = std::make_unique<MemberArchive>(innermost(), index);
        links_.push_back(Link{std::move(path), nullptr, nullptr, std::move(origin)});
    }
    // One deeper: a member held whole.
    void enter(std::string path, std::unique_ptr<archives::HeldBytes> bytes) {
        for (auto link = links_.rbegin(); link != links_.rend(); ++link) link->letGo();
        auto origin = std::make_unique<HeldArchive>(*bytes, depth() + 1);
        links_.push_back(Link{std::move(path), nullptr, std::move(bytes), std::move(origin)});
    }
    // An archive too deep to read stands for all it holds: any path inside it names it.
    void standFor(std::string path) { links_.back().path = std::move(path); }

    const ArchiveOrigin& innermost() const { return *links_.back().origin; }
    const std::string& path() const { return links_.back().path; }
    int depth() const { return static_cast<int>(links_.size()); }
    // Where a failure of the archive at depth is told.
    const std::string& pathAt(int depth) const {
        return depth >= 1 && depth <= this->depth() ? links_[static_cast<std::size_t>(depth - 1)].path : path();
    }

private:
    struct Link {
        std::string path;
        std::unique_ptr<dos::HostFile> file;         // what it is read from: a host file,
        std::unique_ptr<archives::HeldBytes> bytes;  // bytes held; or (neither) the link before it
        std::unique_ptr<ArchiveOrigin> origin;
        // Once an archive inside it is held, it is needed no more.
        void letGo() {
            origin.reset();
            bytes.reset();
            file.reset();
        }
    };
    std::vector<Link> links_;
};

// Why a path gives no library, told at that path.
struct Failed {
    std::string path;
    LibraryFailure failure;
};
// Bytes of a member that are no archive: a library, or what the visitor hears is not one.
struct Held {
    std::string path;
    archives::HeldBytes bytes;
};
// A folder of the innermost archive of a chain, by its path there (as MemberMatch spells it).
struct Folder {
    std::string path;
    ArchiveChain chain;
    std::string folder;
};
// What a member named holds.
using Member = std::variant<Failed, Held, ArchiveChain, Folder>;

Failed notFound(const std::string& path) { return {path, LibraryFailure::unreadable(NotFoundSentence)}; }

// Whether libarchive recognises an archive where origin opens; what else
// the opening throws is thrown.
bool isArchive(const ArchiveOrigin& origin) {
    try {
        origin.open();
    } catch (const archives::NotAnArchive&) {
        return false;
    }
    return true;
}

// The same, one that cannot be read counting as an archive: the walk tells why.
bool recognised(const ArchiveOrigin& origin) {
    try {
        return isArchive(origin);
    } catch (const archives::ArchiveFailure&) {
        return true;
    }
}

class Resolver {
public:
    // waiting: how a host file on the way to an archive is opened.
    Resolver(LibraryVisitor& visitor, NamedReach reach,
             dos::HostFile::Waiting waiting = dos::HostFile::Waiting::ForWriter)
        : visitor_(visitor), reach_(reach), waiting_(waiting) {}

    void named(const std::string& path) {
        const bool directory = reach_ == NamedReach::Directory;
        const bool standardInput = path == "-" && !directory;
        std::unique_ptr<dos::HostFile> file;
        try {
            file = standardInput ? std::make_unique<dos::HostFile>(dos::HostFile::standardInput(host_))
                                 : std::make_unique<dos::HostFile>(host_, path,
                                                                   directory ? dos::HostFile::Waiting::Never
                                                                             : dos::HostFile::Waiting::ForWriter);
        } catch (const std::system_error& fault) {
            // No file of that name: ARCHIVE:MEMBER, where some left part names an archive.
            if (!standardInput && fault.code() == std::errc::no_such_file_or_directory)
                if (const std::optional<Member> member = split(path, false)) return hand(*member);
            return visitor_.failed(path, LibraryFailure::unreadable(fault.code().message()));
        }
        if (directory && !file->seekable()) return visitor_.failed(path, LibraryFailure::unreadable(notADirectory()));
        // Standard input is read whole from where it stands, whatever it is.
        if (standardInput || !file->seekable()) {
            std::unique_ptr<archives::HeldBytes> whole = readWhole(path, std::move(*file));
            if (!whole) return;
            HeldLibraryBytes bytes(*whole);
            return namedWhole(bytes, ArchiveChain(path, std::move(whole)));
        }
        HostFileBytes bytes(*file);
        namedWhole(bytes, ArchiveChain(path, std::move(file)));
    }

    void found(const std::string& path) {
        std::unique_ptr<dos::HostFile> file;
        try {
            file = std::make_unique<dos::HostFile>(host_, path, dos::HostFile::Waiting::Never);
        } catch (const std::system_error& fault) {
            return visitor_.failed(path, LibraryFailure::unreadable(fault.code().message()));
        }
        if (archives::isArchiveName(path)) return walk(ArchiveChain(path, std::move(file)));
        HostFileBytes bytes(*file, true);  // what a walk finds is a regular file
        if (!archives::isExecutableName(path)) return offer(path, bytes, visitor_);
        // An executable: a library, else a self-extracting archive, else
        // passed over without a word, as any file that holds no library.
        if (offerLibrary(path, bytes, visitor_)) return;
        try {
            // The header from the block the library's check read; past the program, one byte.
            std::array<char, archives::ExecutableHeaderSize> header{};
            bytes.readRecord(1, header);
            const std::optional<std::int64_t> end = archives::programEnd({header.data(), header.size()});
            char behind;
            if (!end || bytes.readBytes(*end + 1, {&behind, 1}) == 0) return;
        } catch (const std::system_error& fault) {
            return visitor_.failed(path, LibraryFailure::unreadable(fault.code().message()));
        }
        ArchiveChain chain(path, std::move(file));
        if (recognised(chain.innermost())) walk(chain);
    }

    std::optional<std::vector<std::string>> memberNames(const std::string& path) {
        const std::optional<ArchiveChain> archive = archiveNamed(path);
        if (!archive || archive->depth() > Limits.depthMost) return std::nullopt;
        std::vector<std::string> names;
        try {
            const std::unique_ptr<archives::ArchiveReader> reader = archive->innermost().open();
            while (std::optional<archives::ArchiveMember> member = reader->next())
                if (member->regularFile) names.push_back(std::move(member->name));
        } catch (const archives::ArchiveFailure&) {
            // The names read before the damage.
        }
        return names;
    }

private:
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

    // Bytes named whole: a library, else an archive that libarchive
    // recognises, else what the visitor hears is not a library.
    void namedWhole(LibraryBytes& bytes, const ArchiveChain& chain) {
        if (reach_ == NamedReach::Directory) {
            if (!isLibrary(bytes) && recognised(chain.innermost())) return walk(chain);
            return visitor_.failed(chain.path(), LibraryFailure::unreadable(notADirectory()));
        }
        if (offerLibrary(chain.path(), bytes, visitor_)) return;
        if (recognised(chain.innermost())) return walk(chain);
        refuse(chain.path(), bytes, visitor_);
    }

    void hand(const Member& member) {
        if (const auto* failed = std::get_if<Failed>(&member)) return visitor_.failed(failed->path, failed->failure);
        if (const auto* held = std::get_if<Held>(&member)) {
            if (reach_ == NamedReach::Directory)
                return visitor_.failed(held->path, LibraryFailure::unreadable(notADirectory()));
            HeldLibraryBytes bytes(held->bytes);
            return offer(held->path, bytes, visitor_);
        }
        if (const auto* folder = std::get_if<Folder>(&member)) {
            if (reach_ == NamedReach::Library)
                return visitor_.failed(folder->path, LibraryFailure::unreadable(FolderSentence));
            return walk(folder->chain, folder->folder);
        }
        walk(std::get<ArchiveChain>(member));
    }

    // Whether bytes are a Quick Library's; false for those that cannot be read.
    static bool isLibrary(LibraryBytes& bytes) {
        try {
            return asLibraryFailure([&] { return LibraryFile(bytes).valid(); });
        } catch (const LibraryFailure&) {
            return false;
        }
    }

    // The libraries of the chain's innermost archive, or of those below a folder of it.
    void walk(const ArchiveChain& chain, std::string_view below = {}) {
        if (chain.depth() > Limits.depthMost)
            return visitor_.failed(chain.path(), LibraryFailure::unreadable(std::string(TooDeepSentence)));
        ArchiveLibraries libraries(visitor_);
        try {
            walkArchive(chain.innermost(), chain.path(), libraries, budget_, Limits, below);
        } catch (const archives::ArchiveFailure& failure) {
            visitor_.failed(chain.pathAt(failure.depth()), LibraryFailure::unreadable(failure.what()));
        }
    }

    // ARCHIVE:MEMBER, split at the last ':' whose left part names an
    // archive: what the member holds; nothing where no left part names one.
    // Where only an archive will do, a member that is none gives way to the
    // next ':' on the left.
    std::optional<Member> split(const std::string& path, bool archiveOnly) {
        for (std::size_t colon = path.rfind(':'); colon != std::string::npos && colon > 0;
             colon = path.rfind(':', colon - 1)) {
            std::optional<ArchiveChain> archive = archiveNamed(path.substr(0, colon));
            if (!archive) continue;
            Member member = memberOf(std::move(*archive), path.substr(colon + 1), path);
            if (!archiveOnly || std::holds_alternative<ArchiveChain>(member)) return member;
        }
        return std::nullopt;
    }

    // The archive text names: a host file that is one, else a member that
    // is one; nothing where it names none.
    std::optional<ArchiveChain> archiveNamed(const std::string& text) {
        try {
            auto file = std::make_unique<dos::HostFile>(host_, text, waiting_);
            // No pipe is read as an archive within a longer path.
            if (!file->seekable()) return std::nullopt;
            HostFileBytes bytes(*file);
            if (LibraryFile(bytes).valid()) return std::nullopt;
            ArchiveChain chain(text, std::move(file));
            if (!recognised(chain.innermost())) return std::nullopt;
            return chain;
        } catch (const std::system_error& fault) {
            if (fault.code() != std::errc::no_such_file_or_directory) return std::nullopt;
        }
        std::optional<Member> member = split(text, true);
        if (!member) return std::nullopt;
        return std::get<ArchiveChain>(std::move(*member));
    }

    // The member the name names in the chain's innermost archive ('\'
    // counting as '/'; see MemberMatch), by its content: a library, else an
    // archive, the chain one deeper; or a folder of it. One that fits the
    // budget is held; a larger one is read to see whether it is a library,
    // and else read as an archive as it comes.
    Member memberOf(ArchiveChain chain, std::string name, const std::string& path) {
        // Nothing inside an archive too deep is read: it stands for all it holds.
        if (chain.depth() > Limits.depthMost) {
            chain.standFor(path);
            return Member(std::move(chain));
        }
        try {
            std::replace(name.begin(), name.end(), '\\', '/');
            std::variant<Located, MemberMatch::Named> found = locate(chain.innermost(), name);
            if (const auto* named = std::get_if<MemberMatch::Named>(&found)) {
                if (named->kind == MemberMatch::Named::Kind::Folder)
                    return Folder{path, std::move(chain), named->name};
                if (named->kind == MemberMatch::Named::Kind::Several)
                    return Failed{path, LibraryFailure::unreadable(namesSentence(*named))};
                return notFound(path);
            }
            std::optional<Located> located = std::move(std::get<Located>(found));
            if (located->member.encrypted)
                return Failed{path, LibraryFailure::unreadable(std::string(EncryptedSentence))};
            auto held = std::make_unique<archives::HeldBytes>(&budget_);
            const std::uint64_t declared = located->member.size.value_or(0);
            const bool tried = declared <= budget_.left();
            archives::MemberRead read = tried ? located->readInto(*held) : archives::MemberRead::NoRoom;
            const bool inBudget = read != archives::MemberRead::NoRoom;
            if (!inBudget) {
                // Outside the budget; what was read of it in the budget is read again, from the start.
                held = std::make_unique<archives::HeldBytes>();
                if (tried) located = reach(chain.innermost(), located->index, located->member.name);
                // One declared too large for a library is an archive or nothing.
                read = declared > archives::MostReadWhole ? archives::MemberRead::TooLarge : located->readInto(*held);
            }
            const std::string words = located->reader->words();
            located->reader.reset();
            if (read == archives::MemberRead::Unreadable)
                return Failed{path, LibraryFailure::unreadable(unreadableSentence(words))};
            if (read == archives::MemberRead::Read) {
                HeldLibraryBytes bytes(*held);
                if (LibraryFile(bytes).valid()) return Held{path, std::move(*held)};
            }

            // An archive: held where it fits, else read out of the chain as it comes.
            if (read == archives::MemberRead::Read && inBudget) {
                if (!isArchive(HeldArchive(*held, chain.depth() + 1))) return Held{path, std::move(*held)};
                chain.enter(path, std::move(held));
                return Member(std::move(chain));
            }
            held.reset();
            if (!isArchive(MemberArchive(chain.innermost(), located->index)))
                return Failed{path, read == archives::MemberRead::TooLarge
                                        ? LibraryFailure::unreadable(archives::TooLargeSentence)
                                        : LibraryFailure::notAQuickLibrary()};
            chain.enter(path, located->index);
            return Member(std::move(chain));
        } catch (const archives::ArchiveFailure& failure) {
            // An archive of the chain failed, or the member's own opening.
            return Failed{failure.depth() > chain.depth() ? path : chain.pathAt(failure.depth()),
                          LibraryFailure::unreadable(failure.what())};
        }
    }

    struct Located {
        std::unique_ptr<archives::ArchiveReader> reader;  // read up to the member
        archives::ArchiveMember member;
        std::size_t index;  // in the archive's order
        // The member's bytes into held, up to the most a library may take.
        archives::MemberRead readInto(archives::HeldBytes& held) {
            return reader->read(held, archives::MostReadWhole, member);
        }
    };
    // The file name names, read up to; else what it names, which is no one
    // file. A file named exactly ends the reading there; one named loosely is
    // known only at the archive's end, and read up to in a second pass: every
    // archive of a chain can be opened again (a pipe's was read whole).
    static std::variant<Located, MemberMatch::Named> locate(const ArchiveOrigin& origin, const std::string& name) {
        MemberMatch match(name);
        std::unique_ptr<archives::ArchiveReader> reader = origin.open();
        for (std::size_t index = 0;; ++index) {
            std::optional<archives::ArchiveMember> member = reader->next();
            if (!member) break;
            if (match.note(*member, index)) return Located{std::move(reader), std::move(*member), index};
        }
        MemberMatch::Named named = match.named();
        if (named.kind != MemberMatch::Named::Kind::File) return named;
        reader.reset();
        return reach(origin, named.index, named.name);
    }
    // The member at index, of that name, read up to from the archive's start.
    static Located reach(const ArchiveOrigin& origin, std::size_t index, const std::string& name) {
        std::unique_ptr<archives::ArchiveReader> reader = origin.open();
        for (std::size_t at = 0;; ++at) {
            std::optional<archives::ArchiveMember> member = reader->next();
            if (!member || (at == index && member->name != name))
                throw archives::ArchiveFailure(origin.depth(), std::string(ChangedSentence));
            if (at == index) return Located{std::move(reader), std::move(*member), index};
        }
    }

    LibraryVisitor& visitor_;
    NamedReach reach_;
    dos::HostFile::Waiting waiting_;
    dos::FaultPlan noFaults_;
    dos::HostCalls host_{noFaults_};
    archives::MemoryBudget budget_{Limits.heldMost};
};

}  // namespace

void visitNamed(const std::string& named, LibraryVisitor& visitor, NamedReach reach) {
    try {
        Resolver(visitor, reach).named(named);
    } catch (const std::bad_alloc&) {
        visitor.failed(named, LibraryFailure::outOfMemory());
    }
}

void visitFound(const std::string& path, LibraryVisitor& visitor) {
    try {
        Resolver(visitor, NamedReach::Tree).found(path);
    } catch (const std::bad_alloc&) {
        visitor.failed(path, LibraryFailure::outOfMemory());
    }
}

std::optional<std::vector<std::string>> memberNames(const std::string& archive) {
    // Resolving a path that names an archive tells the visitor nothing.
    struct Silent final : LibraryVisitor {
        void library(const std::string&, LibraryFile&) override {}
        void failed(const std::string&, const LibraryFailure&) override {}
    } silent;
    try {
        // A FIFO is never waited for: the shell waits for the answer.
        return Resolver(silent, NamedReach::Tree, dos::HostFile::Waiting::Never).memberNames(archive);
    } catch (const std::runtime_error&) {
        // A file on the way that cannot be read: no archive named.
    } catch (const std::bad_alloc&) {
    }
    return std::nullopt;
}

void visitStep(const std::string& path, bool named, LibraryVisitor& visitor, NamedReach reach) {
    if (named)
        visitNamed(path, visitor, reach);
    else
        visitFound(path, visitor);
}

}  // namespace tarsen::cli
