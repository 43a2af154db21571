#pragma once
// The walk the commands share: the Quick Libraries their paths lead to, each
// handed to the command's job on the threads of one Scheduler (OrderedJobs:
// every core the process may use), what the jobs find shown on the calling thread in the
// order one reader going through them would meet them: the paths as given,
// the libraries found below each in byte order of their paths, a library's
// findings in the order its job found them, and a path that cannot be read
// in its place among them. What is shown is final: the lines written for it
// are sent on after each run of showing. Once they cannot be (a full disk, a
// reader gone), the walk stops: no library is begun after that, and the
// walk throws OutputFailed.
//
// A command hands over its job as three parts:
//
//     LibraryJob<Found> job{
//         [](const std::string& path, bool named, LibraryFindings<Found>& findings) {
//             ... visit what the path holds (on a thread of the scheduler), findings.add(...) ...
//         },
//         [&](const std::string& path, const std::vector<Found>& found) { ... write them ... },
//         [&](const std::string& path, const std::string& sentence) { ... a path not read ... }};
//     walkLibraries(paths, WalkReach::Tree, job, reporter);

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/library/LibrarySymbols.h"
#include "cli/report/Output.h"
#include "cli/report/Reporter.h"
#include "cli/schedule/OrderedJobs.h"
#include "cli/schedule/Scheduler.h"
#include "cli/walk/LibraryFiles.h"
#include "cli/walk/LibraryTree.h"

namespace tarsen::cli {

// How far a command's paths reach.
enum class WalkReach {
    Directory,  // each path a directory: the Quick Libraries it holds; else a file, named
    Tree,       // each path a library, or a directory and the libraries below it
};

// A place in a walk's order.
struct WalkStep {
    enum class Kind {
        Library,          // a file to be read: a library or an archive of them
        Unreadable,       // a directory that cannot be listed, and why
        UnreadableBelow,  // a tree's directories that cannot be read
    };
    Kind kind;
    std::string path;  // "." for the current directory when it cannot be read
    // Named on the command line (visitNamed), not met in a walk (visitFound).
    bool named = false;
    std::string sentence;                    // Unreadable
    std::vector<UnreadableDirectory> below;  // UnreadableBelow
};

// The steps of a command's paths (none: the current directory), one at a
// time, in the order they are shown. The directories are listed on every
// core: a tree's all at once (LibraryTree), the directories named for
// WalkReach::Directory a run of them at a time.
class WalkSteps {
public:
    // heldEntriesMost: what the listings hold for the walk at most (LibraryTree).
    WalkSteps(const std::vector<std::string>& paths, WalkReach reach, Scheduler& scheduler,
              std::size_t heldEntriesMost = LibraryTree::HeldEntriesMost);
    std::optional<WalkStep> next();

private:
    // What a directory named for WalkReach::Directory holds, or why it cannot be read.
    struct Listing {
        std::vector<std::string> libraries;
        std::optional<std::string> sentence;
        bool listAgain = false;  // its libraries were not held: listed when the walk comes to it
    };
    // How many named directories are listed at a time on the scheduler; what they
    // hold is held up to the budget a tree's listing has.
    static constexpr std::size_t ListedAtOnce = 4096;

    // Begins the next path; false when none is left.
    bool beginPath();
    // The listing of the named directory paths_[at], listing it and those after it first if need be.
    Listing& listingOf(std::size_t at);
    static Listing listed(const std::string& directory);
    static bool isDirectory(const std::string& path);
    static WalkStep unreadable(const std::string& path, std::string sentence);
    static WalkStep library(std::string path, bool named);

    std::vector<std::string> paths_;
    WalkReach reach_;
    Scheduler& scheduler_;
    std::size_t heldEntriesMost_;
    std::size_t nextPath_ = 0;
    std::optional<WalkStep> named_;  // the path itself, or a tree's first step
    std::optional<LibraryTree> tree_;
    std::vector<Listing> listings_;  // of the named directories from listedFrom_ on
    std::size_t listedFrom_ = 0;
    std::vector<std::string> libraries_;  // a directory's, for WalkReach::Directory
    std::size_t nextLibrary_ = 0;
};

template <class Found>
using LibraryFindings = Findings<WalkStep, Found>;

// The library a finding belongs to, as a job keeps it: nothing for the path
// its step reads, which the showing has, so that no copy of that path is made
// on a thread of the scheduler and freed on the showing one; an archive's member as
// ARCHIVE:MEMBER.
class FoundLibrary {
public:
    FoundLibrary(const std::string& read, const std::string& library)
        : member_(library == read ? std::string() : library) {}
    const std::string& path(const std::string& read) const { return member_.empty() ? read : member_; }

private:
    std::string member_;
};

// What a command does with the libraries of a walk.
template <class Found>
struct LibraryJob {
    // On a thread of the scheduler: reads what a path holds (visitNamed or visitFound:
    // a library, or an archive's), adding what it finds. Must not touch
    // what show() changes.
    std::function<void(const std::string& path, bool named, LibraryFindings<Found>& findings)> read;
    // One call at a time, in order, each after the one before (on whichever
    // thread): what read() found for a path, in one call or in several.
    std::function<void(const std::string& path, const std::vector<Found>& found)> show;
    // Likewise, in its place: a path or a directory that cannot be read.
    std::function<void(const std::string& path, const std::string& sentence)> unreadable;
};

template <class Found>
void walkLibraries(const std::vector<std::string>& paths, WalkReach reach, const LibraryJob<Found>& job,
                   Reporter& reporter) {
    Scheduler scheduler;
    OrderedJobs<WalkStep, Found> jobs(
        [&](WalkStep& step, LibraryFindings<Found>& findings) { job.read(step.path, step.named, findings); },
        [&](const WalkStep& step, std::vector<Found>& found) {
            switch (step.kind) {
            case WalkStep::Kind::Library: return job.show(step.path, found);
            case WalkStep::Kind::Unreadable: return job.unreadable(step.path, step.sentence);
            case WalkStep::Kind::UnreadableBelow:
                for (const UnreadableDirectory& directory : step.below)
                    job.unreadable(hostPath(directory.path), directory.sentence);
                return;
            }
        },
        [&] { return reporter.sendFinal(); }, scheduler);
    try {
        WalkSteps steps(paths, reach, scheduler);
        while (std::optional<WalkStep> step = steps.next()) {
            if (step->kind != WalkStep::Kind::Library)
                jobs.addShown(std::move(*step));
            else
                jobs.add(std::move(*step), step->named);
        }
        jobs.finish();
    } catch (const typename OrderedJobs<WalkStep, Found>::Stopped&) {
        throw OutputFailed();  // the rest of the command is lost too
    }
}

}  // namespace tarsen::cli
