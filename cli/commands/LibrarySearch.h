#pragma once
// The walk of find and need: what the libraries of their paths hold that they
// look for, searched on the walk's threads and shown in order. A path that
// gives no library is said on standard error: a failure (the status 2) where
// the user must hear of it, a file named on the command line that is not a
// Quick Library or anything that cannot be read; a file met in a walk, or in
// an archive, that is not one is only named. A damaged library's hits are
// followed by its damage, a failure.

#include <string>
#include <variant>
#include <vector>

#include "cli/library/LibrarySymbols.h"
#include "cli/report/Reporter.h"
#include "cli/sources/LibrarySources.h"
#include "cli/walk/LibraryFiles.h"
#include "cli/walk/LibraryWalk.h"

namespace tarsen::cli {

// Whether a path that gives no library is passed over with its name said
// alone: a file that is not a Quick Library, met in a walk or an archive
// (`read`, the path its step reads, and not named by the user).
inline bool passedOver(const std::string& library, const LibraryFailure& failure, const std::string& read,
                       bool named) {
    return failure.notValid() && !(named && library == read);
}

// search(library, add) reads one library on a pool thread, calling add(hit)
// for each hit, and returns its damage (it throws LibraryFailure);
// show(path, hit) takes each hit in order. Returns whether every path could
// be searched, no library damaged.
template <class Hit, class Search, class Show>
bool searchLibraries(const std::vector<std::string>& paths, const Search& search, const Show& show,
                     Reporter& reporter) {
    // A hit, or the sentence of a library that gave none (or its damage).
    struct Found {
        enum class Kind { Held, PassedOver, Failed } kind;
        FoundLibrary library;
        std::variant<Hit, std::string> what;
    };
    // On a pool thread: the libraries one path holds.
    class Searching final : public LibraryVisitor {
    public:
        Searching(const Search& search, const std::string& read, bool named, LibraryFindings<Found>& findings)
            : search_(search), read_(read), named_(named), findings_(findings) {}

        void library(const std::string& path, LibraryFile& library) override {
            try {
                const std::vector<Finding> damage = search_(library, [&](Hit hit) {
                    findings_.add(Found{Found::Kind::Held, FoundLibrary(read_, path), std::move(hit)});
                });
                if (!damage.empty())
                    findings_.add(Found{Found::Kind::Failed, FoundLibrary(read_, path), damagedSentence(damage)});
            } catch (const LibraryFailure& failure) {
                failed(path, failure);
            }
        }
        void failed(const std::string& path, const LibraryFailure& failure) override {
            const auto kind = passedOver(path, failure, read_, named_) ? Found::Kind::PassedOver : Found::Kind::Failed;
            findings_.add(Found{kind, FoundLibrary(read_, path), std::string(failure.what())});
        }

    private:
        const Search& search_;
        const std::string& read_;
        bool named_;
        LibraryFindings<Found>& findings_;
    };

    bool whole = true;
    const auto fail = [&](const std::string& path, const std::string& sentence) {
        reporter.failure(hostPath(path), sentence, Failure::Said);
        whole = false;
    };
    const LibraryJob<Found> job{
        [&](const std::string& path, bool named, LibraryFindings<Found>& findings) {
            Searching searching(search, path, named, findings);
            visitStep(path, named, searching);
        },
        [&](const std::string& read, const std::vector<Found>& found) {
            for (const Found& each : found) {
                const std::string& path = each.library.path(read);
                switch (each.kind) {
                case Found::Kind::Held: show(path, std::get<Hit>(each.what)); break;
                case Found::Kind::PassedOver:
                    reporter.failure(hostPath(path), std::get<std::string>(each.what), Failure::Said);
                    break;
                case Found::Kind::Failed: fail(path, std::get<std::string>(each.what)); break;
                }
            }
        },
        fail};
    walkLibraries(paths, WalkReach::Tree, job, reporter);
    return whole;
}

}  // namespace tarsen::cli
