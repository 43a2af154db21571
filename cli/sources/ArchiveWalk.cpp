#include "cli/sources/ArchiveWalk.h"
#include "cli/sources/HeldLibraryBytes.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "cli/sources/MemberMatch.h"
#include "cli/walk/LibraryFiles.h"
#include "text/TextBytes.h"

namespace tarsen::cli {

std::unique_ptr<archives::ArchiveReader> HostArchive::open() const { return std::make_unique<archives::ArchiveReader>(file_, depth()); }

std::unique_ptr<archives::ArchiveReader> HeldArchive::open() const { return std::make_unique<archives::ArchiveReader>(bytes_, depth()); }

std::unique_ptr<archives::ArchiveReader> MemberArchive::open() const {
    std::unique_ptr<archives::ArchiveReader> outer = outer_.open();
    for (std::size_t index = 0; index <= index_; ++index)
        if (!outer->next()) throw archives::ArchiveFailure(outer_.depth(), std::string(ChangedSentence));
    return std::make_unique<archives::ArchiveReader>(std::move(outer));
}

std::string unreadableSentence(std::string_view words) { return "cannot be read (" + std::string(words) + ")"; }

namespace {

// What a member's name makes of it.
enum class MemberKind { Other, Library, Archive };

MemberKind memberKind(const archives::ArchiveMember& member) {
    if (!member.regularFile) return MemberKind::Other;
    if (dos::endsWithIgnoringCase(member.name, ".qlb")) return MemberKind::Library;
    if (archives::isArchiveName(member.name)) return MemberKind::Archive;
    return MemberKind::Other;
}

// What a member is ordered by among its siblings: its name, and ':' after an archive's.
std::string keyOf(const archives::ArchiveMember& member, MemberKind kind) {
    return kind == MemberKind::Archive ? member.name + ':' : member.name;
}

// A claim on a budget, given back when it ends.
class Claim {
public:
    static std::optional<Claim> on(archives::MemoryBudget& budget, std::size_t bytes) {
        if (!budget.claim(bytes)) return std::nullopt;
        return Claim(budget, bytes);
    }
    Claim(Claim&& other) noexcept : budget_(std::exchange(other.budget_, nullptr)), bytes_(other.bytes_) {}
    Claim& operator=(Claim&& other) noexcept {
        if (this != &other) {
            giveBack();
            budget_ = std::exchange(other.budget_, nullptr);
            bytes_ = other.bytes_;
        }
        return *this;
    }
    ~Claim() { giveBack(); }

private:
    Claim(archives::MemoryBudget& budget, std::size_t bytes) : budget_(&budget), bytes_(bytes) {}
    void giveBack() {
        if (budget_) budget_->release(bytes_);
        budget_ = nullptr;
    }

    archives::MemoryBudget* budget_;
    std::size_t bytes_;
};

struct Group;

// What a member leaves to be handed on in its turn: why it is not read,
// what its library gave the reader, or what a nested archive holds; with
// its claim on the digests' budget.
struct Outcome {
    using What = std::variant<std::string, std::unique_ptr<LibraryDigest>, std::unique_ptr<Group>>;
    What what;
    Claim claim;
};

struct Keyed {
    std::string key;
    bool archive;
    Outcome outcome;
    std::string_view name() const { return std::string_view(key).substr(0, key.size() - (archive ? 1 : 0)); }
};

// A nested archive read through: its members' outcomes in the order they are
// handed on, and its own failure, told after them.
struct Group {
    std::vector<Keyed> members;
    std::optional<std::string> damage;
};

void tell(const Outcome& outcome, const std::string& path, ArchiveVisitor& visitor);

void tell(const Group& group, const std::string& path, ArchiveVisitor& visitor) {
    for (const Keyed& member : group.members) tell(member.outcome, path + ':' + std::string(member.name()), visitor);
    if (group.damage) visitor.failed(path, *group.damage);
}

void tell(const Outcome& outcome, const std::string& path, ArchiveVisitor& visitor) {
    if (const auto* sentence = std::get_if<std::string>(&outcome.what)) return visitor.failed(path, *sentence);
    if (const auto* digest = std::get_if<std::unique_ptr<LibraryDigest>>(&outcome.what))
        return visitor.library(path, **digest);
    tell(*std::get<std::unique_ptr<Group>>(outcome.what), path, visitor);
}

// What every archive of a walk shares.
struct WalkContext {
    ArchiveVisitor& visitor;
    archives::MemoryBudget& held;     // the nested archives held whole while read
    archives::MemoryBudget& digests;  // the outcomes held until their turn
    const ArchiveLimits& limits;
};

// Why a member of an archive at depth is not read, before anything is read of it.
std::optional<std::string> refusal(const archives::ArchiveMember& member, MemberKind kind, int depth,
                                   const ArchiveLimits& limits) {
    if (member.encrypted) return std::string(EncryptedSentence);
    if (kind == MemberKind::Library && member.size.value_or(0) > limits.libraryMost)
        return std::string(archives::TooLargeSentence);
    if (kind == MemberKind::Archive && depth >= limits.depthMost) return std::string(TooDeepSentence);
    return std::nullopt;
}

// A library member read whole, beside the budgets: its bytes, or why it is not read.
std::variant<archives::HeldBytes, std::string> readLibrary(archives::ArchiveReader& reader, const archives::ArchiveMember& member,
                                                 const ArchiveLimits& limits) {
    archives::HeldBytes bytes;
    switch (reader.read(bytes, limits.libraryMost, member)) {
    case archives::MemberRead::Read: break;
    case archives::MemberRead::TooLarge: return std::string(archives::TooLargeSentence);
    case archives::MemberRead::Unreadable:
    case archives::MemberRead::NoRoom: return unreadableSentence(reader.words());
    }
    return bytes;
}

// A nested archive's bytes: held whole where they fit the budget, else what
// was read of them when the room ran out, the rest to come out of the outer
// archive as it is read; or why the member cannot be unpacked.
struct NestedBytes {
    archives::HeldBytes bytes;
    bool whole = false;
    std::optional<std::string> unreadable;
};

NestedBytes holdNested(archives::ArchiveReader& reader, const archives::ArchiveMember& member, archives::MemoryBudget& held) {
    NestedBytes nested{archives::HeldBytes(&held), false, std::nullopt};
    if (member.size.value_or(0) > held.left()) return nested;
    switch (reader.read(nested.bytes, UINT64_MAX, member)) {
    case archives::MemberRead::Read: nested.whole = true; break;
    case archives::MemberRead::NoRoom:
    case archives::MemberRead::TooLarge: break;
    case archives::MemberRead::Unreadable: nested.unreadable = unreadableSentence(reader.words()); break;
    }
    return nested;
}

// The reader of a nested archive, over its bytes held whole or as it comes
// out of outer. Throws ArchiveFailure.
std::unique_ptr<archives::ArchiveReader> nestedReader(archives::ArchiveReader& outer, NestedBytes& nested) {
    if (nested.whole) return std::make_unique<archives::ArchiveReader>(nested.bytes, outer.depth() + 1);
    return std::make_unique<archives::ArchiveReader>(outer, std::move(nested.bytes));
}

std::optional<Group> collect(archives::ArchiveReader& reader, const WalkContext& context, std::optional<archives::ArchiveFailure>& passOn);

// What the member reader has just given leaves, held until its turn;
// nothing when there is no room for it in the digests' budget. A failure of
// the archives it lies in that ends a nested archive is passed on.
std::optional<Outcome> take(archives::ArchiveReader& reader, const archives::ArchiveMember& member, MemberKind kind,
                            std::size_t keySize, const WalkContext& context, std::optional<archives::ArchiveFailure>& passOn) {
    Outcome::What what;
    std::size_t size = sizeof(Keyed) + keySize;
    if (std::optional<std::string> refused = refusal(member, kind, reader.depth(), context.limits)) {
        what = std::move(*refused);
    } else if (kind == MemberKind::Library) {
        std::variant<archives::HeldBytes, std::string> read = readLibrary(reader, member, context.limits);
        if (auto* sentence = std::get_if<std::string>(&read)) {
            what = std::move(*sentence);
        } else {
            HeldLibraryBytes bytes(std::get<archives::HeldBytes>(read));
            std::optional<LibraryDigest> digest = LibraryDigest::of(bytes, context.digests.left());
            if (!digest) return std::nullopt;
            size += digest->heldBytes();
            what = std::make_unique<LibraryDigest>(std::move(*digest));
        }
    } else {
        NestedBytes nested = holdNested(reader, member, context.held);
        if (nested.unreadable) {
            what = std::move(*nested.unreadable);
        } else {
            auto group = std::make_unique<Group>();
            try {
                const std::unique_ptr<archives::ArchiveReader> inner = nestedReader(reader, nested);
                std::optional<Group> collected = collect(*inner, context, passOn);
                if (!collected) return std::nullopt;
                *group = std::move(*collected);
            } catch (const archives::ArchiveFailure& failure) {
                // Its opening failed: its own damage, or one of an archive outside it.
                if (failure.depth() == reader.depth() + 1)
                    group->damage = failure.what();
                else
                    passOn = failure;
            }
            size += sizeof(Group);
            what = std::move(group);
        }
    }
    if (const auto* sentence = std::get_if<std::string>(&what)) size += sentence->capacity();
    std::optional<Claim> claim = Claim::on(context.digests, size);
    if (!claim) return std::nullopt;
    return Outcome{std::move(what), std::move(*claim)};
}

// A nested archive read through, every member's outcome held: in order, its
// damage after them; nothing when they do not all fit the digests' budget. A
// failure of an archive outside it ends it, and is passed on after what was
// read before it.
std::optional<Group> collect(archives::ArchiveReader& reader, const WalkContext& context, std::optional<archives::ArchiveFailure>& passOn) {
    Group group;
    try {
        while (std::optional<archives::ArchiveMember> member = reader.next()) {
            const MemberKind kind = memberKind(*member);
            if (kind == MemberKind::Other) continue;
            std::string key = keyOf(*member, kind);
            std::optional<Outcome> outcome = take(reader, *member, kind, key.size(), context, passOn);
            if (!outcome) return std::nullopt;
            group.members.push_back(Keyed{std::move(key), kind == MemberKind::Archive, std::move(*outcome)});
            if (passOn) break;
        }
    } catch (const archives::ArchiveFailure& failure) {
        passOn = failure;
    }
    if (passOn && passOn->depth() == reader.depth()) {
        group.damage = passOn->what();
        passOn.reset();
    }
    std::stable_sort(group.members.begin(), group.members.end(),
                     [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    return group;
}

struct Member {
    archives::ArchiveMember entry;
    MemberKind kind;
    std::size_t index;  // in the archive's order
    std::string key;
    std::optional<Outcome> held;  // until its turn
    bool lost = false;  // damage ended the reading before it was read
    bool done = false;  // handed on
    bool ready() const { return done || lost || held; }
};

// One archive's walk, handing on as it goes: a first pass that holds what
// each member leaves, then, for the members there was no room for, as many
// passes as they need, each reading the next one in order in its turn and
// holding what fits besides.
class OrderedWalk {
public:
    using OpenFirst = std::function<std::unique_ptr<archives::ArchiveReader>()>;

    // below: the folder whose members are walked ("": every one).
    OrderedWalk(const ArchiveOrigin& origin, const std::string& path, const WalkContext& context,
                std::string_view below = {})
        : origin_(origin), path_(path), context_(context), below_(below) {}

    // openFirst gives the reader of the first pass: the archive opened, or
    // read on out of its outer one; the later passes open the origin.
    void run(const OpenFirst& openFirst) {
        std::optional<archives::ArchiveFailure> passOn;
        try {
            const std::unique_ptr<archives::ArchiveReader> reader = openFirst();
            firstPass(*reader, passOn);
        } catch (const archives::ArchiveFailure& failure) {
            passOn = failure;
        }
        for (Member& member : members_) sorted_.push_back(&member);
        std::stable_sort(sorted_.begin(), sorted_.end(),
                         [](const Member* a, const Member* b) { return a->key < b->key; });
        if (passOn) damaged(*passOn);
        handOn();
        while (cursor_ < sorted_.size()) {
            bool moved = false;
            if (!damagedLater_) {
                try {
                    moved = laterPass();
                } catch (const archives::ArchiveFailure& failure) {
                    damaged(failure);
                    damagedLater_ = true;
                }
            }
            if (!moved) {
                // Damage, or an archive that no longer holds what it did: what is
                // left unread stays unread.
                if (!damagedLater_) damaged(archives::ArchiveFailure(origin_.depth(), std::string(ChangedSentence)));
                damagedLater_ = true;
                loseTheUnread();
            }
            handOn();
        }
        if (damage_) context_.visitor.failed(path_, *damage_);
    }

private:
    void firstPass(archives::ArchiveReader& reader, std::optional<archives::ArchiveFailure>& passOn) {
        for (std::size_t index = 0;; ++index) {
            std::optional<archives::ArchiveMember> entry = reader.next();
            if (!entry) return;
            const MemberKind kind = memberKind(*entry);
            if (kind == MemberKind::Other || !liesBelow(entry->name, below_)) continue;
            std::string key = keyOf(*entry, kind);
            Member& member = members_.emplace_back(Member{std::move(*entry), kind, index, std::move(key), {}});
            member.lost = true;  // until it has been read: damage on the way loses it
            member.held = take(reader, member.entry, kind, member.key.size(), context_, passOn);
            member.lost = false;
            if (passOn) return;
        }
    }

    // Reads the one member after those handed on, in its turn, and holds
    // the others it meets, up to where the next one in turn lies behind.
    // Whether it handed anything on.
    bool laterPass() {
        const std::size_t before = cursor_;
        std::unique_ptr<archives::ArchiveReader> reader = origin_.open();
        std::size_t next = 0;  // in members_
        for (std::size_t index = 0; next < members_.size() && cursor_ < sorted_.size(); ++index) {
            const std::optional<archives::ArchiveMember> entry = reader->next();
            if (!entry) break;
            if (members_[next].index != index) continue;
            Member& member = members_[next++];
            if (entry->name != member.entry.name)
                throw archives::ArchiveFailure(origin_.depth(), std::string(ChangedSentence));
            if (member.ready()) continue;
            std::optional<archives::ArchiveFailure> passOn;
            member.lost = true;
            if (&member == sorted_[cursor_])
                readInTurn(*reader, member);
            else
                member.held = take(*reader, member.entry, member.kind, member.key.size(), context_, passOn);
            member.lost = false;
            if (passOn) throw *passOn;
            if (!member.ready()) continue;
            handOn();
            // The one to hand on next lies behind: a new pass.
            if (cursor_ < sorted_.size() && sorted_[cursor_]->index < index) break;
        }
        return cursor_ > before;
    }

    // The member to hand on next, read now whatever the budgets hold: a
    // library whole, an archive walked as this one is.
    void readInTurn(archives::ArchiveReader& reader, Member& member) {
        const std::string path = pathOf(member);
        ArchiveVisitor& visitor = context_.visitor;
        member.done = true;
        if (std::optional<std::string> refused = refusal(member.entry, member.kind, origin_.depth(), context_.limits))
            return visitor.failed(path, *refused);
        if (member.kind == MemberKind::Library) {
            const std::variant<archives::HeldBytes, std::string> read = readLibrary(reader, member.entry, context_.limits);
            if (const auto* sentence = std::get_if<std::string>(&read)) return visitor.failed(path, *sentence);
            return visitor.library(path, std::get<archives::HeldBytes>(read));
        }
        NestedBytes nested = holdNested(reader, member.entry, context_.held);
        if (nested.unreadable) return visitor.failed(path, *nested.unreadable);
        if (nested.whole) {
            const HeldArchive origin(nested.bytes, origin_.depth() + 1);
            return OrderedWalk(origin, path, context_).run([&] { return origin.open(); });
        }
        // Too large to hold: read on as it comes, its later passes along its chain of archives.
        const MemberArchive origin(origin_, member.index);
        OrderedWalk(origin, path, context_).run([&] { return nestedReader(reader, nested); });
    }

    // Hands on the members from the cursor on, as far as they are ready.
    void handOn() {
        for (; cursor_ < sorted_.size() && sorted_[cursor_]->ready(); ++cursor_) {
            Member& member = *sorted_[cursor_];
            if (member.done || member.lost) continue;
            member.done = true;
            tell(*member.held, pathOf(member), context_.visitor);
            member.held.reset();
        }
    }

    void loseTheUnread() {
        for (std::size_t at = cursor_; at < sorted_.size(); ++at)
            if (!sorted_[at]->ready()) sorted_[at]->lost = true;
    }

    // The archive's own failure is told once, after its libraries. One of an
    // archive outside it ends this one: what was read of it is handed on,
    // and the failure is that archive's to tell.
    void damaged(const archives::ArchiveFailure& failure) {
        if (failure.depth() == origin_.depth()) {
            if (!damage_) damage_ = failure.what();
            return;
        }
        loseTheUnread();
        handOn();
        throw failure;
    }

    std::string pathOf(const Member& member) const { return path_ + ':' + member.entry.name; }

    const ArchiveOrigin& origin_;
    const std::string& path_;
    const WalkContext& context_;
    std::string_view below_;
    std::vector<Member> members_;  // in the archive's order
    std::vector<Member*> sorted_;  // in the order they are handed on
    std::size_t cursor_ = 0;       // in sorted_: the next to hand on
    std::optional<std::string> damage_;
    bool damagedLater_ = false;
};

}  // namespace

void walkArchive(const ArchiveOrigin& origin, const std::string& path, ArchiveVisitor& visitor, archives::MemoryBudget& budget,
                 const ArchiveLimits& limits, std::string_view below) {
    archives::MemoryBudget digests(limits.digestsMost);
    const WalkContext context{visitor, budget, digests, limits};
    OrderedWalk(origin, path, context, below).run([&] { return origin.open(); });
}

}  // namespace tarsen::cli
