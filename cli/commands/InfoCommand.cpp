// tarsen info [--json] LIBRARY...
#include <string>

#include "cli/commands/Commands.h"
#include "cli/commands/Verdicts.h"
#include "cli/library/LibraryCheck.h"
#include "cli/sources/LibrarySources.h"

namespace tarsen::cli {

namespace {

class Info final : public LibraryVisitor {
public:
    explicit Info(Reporter& reporter) : reporter_(reporter) {}

    void library(const std::string& path, LibraryFile& library) override { show(path, library); }
    // What could be read is shown also of a file that is not a library.
    void notALibrary(const std::string& path, LibraryFile& library) override {
        show(path, library);
        status_ = ExitTrouble;
    }
    void failed(const std::string& path, const LibraryFailure& failure) override {
        reporter_.failure(path, failure.what(), Failure::Result);
        status_ = ExitTrouble;
    }

    int status() const { return status_; }

private:
    void show(const std::string& path, LibraryFile& library) {
        LibraryFacts facts;
        try {
            facts = asLibraryFailure([&] { return checkLibrary(library); });
        } catch (const LibraryFailure& failure) {
            return failed(path, failure);
        }
        reporter_.print(shown(path, facts));
        if (facts.valid && !facts.verdict.sound()) {
            reporter_.failure(path, damagedSentence(facts.verdict.damage), Failure::Said);
            status_ = ExitTrouble;
        }
    }

    // "key: value" lines, then a blank one; the tables' only where the
    // library is valid (in JSON null where it is not).
    static Record shown(const std::string& path, const LibraryFacts& facts) {
        Record info;
        info.text("path: ").path("path", path).text("\nsize: ").number("size", facts.size);
        info.text("\nexecutable size: ");
        if (facts.executableSize)
            info.number("executable_size", *facts.executableSize);
        else
            info.nothing("executable_size", "none");
        info.text("\nentry point: ").object("entry_point").hex("cs", facts.EHDR.CS).text(":").hex("ip", facts.EHDR.IP);
        info.end().text("\nheader offset: ").number("header_offset", facts.headerOffset);
        for (const auto& [word, table] : {std::pair{"code", &facts.code}, std::pair{"data", &facts.data}}) {
            if (!facts.valid) {
                info.nothing(word);
                continue;
            }
            const std::string name(word);
            info.object(word).text("\n" + name + " table offset: ").number("offset", table->offset);
            info.text("\n" + name + " entries: ").number("entries", table->entries);
            info.text(" (").number("listed", table->listed).text(" listed)").end();
        }
        info.text("\nproblems: ");
        findingWords(info, "problems", facts.verdict.damage, ListText{.separator = "; ", .none = "none"}, Form::Both);
        info.text("\nnotes: ");
        findingWords(info, "notes", facts.verdict.notes, ListText{.separator = "; ", .none = "none"}, Form::Both);
        findingCodes(info, facts.verdict);
        info.text("\n\n");
        return info;
    }

    Reporter& reporter_;
    int status_ = ExitSuccess;
};

}  // namespace

int showInfo(const Request& request, Reporter& reporter) {
    Info info(reporter);
    for (const std::string& library : request.words(InfoLibraries)) visitNamed(library, info);
    return info.status();
}

}  // namespace tarsen::cli
