// Which files a walk opens as archives: every name of the one list, in any
// letter case; executables that are self-extracting archives, and those
// that are not passed over; the list as the README, the manual page and
// --help name it; the formats and filters --version names as lacking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "archives/Archives.h"
#include "archives/LibArchive.h"
#include "cli/table/Usage.h"
#include "tests/cli/CommandCase.h"
#include "tests/cli/RunTarsen.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/QlbBuilder.h"

namespace tarsen::fixtures {
namespace {

const std::string Utf8 = "C.UTF-8";

const Bytes ReadKeys = buildQlb(symbols({"ReadKeys"}), symbols({"KEYBUF"}));
const Bytes Graphics = buildQlb(symbols({"DRAWBOX"}), symbols({"SCORES"}));

// The ending as a file may carry it: in upper case for every other one.
std::string spelled(std::string_view ending, std::size_t at) {
    std::string name(ending);
    if (at % 2 == 1) std::transform(name.begin(), name.end(), name.begin(), [](char c) { return std::toupper(c); });
    return name;
}

// A directory of one archive for each ending of the list, each a tar (the
// content, not the name, says what it is) holding ReadKeys.
TEST(WalkedArchiveNames, AWalkOpensEachNameOfTheListInAnyCase) {
    const FixtureTree tree;
    const Bytes tar = writtenArchive(WrittenFormat::Tar, {{"KEYS.QLB", ReadKeys}}, WrittenFilter::Gzip);
    std::set<std::string> expected;
    const std::span<const std::string_view> endings = archives::archiveNameEndings();
    for (std::size_t at = 0; at < endings.size(); ++at) {
        const std::string name = "a" + std::to_string(at) + spelled(endings[at], at);
        tree.write("all/" + name, tar);
        expected.insert("all/" + name + ":KEYS.QLB: code ReadKeys");
    }
    // Compressed files that are no tar or cpio, and other names, are not opened.
    tree.write("all/KEYS.QLB.GZ", tar);
    tree.write("all/KEYS.ZIP.BAK", tar);
    const Finished run = runTarsen({"find", "readkeys", "all"}, Utf8, tree.root());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::istringstream lines(run.out);
    std::set<std::string> found;
    for (std::string line; std::getline(lines, line);) found.insert(line);
    EXPECT_EQ(found, expected);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), static_cast<std::ptrdiff_t>(endings.size()));
}

TEST(WalkedArchiveNames, CompressedTarsAndCpioAreFoundInAWalk) {
    const FixtureTree tree;
    const std::vector<MemberBytes> keys{{"LIBS/KEYS.QLB", ReadKeys}};
    tree.write("dir/libs.tar.zst", writtenArchive(WrittenFormat::Tar, keys, WrittenFilter::Zstd));
    tree.write("dir/libs.tar.xz", writtenArchive(WrittenFormat::Tar, keys, WrittenFilter::Xz));
    tree.write("dir/libs.tar.bz2", writtenArchive(WrittenFormat::Tar, keys, WrittenFilter::Bzip2));
    tree.write("dir/libs.cpio", writtenArchive(WrittenFormat::Cpio, keys));
    expectCase({"one line each", {"find", "readkeys", "dir"}, Utf8,
                "dir/libs.cpio:LIBS/KEYS.QLB: code ReadKeys\ndir/libs.tar.bz2:LIBS/KEYS.QLB: code ReadKeys\n"
                "dir/libs.tar.xz:LIBS/KEYS.QLB: code ReadKeys\ndir/libs.tar.zst:LIBS/KEYS.QLB: code ReadKeys\n",
                "", 0},
               tree.root());
}

// sfx/: SFX.EXE a ZIP behind a DOS program, lha.exe an LZH behind one,
// PLAIN.EXE an ordinary program of 32 KB, OVERLAY.EXE a program followed by
// bytes that are no archive, QLB.EXE a Quick Library by that name, TEXT.EXE
// no program at all.
struct SelfExtractingTree : FixtureTree {
    SelfExtractingTree() {
        write("sfx/SFX.EXE",
              selfExtracting(dosProgram(1500), writtenArchive(WrittenFormat::Zip, {{"GRAPHICS.QLB", Graphics}})));
        write("sfx/lha.exe", selfExtracting(dosProgram(2048), lzhArchive({{"LIBS\\GRAPHICS.QLB", Graphics}}, 1)));
        write("sfx/PLAIN.EXE", dosProgram(32 * 1024));
        write("sfx/OVERLAY.EXE", dosProgram(4096) + Bytes(600, 'o'));
        write("sfx/QLB.EXE", buildQlb(symbols({"QLBEXE"}), symbols({})));
        write("sfx/TEXT.EXE", "no program\n");
    }
};

const FixtureTree& selfExtractingTree() {
    static const SelfExtractingTree tree;
    return tree;
}

class SelfExtracting : public testing::TestWithParam<CommandCase> {};

TEST_P(SelfExtracting, AreReadAsTheArchivesBehindTheirPrograms) { expectCase(GetParam(), selfExtractingTree().root()); }

INSTANTIATE_TEST_SUITE_P(
    Executables, SelfExtracting,
    testing::Values(
        CommandCase{"found in a walk; the executables that are none passed over in silence",
                    {"find", "drawbox", "sfx"}, Utf8,
                    "sfx/SFX.EXE:GRAPHICS.QLB: code DRAWBOX\nsfx/lha.exe:LIBS/GRAPHICS.QLB: code DRAWBOX\n", "", 0},
        CommandCase{"a Quick Library named .EXE is a library in a walk",
                    {"libraries", "sfx"}, Utf8,
                    "sfx/QLB.EXE: 1 code, 0 data\nsfx/SFX.EXE:GRAPHICS.QLB: 1 code, 1 data\n"
                    "sfx/lha.exe:LIBS/GRAPHICS.QLB: 1 code, 1 data\n",
                    "", 0},
        CommandCase{"named", {"symbols", "sfx/SFX.EXE"}, Utf8,
                    "sfx/SFX.EXE:GRAPHICS.QLB: code DRAWBOX\nsfx/SFX.EXE:GRAPHICS.QLB: data SCORES\n", "", 0},
        CommandCase{"its member named", {"find", "drawbox", "sfx/SFX.EXE:GRAPHICS.QLB"}, Utf8,
                    "sfx/SFX.EXE:GRAPHICS.QLB: code DRAWBOX\n", "", 0},
        CommandCase{"an LZH behind a program, named", {"symbols", "sfx/lha.exe"}, Utf8,
                    "sfx/lha.exe:LIBS/GRAPHICS.QLB: code DRAWBOX\nsfx/lha.exe:LIBS/GRAPHICS.QLB: data SCORES\n", "", 0},
        CommandCase{"an ordinary program named is no Quick Library", {"symbols", "sfx/PLAIN.EXE"}, Utf8, "",
                    "tarsen: sfx/PLAIN.EXE: not a valid Quick Library\n", 2},
        CommandCase{"nor is one with bytes behind it", {"symbols", "sfx/OVERLAY.EXE"}, Utf8, "",
                    "tarsen: sfx/OVERLAY.EXE: not a valid Quick Library\n", 2}));

// The endings a document names: every word of its passage that starts with
// "." and a letter or digit, in the order it names them.
std::vector<std::string> endingsIn(const std::string& passage) {
    static const std::regex Ending(R"((^|[\s`(,])(\.[0-9A-Za-z][0-9A-Za-z.]*[0-9A-Za-z]))");
    std::vector<std::string> endings;
    for (auto word = std::sregex_iterator(passage.begin(), passage.end(), Ending); word != std::sregex_iterator();
         ++word)
        endings.push_back((*word)[2]);
    return endings;
}

std::string sourceFile(const std::string& path) {
    const char* source = std::getenv("TARSEN_SOURCE_DIR");
    if (!source) throw std::runtime_error("TARSEN_SOURCE_DIR is not set");
    std::ifstream in(std::string(source) + "/" + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text from the first start on up to the first end after it.
std::string between(const std::string& text, const std::string& start, const std::string& end) {
    const std::size_t from = text.find(start);
    if (from == std::string::npos) return "";
    const std::size_t to = text.find(end, from + start.size());
    return text.substr(from + start.size(), to == std::string::npos ? std::string::npos : to - from - start.size());
}

TEST(WalkedArchiveNames, TheReadmeTheManualPageAndTheHelpNameExactlyTheList) {
    const std::span<const std::string_view> list = archives::archiveNameEndings();
    const std::vector<std::string> endings(list.begin(), list.end());
    EXPECT_EQ(std::set<std::string>(endings.begin(), endings.end()).size(), endings.size()) << "an ending twice";
    const std::string readme = sourceFile("README.md");
    EXPECT_EQ(endingsIn(between(readme, "Met in a walk, a file whose name ends in", "(in any letter case)")), endings);
    // The manual page's words, without the requests that set them in bold.
    std::string page;
    std::istringstream lines(sourceFile("man/tarsen.1"));
    for (std::string line; std::getline(lines, line);) {
        for (const std::string_view request : {".BR ", ".B "})
            if (line.starts_with(request)) line.erase(0, request.size());
        page += line + "\n";
    }
    EXPECT_EQ(endingsIn(between(page, "A file met in a walk of a directory is opened as an archive when its name\nends in",
                                "in any letter case")),
              endings);
    EXPECT_EQ(endingsIn(between(cli::fullHelp(), "in a walk, by its name", ")")), endings);
}

// A host's libarchive that lacks a function, or has one that would start a
// program to read (ARCHIVE_WARN), lacks that format.
TEST(WalkedArchiveNames, ReadSupportsMissingOrWarningAreLacking) {
    const archives::LibArchive& api = archives::libArchive();
    const std::unique_ptr<archive, int (*)(archive*)> probe(api.archive_read_new(), api.archive_read_free);
    const std::vector<archives::ReadSupport> wanted{
        {"ZIP", [](archive* handle) { return archives::libArchive().supports.read.front().support(handle); }},
        {"missing", nullptr},
        {"external", [](archive*) { return ARCHIVE_WARN; }},
        {"refused", [](archive*) { return ARCHIVE_FATAL; }}};
    const archives::ReadSupports supports = archives::probeReadSupports(wanted, probe.get());
    ASSERT_EQ(supports.read.size(), 1u);
    EXPECT_EQ(supports.read.front().name, "ZIP");
    EXPECT_EQ(supports.lacking, (std::vector<std::string_view>{"missing", "external", "refused"}));
    // --version names those this host's libarchive lacks, after the version.
    const archives::ReaderVersion reader = archives::readerVersion();
    const Finished version = runTarsen({"--version"}, Utf8, ".");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), reader.lacking.empty() ? 1 : 2) << version.out;
    for (const std::string& lacking : reader.lacking) EXPECT_NE(version.out.find(lacking), std::string::npos);
}

}  // namespace
}  // namespace tarsen::fixtures
