#include "cli/ArchiveWalk.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "cli/LibraryFiles.h"

namespace tarsen::cli {

namespace {
// An archive read again that does not hold what it did: rewritten meanwhile.
constexpr std::string_view ChangedSentence = "damaged archive (its members changed while it was read)";
}  // namespace

std::unique_ptr<ArchiveReader> HostArchive::open() const { return std::make_unique<ArchiveReader>(file_, depth()); }

std::unique_ptr<ArchiveReader> HeldArchive::open() const { return std::make_unique<ArchiveReader>(bytes_, depth()); }

std::unique_ptr<ArchiveReader> MemberArchive::open() const {
    std::unique_ptr<ArchiveReader> outer = outer_.open();
    for (std::size_t index = 0; index <= index_; ++index)
        if (!outer->next()) throw ArchiveFailure(outer_.depth(), std::string(ChangedSentence));
    return std::make_unique<ArchiveReader>(std::move(outer));
}

std::string unreadableSentence(std::string_view words) { return "cannot be read (" + std::string(words) + ")"; }

namespace {

// What a member's name makes of it.
enum class MemberKind { Other, Library, Archive };

MemberKind memberKind(const ArchiveMember& member) {
    if (!member.regularFile) return MemberKind::Other;
    if (endsWithIgnoringCase(member.name, ".qlb")) return MemberKind::Library;
    if (isArchiveName(member.name)) return MemberKind::Archive;
    return MemberKind::Other;
}

struct Member {
    ArchiveMember entry;
    MemberKind kind;
    std::size_t index;  // in the archive's order
    std::string key;    // what it is ordered by: its name, and ':' after an archive's
    std::string failure;  // why it is not read; empty while it may be
    std::optional<HeldBytes> held;
    bool lost = false;  // damage ended the reading before it was read
    bool done = false;  // handed on
    bool ready() const { return done || lost || held || !failure.empty(); }
};

// One archive's walk: a first pass that learns its members and holds what
// fits, then as many passes as the members left unread need, each reading
// the next one in order whatever its size and holding what fits besides.
class OrderedWalk {
public:
    OrderedWalk(const ArchiveOrigin& origin, const std::string& path, ArchiveVisitor& visitor, MemoryBudget& budget,
                const ArchiveLimits& limits)
        : origin_(origin), path_(path), visitor_(visitor), budget_(budget), limits_(limits) {}

    void run() {
        try {
            firstPass();
        } catch (const ArchiveFailure& failure) {
            damaged(failure);
        }
        for (Member& member : members_) sorted_.push_back(&member);
        std::stable_sort(sorted_.begin(), sorted_.end(), [](const Member* a, const Member* b) { return a->key < b->key; });
        handOn();
        while (cursor_ < sorted_.size()) {
            bool moved = false;
            if (!damagedLater_) {
                try {
                    moved = laterPass();
                } catch (const ArchiveFailure& failure) {
                    damaged(failure);
                    damagedLater_ = true;
                }
            }
            if (!moved) {
                // Damage, or an archive that no longer holds what it did: what is
                // left unread stays unread.
                if (!damagedLater_)
                    damaged(ArchiveFailure(origin_.depth(), std::string(ChangedSentence)));
                damagedLater_ = true;
                for (std::size_t at = cursor_; at < sorted_.size(); ++at)
                    if (!sorted_[at]->ready()) sorted_[at]->lost = true;
            }
            handOn();
        }
        if (damage_) visitor_.failed(path_, *damage_);
    }

private:
    void firstPass() {
        const std::unique_ptr<ArchiveReader> reader = origin_.open();
        for (std::size_t index = 0;; ++index) {
            std::optional<ArchiveMember> entry = reader->next();
            if (!entry) return;
            const MemberKind kind = memberKind(*entry);
            if (kind == MemberKind::Other) continue;
            std::string key = entry->name + (kind == MemberKind::Archive ? ":" : "");
            Member& member = members_.emplace_back(Member{std::move(*entry), kind, index, std::move(key), {}, {}});
            member.failure = failureBeforeReading(member);
            if (!member.failure.empty()) continue;
            member.lost = true;  // until it has been read: damage on the way loses it
            hold(*reader, member);
            member.lost = false;
        }
    }

    // Reads the one member after those handed on, and holds the others that
    // fit, up to where that one lies. Whether it handed anything on.
    bool laterPass() {
        const std::size_t before = cursor_;
        std::unique_ptr<ArchiveReader> reader = origin_.open();
        std::size_t next = 0;  // in members_
        for (std::size_t index = 0; next < members_.size() && cursor_ < sorted_.size(); ++index) {
            const std::optional<ArchiveMember> entry = reader->next();
            if (!entry) break;
            if (members_[next].index != index) continue;
            Member& member = members_[next++];
            if (entry->name != member.entry.name)
                throw ArchiveFailure(origin_.depth(), std::string(ChangedSentence));
            if (member.ready()) continue;
            if (&member != sorted_[cursor_]) {
                hold(*reader, member);
                continue;
            }
            member.lost = true;
            if (member.kind == MemberKind::Library)
                readNow(*reader, member);
            else
                hold(*reader, member);
            member.lost = false;
            if (member.ready()) {
                handOn();
                // The one to hand on next lies behind: a new pass.
                if (cursor_ < sorted_.size() && sorted_[cursor_]->index < index) break;
                continue;
            }
            // A nested archive too large to hold, read as it comes, alone
            // along its chain of archives: this pass ends here.
            reader.reset();
            walkArchive(MemberArchive(origin_, member.index), pathOf(member), visitor_, budget_, limits_);
            member.done = true;
            handOn();
            break;
        }
        return cursor_ > before;
    }

    std::string failureBeforeReading(const Member& member) const {
        if (member.entry.encrypted) return std::string(EncryptedSentence);
        if (member.kind == MemberKind::Library && member.entry.size.value_or(0) > limits_.libraryMost)
            return std::string(TooLargeSentence);
        if (member.kind == MemberKind::Archive && origin_.depth() >= limits_.depthMost)
            return std::string(TooDeepSentence);
        return {};
    }

    // The member into memory within the budget; left unread when it does not fit.
    void hold(ArchiveReader& reader, Member& member) {
        if (member.entry.size.value_or(0) > budget_.left()) return;
        HeldBytes bytes(&budget_);
        const std::uint64_t most = member.kind == MemberKind::Library ? limits_.libraryMost : UINT64_MAX;
        settle(reader, member, reader.read(bytes, most, member.entry), std::move(bytes));
    }

    // The library to hand on next, read whatever the budget holds.
    void readNow(ArchiveReader& reader, Member& member) {
        HeldBytes bytes;
        settle(reader, member, reader.read(bytes, limits_.libraryMost, member.entry), std::move(bytes));
    }

    void settle(const ArchiveReader& reader, Member& member, MemberRead read, HeldBytes&& bytes) {
        switch (read) {
        case MemberRead::Read: member.held.emplace(std::move(bytes)); return;
        case MemberRead::TooLarge: member.failure = TooLargeSentence; return;
        case MemberRead::Unreadable: member.failure = unreadableSentence(reader.words()); return;
        case MemberRead::NoRoom: return;
        }
    }

    // Hands on the members from the cursor on, as far as they are ready.
    void handOn() {
        for (; cursor_ < sorted_.size() && sorted_[cursor_]->ready(); ++cursor_) {
            Member& member = *sorted_[cursor_];
            if (member.done || member.lost) continue;
            member.done = true;
            if (!member.failure.empty()) {
                visitor_.failed(pathOf(member), member.failure);
            } else if (member.kind == MemberKind::Library) {
                visitor_.library(pathOf(member), *member.held);
            } else {
                walkArchive(HeldArchive(*member.held, origin_.depth() + 1), pathOf(member), visitor_, budget_,
                            limits_);
            }
            member.held.reset();
        }
    }

    // The archive's own failure is told once, after its libraries; one of an
    // archive outside it is that archive's.
    void damaged(const ArchiveFailure& failure) {
        if (failure.depth() != origin_.depth()) throw failure;
        if (!damage_) damage_ = failure.what();
    }

    std::string pathOf(const Member& member) const { return path_ + ':' + member.entry.name; }

    const ArchiveOrigin& origin_;
    const std::string& path_;
    ArchiveVisitor& visitor_;
    MemoryBudget& budget_;
    const ArchiveLimits& limits_;
    std::vector<Member> members_;  // in the archive's order
    std::vector<Member*> sorted_;  // in the order they are handed on
    std::size_t cursor_ = 0;       // in sorted_: the next to hand on
    std::optional<std::string> damage_;
    bool damagedLater_ = false;
};

}  // namespace

void walkArchive(const ArchiveOrigin& origin, const std::string& path, ArchiveVisitor& visitor, MemoryBudget& budget,
                 const ArchiveLimits& limits) {
    OrderedWalk(origin, path, visitor, budget, limits).run();
}

}  // namespace tarsen::cli
