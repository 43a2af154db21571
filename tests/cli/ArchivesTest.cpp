// Libraries inside archives, through the commands run as the program: the
// paths ARCHIVE:MEMBER, the order of byte order of member paths, nesting and
// its limit, names in code page 437, the formats, damage, members too large
// or encrypted, and nothing written to disk. Every archive is made by
// tests/support/ArchiveBuilder.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/CommandCase.h"
#include "tests/cli/RunTarsen.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/HostFiles.h"
#include "tests/support/QlbBuilder.h"

namespace tarsen::fixtures {
namespace {

namespace fs = std::filesystem;

// The locale a run is given. Under Utf8 the text output shows a member name's Ä as itself, while
// under Plain it comes out as the characters \xc3\x84, so a case with such names has to state its
// expected text for the right one.
const std::string Utf8 = "C.UTF-8";
const std::string Plain = "C";

// A library of one code symbol and the data symbol D.
Bytes library(const Bytes& code) { return buildQlb(symbols({code}), symbols({"D"})); }
// Two code symbols and one data symbol, against one and one in Other, so a count or listing tells
// which library it came from. Pair and DosPair copy both at start-up, which works because statics
// in one source file are initialised in the order they stand.
const Bytes Graphics = buildQlb(symbols({"DRAWBOX", "ReadKeys"}), symbols({"SCORES"}));
const Bytes Other = library("OTHERPROC");

// The result is plain bytes, so it can go straight in as a member of another zipOf() call; the
// nested archives below are made that way.
Bytes zipOf(const std::vector<MemberBytes>& members) { return writtenArchive(WrittenFormat::Zip, members); }

// Nine ZIPs, each holding the library Dn.QLB (code DEEPn) and the next.
Bytes nineDeep() {
    // Built from the inside out, since an archive must be complete before it can be a member of
    // the next. Empty bytes mark the first round, level 9, which therefore holds D9.QLB alone.
    Bytes inner;
    for (int level = 9; level >= 1; --level) {
        const std::string n = std::to_string(level);
        std::vector<MemberBytes> members{{"D" + n + ".QLB", library("DEEP" + n)}};
        // The member is named for the level it came from: at level 8 the bytes of level 9 go in as
        // L9.ZIP beside D8.QLB.
        if (!inner.empty()) members.push_back({"L" + std::to_string(level + 1) + ".ZIP", inner});
        inner = zipOf(members);
    }
    // Now the level 1 archive, with D1.QLB and L2.ZIP. It has no name of its own until the caller
    // writes it as L1.ZIP.
    return inner;
}

// The two libraries every archive of formats/ holds, in that order (not byte order).
const std::vector<MemberBytes> Pair{{"OTHER.QLB", Other}, {"LIBS/GRAPHICS.QLB", Graphics}};
// The same two libraries with the path written the DOS way, for LZH, CAB and RAR. The tests expect
// LIBS/GRAPHICS.QLB from these too, so the backslash must come out as a slash.
const std::vector<MemberBytes> DosPair{{"OTHER.QLB", Other}, {"LIBS\\GRAPHICS.QLB", Graphics}};

// Each archive of formats/ by its name; the last two are opened only when named.
struct Format {
    // The file name in formats/, whose ending decides whether a directory walk opens it. E.Tar.Bz2
    // is in mixed case to show that the case of the ending does not matter.
    const char* name;
    Bytes bytes;
};
const std::vector<Format>& formats() {
    static const std::vector<Format> all{
        {"A.ZIP", zipOf(Pair)},
        {"B.7Z", writtenArchive(WrittenFormat::SevenZip, Pair)},
        {"C.TAR", writtenArchive(WrittenFormat::Tar, Pair)},
        {"D.TGZ", writtenArchive(WrittenFormat::Tar, Pair, WrittenFilter::Gzip)},
        {"E.Tar.Bz2", writtenArchive(WrittenFormat::Tar, Pair, WrittenFilter::Bzip2)},
        {"F.TAR.XZ", writtenArchive(WrittenFormat::Tar, Pair, WrittenFilter::Xz)},
        {"G.ISO", writtenArchive(WrittenFormat::Iso9660, Pair)},
        {"H.LZH", lzhArchive(DosPair, 0)},
        {"I.LHA", lzhArchive(DosPair, 1)},
        {"J.LZH", lzhArchive(DosPair, 2)},
        {"K.CAB", cabArchive(DosPair)},
        {"L.RAR", rarArchive(DosPair)},
        {"M.TAR.GZ", writtenArchive(WrittenFormat::Tar, Pair, WrittenFilter::Gzip)},
        {"N.CPIO", writtenArchive(WrittenFormat::Cpio, Pair)},
        {"O.TAR.ZST", writtenArchive(WrittenFormat::Tar, Pair, WrittenFilter::Zstd)},
        {"P.TAR.LZMA", writtenArchive(WrittenFormat::Tar, Pair, WrittenFilter::Lzma)},
        {"Q.TAR.LZ", writtenArchive(WrittenFormat::Tar, Pair, WrittenFilter::Lzip)},
        {"R.TAZ", writtenArchive(WrittenFormat::Tar, Pair, WrittenFilter::Compress)},
        {"S.TAR.LZ4", writtenArchive(WrittenFormat::Tar, Pair, WrittenFilter::Lz4)},
        {"T.XAR", writtenArchive(WrittenFormat::Xar, Pair)},
        {"U.WARC", writtenArchive(WrittenFormat::Warc, Pair)},
        {"V.cpio.xz", writtenArchive(WrittenFormat::Cpio, Pair, WrittenFilter::Xz)},
        {"W.BIN", zipOf(Pair)},
        {"X.TAR.GZ.OLD", writtenArchive(WrittenFormat::Tar, Pair, WrittenFilter::Gzip)},
    };
    return all;
}
constexpr std::size_t OpenedByName = 22;

// The fixture tree, made once:
//   x/X.ZIP                OTHER.QLB, LIBS/GRAPHICS.QLB
//   tree/A.TAR.GZ          B.ZIP holding L.QLB (FINDME); A.TAR.GZ.QLB, B.QLB (FINDME);
//        Z.DAT             a ZIP holding FINDME, never opened by its name
//   junk/junk.zip, ok.QLB  bytes that are no archive, a library (JUNKOK)
//   names/CP.ZIP           Ä.QLB stored as 0x8E unmarked (CP), UÄ.QLB marked UTF-8 (UTF)
//        L0.LZH L1.LHA L2.LZH  LIBS\Ä.QLB (0x8E) under header levels 0, 1, 2 (LZH0..2)
//   badnames/BAD.ZIP       A.QLB (BEFORE), LIB<FF C0>.QLB marked UTF-8 (RAW), Z.QLB (AFTER)
//            NEST.TAR      BAD.ZIP
//            BAD.ZIP.GZ    BAD.ZIP compressed, its bytes out of reach of the name's reading
//   limits/LIE.ZIP         LIE.QLB (80 MiB of zeros declared as 1,000 bytes), OK.QLB (OK)
//          ENC.ZIP         E.QLB marked encrypted, A.QLB (PLAIN)
//          IMP.ZIP         I.QLB imploded (no reader has it), J.QLB (JAY)
//   deep/L1.ZIP            nine ZIPs deep
//   order/O.TAR            b.qlb A.ZIP(Z.QLB) A.ZIP.QLB A.QLB a/b.qlb A.ZIP!.QLB, in that order
//   typed/A.ZIP:B.QLB      a host file (HOSTFILE); A.ZIP holds B.QLB (MEMBERB), C:X.QLB (COLON), LIBS/G.QLB (G)
//         O.ZIP            I.ZIP holding LIBS/G.QLB (NESTED)
//         ARCHIVE.DAT      a ZIP holding INSIDE.QLB (INSIDE); TEXT.DAT, text
//   formats/               formats() above
class Fixture {
public:
    Fixture() {
        for (const char* folder :
             {"x", "tree", "junk", "names", "badnames", "limits", "deep", "order", "typed", "formats"})
            fs::create_directories(root() / folder);
        write("x/X.ZIP", zipOf(Pair));

        const Bytes findMe = library("FINDME");
        write("tree/A.TAR.GZ", writtenArchive(WrittenFormat::Tar, {{"B.ZIP", zipOf({{"L.QLB", findMe}})}},
                                              WrittenFilter::Gzip));
        write("tree/A.TAR.GZ.QLB", findMe);
        write("tree/B.QLB", findMe);
        write("tree/Z.DAT", zipOf({{"Z.QLB", findMe}}));
        write("junk/junk.zip", "PK but no archive at all");
        write("junk/ok.QLB", library("JUNKOK"));

        write("names/CP.ZIP", zipArchive({{"\x8E.QLB", library("CP")}, {"U\xC3\x84.QLB", library("UTF"), true}}));
        write("names/L0.LZH", lzhArchive({{"LIBS\\\x8E.QLB", library("LZH0")}}, 0));
        write("names/L1.LHA", lzhArchive({{"LIBS\\\x8E.QLB", library("LZH1")}}, 1));
        write("names/L2.LZH", lzhArchive({{"LIBS\\\x8E.QLB", library("LZH2")}}, 2));

        const Bytes badNames = zipArchive(
            {{"A.QLB", library("BEFORE")}, {"LIB\xFF\xC0.QLB", library("RAW"), true}, {"Z.QLB", library("AFTER")}});
        write("badnames/BAD.ZIP", badNames);
        write("badnames/NEST.TAR", writtenArchive(WrittenFormat::Tar, {{"BAD.ZIP", badNames}}));
        write("badnames/BAD.ZIP.GZ",
              writtenArchive(WrittenFormat::Raw, {{"BAD.ZIP", badNames}}, WrittenFilter::Gzip));

        MemberBytes lie{"LIE.QLB", ""};
        lie.zeros = std::uint64_t{80} << 20;
        write("limits/LIE.ZIP", zipDeclaringSize(zipOf({lie, {"OK.QLB", library("OK")}}), "LIE.QLB", 1000));
        write("limits/ENC.ZIP", zipArchive({{"E.QLB", library("SECRET"), false, true}, {"A.QLB", library("PLAIN")}}));
        write("limits/IMP.ZIP", zipArchive({{"I.QLB", library("IMPLODED"), false, false, 6}, {"J.QLB", library("JAY")}}));

        write("deep/L1.ZIP", nineDeep());

        write("order/O.TAR", writtenArchive(WrittenFormat::Tar, {{"b.qlb", library("C_b")},
                                                                {"A.ZIP", zipOf({{"Z.QLB", library("C_Z")}})},
                                                                {"A.ZIP.QLB", library("C_A_ZIP_QLB")},
                                                                {"A.QLB", library("C_A")},
                                                                {"a/b.qlb", library("C_a_b")},
                                                                {"A.ZIP!.QLB", library("C_A_ZIP_BANG")}}));

        write("typed/A.ZIP:B.QLB", library("HOSTFILE"));
        write("typed/A.ZIP", zipOf({{"B.QLB", library("MEMBERB")}, {"C:X.QLB", library("COLON")},
                                    {"LIBS/G.QLB", library("G")}}));
        write("typed/O.ZIP", zipOf({{"I.ZIP", zipOf({{"LIBS/G.QLB", library("NESTED")}})}}));
        write("typed/ARCHIVE.DAT", zipOf({{"INSIDE.QLB", library("INSIDE")}}));
        write("typed/TEXT.DAT", "no archive, no library\n");

        for (const Format& format : formats()) write(std::string("formats/") + format.name, format.bytes);
    }
    const fs::path& root() const { return directory_.path(); }

private:
    void write(const std::string& path, const Bytes& bytes) const { writeFile(root() / path, bytes); }
    dos::test_support::TemporaryDirectory directory_;
};

// Built on the first call and shared by the tests of this process, so no test may change the tree.
// Those that need files of their own make a separate temporary directory.
const Fixture& fixture() {
    static const Fixture theFixture;
    return theFixture;
}

using Case = CommandCase;

class Archives : public testing::TestWithParam<Case> {};

// The cases give paths relative to the tree's root, which keeps the temporary directory's changing
// name out of the expected output.
TEST_P(Archives, AreReadAsTheirLibraries) { expectCase(GetParam(), fixture().root()); }

// Eight archives, the deepest still read: adding :D8.QLB names a library that is listed, adding
// :L9.ZIP the ninth archive, which is refused.
const std::string Nested8 = "deep/L1.ZIP:L2.ZIP:L3.ZIP:L4.ZIP:L5.ZIP:L6.ZIP:L7.ZIP:L8.ZIP";

// Values of a case, in order: what it shows, arguments, locale, expected output, expected errors,
// exit status, and then optionally whether the output is JSON. Status is 2 whenever something
// could not be read, even if other libraries were listed. `symbols` puts the path before its lines
// for an archive but not for a single library; `find` does so for both.
INSTANTIATE_TEST_SUITE_P(
    Paths, Archives,
    testing::Values(
        Case{"an archive's libraries in byte order, each line after its path",
             {"symbols", "x/X.ZIP"}, Utf8,
             "x/X.ZIP:LIBS/GRAPHICS.QLB: code DRAWBOX\nx/X.ZIP:LIBS/GRAPHICS.QLB: code ReadKeys\n"
             "x/X.ZIP:LIBS/GRAPHICS.QLB: data SCORES\nx/X.ZIP:OTHER.QLB: code OTHERPROC\nx/X.ZIP:OTHER.QLB: data D\n",
             "", 0},
        Case{"one member alone, as one library", {"symbols", "x/X.ZIP:OTHER.QLB"}, Utf8, "code OTHERPROC\ndata D\n",
             "", 0},
        Case{"members in JSON by their paths",
             {"symbols", "--json", "x/X.ZIP:OTHER.QLB", "x/X.ZIP:LIBS/GRAPHICS.QLB"}, Plain,
             R"([{"path": "x/X.ZIP:OTHER.QLB", "code": ["OTHERPROC"], "data": ["D"]},
                 {"path": "x/X.ZIP:LIBS/GRAPHICS.QLB", "code": ["DRAWBOX", "ReadKeys"], "data": ["SCORES"]}])",
             "", 0, true},
        Case{"find in a ZIP in a .tar.gz of a tree, in byte order of the paths; Z.DAT is not opened",
             {"find", "FINDME", "tree"}, Utf8,
             "tree/A.TAR.GZ.QLB: code FINDME\ntree/A.TAR.GZ:B.ZIP:L.QLB: code FINDME\ntree/B.QLB: code FINDME\n", "", 0},
        Case{"libraries: one level of directory, every level of archive",
             {"libraries", "tree"}, Utf8,
             "tree/A.TAR.GZ.QLB: 1 code, 1 data\ntree/A.TAR.GZ:B.ZIP:L.QLB: 1 code, 1 data\ntree/B.QLB: 1 code, 1 data\n",
             "", 0},
        Case{"a file that ends like an archive but is none, met in a walk",
             {"libraries", "junk"}, Utf8, "junk/ok.QLB: 1 code, 1 data\n",
             "tarsen: junk/junk.zip: damaged archive (Unrecognized archive format)\n", 2},
        Case{"the same in JSON",
             {"find", "--json", "JUNK*", "junk"}, Utf8,
             R"([{"path": "junk/ok.QLB", "table": "code", "name": "JUNKOK"}])",
             "tarsen: junk/junk.zip: damaged archive (Unrecognized archive format)\n", 2, true},
        Case{"byte order of member paths, whatever the archive's order; an archive's place is its name and ':'",
             {"find", "C_*", "order/O.TAR"}, Utf8,
             "order/O.TAR:A.QLB: code C_A\norder/O.TAR:A.ZIP!.QLB: code C_A_ZIP_BANG\n"
             "order/O.TAR:A.ZIP.QLB: code C_A_ZIP_QLB\norder/O.TAR:A.ZIP:Z.QLB: code C_Z\n"
             "order/O.TAR:a/b.qlb: code C_a_b\norder/O.TAR:b.qlb: code C_b\n",
             "", 0},
        Case{"eight archives deep are read, the ninth is named and skipped",
             {"find", "DEEP*", "deep"}, Utf8,
             "deep/L1.ZIP:D1.QLB: code DEEP1\ndeep/L1.ZIP:L2.ZIP:D2.QLB: code DEEP2\n"
             "deep/L1.ZIP:L2.ZIP:L3.ZIP:D3.QLB: code DEEP3\ndeep/L1.ZIP:L2.ZIP:L3.ZIP:L4.ZIP:D4.QLB: code DEEP4\n"
             "deep/L1.ZIP:L2.ZIP:L3.ZIP:L4.ZIP:L5.ZIP:D5.QLB: code DEEP5\n"
             "deep/L1.ZIP:L2.ZIP:L3.ZIP:L4.ZIP:L5.ZIP:L6.ZIP:D6.QLB: code DEEP6\n"
             "deep/L1.ZIP:L2.ZIP:L3.ZIP:L4.ZIP:L5.ZIP:L6.ZIP:L7.ZIP:D7.QLB: code DEEP7\n" +
                 Nested8 + ":D8.QLB: code DEEP8\n",
             "tarsen: " + Nested8 + ":L9.ZIP: more than 8 archives deep, not read\n", 2},
        Case{"an archive nine deep named", {"symbols", Nested8 + ":L9.ZIP"}, Utf8, "",
             "tarsen: " + Nested8 + ":L9.ZIP: more than 8 archives deep, not read\n", 2},
        Case{"a member nine deep named by its path", {"symbols", Nested8 + ":L9.ZIP:D9.QLB"}, Utf8, "",
             "tarsen: " + Nested8 + ":L9.ZIP:D9.QLB: more than 8 archives deep, not read\n", 2}));

// How a typed path is resolved. For typed/A.ZIP:C:X.QLB, the last ':' leaves typed/A.ZIP:C, which
// is no archive, so the split moves left to typed/A.ZIP and the member C:X.QLB. The last case
// feeds a ZIP through standard input, where '-' takes the place of the archive's name.
INSTANTIATE_TEST_SUITE_P(
    TypedPaths, Archives,
    testing::Values(
        Case{"a host file of the whole name comes first", {"symbols", "typed/A.ZIP:B.QLB"}, Utf8,
             "code HOSTFILE\ndata D\n", "", 0},
        Case{"split at the last ':' whose left part is an archive", {"symbols", "typed/A.ZIP:C:X.QLB"}, Utf8,
             "code COLON\ndata D\n", "", 0},
        Case{"'\\' typed counts as '/'", {"symbols", "typed/A.ZIP:LIBS\\G.QLB"}, Utf8, "code G\ndata D\n", "", 0},
        Case{"a member of a nested archive", {"symbols", "typed/O.ZIP:I.ZIP:LIBS/G.QLB"}, Utf8,
             "code NESTED\ndata D\n", "", 0},
        Case{"a nested archive named: its libraries after their paths", {"symbols", "typed/O.ZIP:I.ZIP"}, Utf8,
             "typed/O.ZIP:I.ZIP:LIBS/G.QLB: code NESTED\ntyped/O.ZIP:I.ZIP:LIBS/G.QLB: data D\n", "", 0},
        Case{"a member the archive lacks", {"symbols", "typed/A.ZIP:NOPE.QLB"}, Utf8, "",
             "tarsen: typed/A.ZIP:NOPE.QLB: not found in the archive\n", 2},
        Case{"no archive on the left", {"symbols", "typed/NOPE.ZIP:X.QLB"}, Utf8, "",
             "tarsen: typed/NOPE.ZIP:X.QLB: No such file or directory\n", 2},
        Case{"named, an archive is known by its content", {"symbols", "typed/ARCHIVE.DAT"}, Utf8,
             "typed/ARCHIVE.DAT:INSIDE.QLB: code INSIDE\ntyped/ARCHIVE.DAT:INSIDE.QLB: data D\n", "", 0},
        Case{"named, neither a library nor an archive", {"symbols", "typed/TEXT.DAT"}, Utf8, "",
             "tarsen: typed/TEXT.DAT: not a valid Quick Library\n", 2},
        Case{"find in a member named", {"find", "nest*", "typed/O.ZIP:I.ZIP:LIBS/G.QLB"}, Utf8,
             "typed/O.ZIP:I.ZIP:LIBS/G.QLB: code NESTED\n", "", 0},
        Case{"an archive on standard input", {"symbols", "-"}, Utf8,
             "-:LIBS/GRAPHICS.QLB: code DRAWBOX\n-:LIBS/GRAPHICS.QLB: code ReadKeys\n-:LIBS/GRAPHICS.QLB: data SCORES\n"
             "-:OTHER.QLB: code OTHERPROC\n-:OTHER.QLB: data D\n",
             "", 0, false, "", zipOf(Pair)}));

// A failure is told at the path of the archive that failed, whichever of
// those nested: A.TAR holds B.TZST, cut short within C.TAR, which is read as
// it comes out of it (more than 64 MiB) and holds X.QLB (OUTERX), then zeros.
struct OuterDamageTree : FixtureTree {
    OuterDamageTree() {
        MemberBytes zeros{"Z.BIN", ""};
        zeros.zeros = std::uint64_t{65} << 20;
        const Bytes c = writtenArchive(WrittenFormat::Tar, {{"X.QLB", library("OUTERX")}, zeros});
        Bytes b = writtenArchive(WrittenFormat::Tar, {{"C.TAR", c}}, WrittenFilter::Zstd);
        b.resize(b.size() / 2);
        write("outer/A.TAR", writtenArchive(WrittenFormat::Tar, {{"B.TZST", b}}));
    }
};

const FixtureTree& outerDamage() {
    static const OuterDamageTree tree;
    return tree;
}

class OuterDamage : public testing::TestWithParam<Case> {};

TEST_P(OuterDamage, IsToldAtTheDamagedArchivesPath) { expectCase(GetParam(), outerDamage().root()); }

const std::string Damaged = "tarsen: outer/A.TAR:B.TZST: damaged archive (Truncated zstd input)\n";
const std::string Inside = "outer/A.TAR:B.TZST:C.TAR:X.QLB: ";

INSTANTIATE_TEST_SUITE_P(
    Nested, OuterDamage,
    testing::Values(
        Case{"an archive named inside it: its libraries, then the damage",
             {"symbols", "outer/A.TAR:B.TZST:C.TAR"}, Utf8, Inside + "code OUTERX\n" + Inside + "data D\n", Damaged, 2},
        Case{"a member named past the damage", {"symbols", "outer/A.TAR:B.TZST:C.TAR:Y.QLB"}, Utf8, "", Damaged, 2}));

INSTANTIATE_TEST_SUITE_P(
    Names, Archives,
    testing::Values(
        Case{"code page 437 names of ZIP (unmarked) and LZH as the screen's glyphs, UTF-8 ones as they are",
             {"libraries", "names"}, Utf8,
             "names/CP.ZIP:UÄ.QLB: 1 code, 1 data\nnames/CP.ZIP:Ä.QLB: 1 code, 1 data\n"
             "names/L0.LZH:LIBS/Ä.QLB: 1 code, 1 data\nnames/L1.LHA:LIBS/Ä.QLB: 1 code, 1 data\n"
             "names/L2.LZH:LIBS/Ä.QLB: 1 code, 1 data\n",
             "", 0},
        Case{"in the C locale as escapes of their UTF-8", {"find", "CP", "names/CP.ZIP"}, Plain,
             "names/CP.ZIP:\\xc3\\x84.QLB: code CP\n", "", 0},
        Case{"in JSON", {"find", "--json", "LZH2", "names"}, Plain,
             R"([{"path": "names/L2.LZH:LIBS/Ä.QLB", "table": "code", "name": "LZH2"}])", "", 0, true},
        Case{"typed back as shown", {"symbols", "names/L1.LHA:LIBS/Ä.QLB"}, Utf8, "code LZH1\ndata D\n", "", 0},
        Case{"a name marked UTF-8 that is not, as its bytes", {"symbols", "badnames/BAD.ZIP"}, Utf8,
             "badnames/BAD.ZIP:A.QLB: code BEFORE\nbadnames/BAD.ZIP:A.QLB: data D\n"
             "badnames/BAD.ZIP:LIB\\xff\\xc0.QLB: code RAW\nbadnames/BAD.ZIP:LIB\\xff\\xc0.QLB: data D\n"
             "badnames/BAD.ZIP:Z.QLB: code AFTER\nbadnames/BAD.ZIP:Z.QLB: data D\n",
             "", 0},
        Case{"the same in a walk, in the C locale, and inside an archive", {"libraries", "badnames"}, Plain,
             "badnames/BAD.ZIP:A.QLB: 1 code, 1 data\nbadnames/BAD.ZIP:LIB\\xff\\xc0.QLB: 1 code, 1 data\n"
             "badnames/BAD.ZIP:Z.QLB: 1 code, 1 data\nbadnames/NEST.TAR:BAD.ZIP:A.QLB: 1 code, 1 data\n"
             "badnames/NEST.TAR:BAD.ZIP:LIB\\xff\\xc0.QLB: 1 code, 1 data\n"
             "badnames/NEST.TAR:BAD.ZIP:Z.QLB: 1 code, 1 data\n",
             "", 0},
        Case{"in JSON, U+FFFD for each byte that is not UTF-8, and the path's bytes",
             {"find", "--json", "RAW", "badnames/BAD.ZIP"}, Utf8,
             R"([{"path": "badnames/BAD.ZIP:LIB\ufffd\ufffd.QLB", "path_bytes": "YmFkbmFtZXMvQkFELlpJUDpMSUL/wC5RTEI=",
                  "table": "code", "name": "RAW"}])",
             "", 0, true},
        Case{"typed back as its bytes", {"symbols", "badnames/BAD.ZIP:LIB\xFF\xC0.QLB"}, Utf8, "code RAW\ndata D\n", "",
             0},
        Case{"a name that cannot be had is told after the others", {"find", "*", "badnames/BAD.ZIP.GZ"}, Utf8,
             "badnames/BAD.ZIP.GZ:A.QLB: code BEFORE\nbadnames/BAD.ZIP.GZ:A.QLB: data D\n"
             "badnames/BAD.ZIP.GZ:Z.QLB: code AFTER\nbadnames/BAD.ZIP.GZ:Z.QLB: data D\n",
             "tarsen: badnames/BAD.ZIP.GZ: a member whose name cannot be read, not read (Pathname cannot be converted "
             "from UTF-8 to current locale.)\n",
             2}));

// In each archive one member fails and the other is still listed, with exit status 2. The words in
// brackets for the imploded member are libarchive's own, so this case depends on its wording.
INSTANTIATE_TEST_SUITE_P(
    Limits, Archives,
    testing::Values(
        Case{"a member found larger than 64 MiB while read is not read", {"symbols", "limits/LIE.ZIP"}, Utf8,
             "limits/LIE.ZIP:OK.QLB: code OK\nlimits/LIE.ZIP:OK.QLB: data D\n",
             "tarsen: limits/LIE.ZIP:LIE.QLB: larger than 64 MiB, not read\n", 2},
        Case{"an encrypted member is not read", {"symbols", "limits/ENC.ZIP"}, Utf8,
             "limits/ENC.ZIP:A.QLB: code PLAIN\nlimits/ENC.ZIP:A.QLB: data D\n",
             "tarsen: limits/ENC.ZIP:E.QLB: encrypted, not read\n", 2},
        Case{"nor named alone", {"find", "*", "limits/ENC.ZIP:E.QLB"}, Utf8, "",
             "tarsen: limits/ENC.ZIP:E.QLB: encrypted, not read\n", 2},
        Case{"a member libarchive cannot unpack, and the archive reads on", {"symbols", "limits/IMP.ZIP"}, Utf8,
             "limits/IMP.ZIP:J.QLB: code JAY\nlimits/IMP.ZIP:J.QLB: data D\n",
             "tarsen: limits/IMP.ZIP:I.QLB: cannot be read (Unsupported ZIP compression method (6: imploded))\n",
             2}));

// Every format: the walk opens those named like archives; the others only
// when named.
TEST(ArchiveFormats, EachIsReadItsLibrariesInByteOrder) {
    // Two expectations built in one pass: `walked` for `libraries` on the whole folder, `named`
    // for `symbols` on the archives that a walk leaves out, whose paths are gathered in namedArgs.
    std::string walked, named;
    std::vector<std::string> namedArgs{"symbols"};
    for (std::size_t at = 0; at < formats().size(); ++at) {
        const std::string path = std::string("formats/") + formats()[at].name;
        const std::string graphics = path + ":LIBS/GRAPHICS.QLB: ", other = path + ":OTHER.QLB: ";
        // LIBS/GRAPHICS.QLB goes before OTHER.QLB although the archives store them the other way
        // round.
        if (at < OpenedByName) {
            walked += graphics + "2 code, 1 data\n" + other + "1 code, 1 data\n";
            continue;
        }
        named += graphics + "code DRAWBOX\n" + graphics + "code ReadKeys\n" + graphics + "data SCORES\n";
        named += other + "code OTHERPROC\n" + other + "data D\n";
        namedArgs.push_back(path);
    }
    // The folder holds 15 archives and 13 are expected. The two passed over must leave no trace:
    // no message, and status 0.
    const Finished libraries = runTarsen({"libraries", "formats"}, Utf8, fixture().root());
    EXPECT_EQ(libraries.status, 0);
    EXPECT_EQ(libraries.err, "");
    EXPECT_EQ(libraries.out, walked);
    const Finished symbols = runTarsen(namedArgs, Utf8, fixture().root());
    EXPECT_EQ(symbols.status, 0);
    EXPECT_EQ(symbols.err, "");
    EXPECT_EQ(symbols.out, named);
}

// A ZIP cut short in its third member: the first two are listed, then the
// damage is told.
TEST(ArchiveDamage, ATruncatedZipListsWhatCameBeforeAndSaysSo) {
    const dos::test_support::TemporaryDirectory directory;
    const Bytes whole = zipOf({{"A.QLB", library("FIRST")}, {"B.QLB", library("SECOND")}, {"C.QLB", library("THIRD")}});
    // The first "C.QLB" is in the third member's local header, so the cut keeps the name and 35
    // bytes after it. The central directory at the end of a ZIP is lost as well, so the first two
    // members must be found without it.
    writeFile(directory / "T.ZIP", whole.substr(0, whole.find("C.QLB") + 40));
    const std::string damage = "tarsen: T.ZIP: damaged archive (";
    const Finished text = runTarsen({"find", "*", "T.ZIP"}, Utf8, directory.path());
    EXPECT_EQ(text.status, 2);
    EXPECT_EQ(text.out, "T.ZIP:A.QLB: code FIRST\nT.ZIP:A.QLB: data D\nT.ZIP:B.QLB: code SECOND\nT.ZIP:B.QLB: data D\n");
    // The reason in brackets is left open but may not be empty: the prefix and ")\n" alone would
    // be exactly damage.size() + 2 characters long.
    EXPECT_TRUE(text.err.starts_with(damage) && text.err.ends_with(")\n") && text.err.size() > damage.size() + 2)
        << text.err;
    const Finished json = runTarsen({"symbols", "--json", "T.ZIP"}, Utf8, directory.path());
    EXPECT_EQ(json.status, 2);
    const nlohmann::json listed = nlohmann::json::parse(json.out);
    // Stops the test here on a wrong count, because the lines below index up to listed[2]. In JSON
    // the damage is an entry of its own, after the two libraries, with the archive's path and an
    // "error".
    ASSERT_EQ(listed.size(), 3u) << json.out;
    EXPECT_EQ(listed[1]["path"], "T.ZIP:B.QLB");
    EXPECT_EQ(listed[2]["path"], "T.ZIP");
    EXPECT_TRUE(listed[2]["error"].get<std::string>().starts_with("damaged archive (")) << json.out;
}

// Members named to climb out of the directory, or from the root: shown,
// never used as host paths; the run leaves the directory as it was.
TEST(ArchiveNames, AreOnlyShownNeverWritten) {
    const dos::test_support::TemporaryDirectory directory;
    // Two levels down, so that ../../ESCAPE.QLB, taken from the archive's folder, would land in
    // the temporary directory itself, where contents() would find it.
    fs::create_directories(directory.path() / "in" / "deeper");
    writeFile(directory / "in/deeper/E.ZIP",
              zipArchive({{"../../ESCAPE.QLB", library("CLIMB")}, {"/tmp/ABSOLUTE.QLB", library("ROOTED")}}));
    // Gathers the paths of everything below the temporary directory; comparing the sets before and
    // after shows files or folders made or removed.
    const auto contents = [&] {
        std::set<std::string> paths;
        for (const auto& entry : fs::recursive_directory_iterator(directory.path())) paths.insert(entry.path());
        return paths;
    };
    const std::set<std::string> before = contents();
    const Finished run = runTarsen({"find", "*", "deeper/E.ZIP"}, Utf8, directory.path() / "in");
    EXPECT_EQ(run.status, 0);
    // The names are printed just as stored, neither shortened nor resolved. '.' (0x2E) sorts
    // before '/' (0x2F), so the climbing name comes first.
    EXPECT_EQ(run.out,
              "deeper/E.ZIP:../../ESCAPE.QLB: code CLIMB\ndeeper/E.ZIP:../../ESCAPE.QLB: data D\n"
              "deeper/E.ZIP:/tmp/ABSOLUTE.QLB: code ROOTED\ndeeper/E.ZIP:/tmp/ABSOLUTE.QLB: data D\n");
    EXPECT_EQ(contents(), before);
    // This path is outside the temporary directory, so contents() cannot cover it.
    EXPECT_FALSE(fs::exists("/tmp/ABSOLUTE.QLB"));
}

// libarchive is loaded when the first archive is read, not at the start: a
// run with no archive to read never loads it (the dynamic loader's own
// account of the libraries it loads says so), one with an archive does.
TEST(ArchiveLibrary, IsLoadedOnlyWhenAnArchiveIsRead) {
    const dos::test_support::TemporaryDirectory directory;
    fs::create_directories(directory.path() / "plain");
    writeFile(directory / "plain/G.QLB", Graphics);
    fs::create_directories(directory.path() / "packed");
    writeFile(directory / "packed/G.ZIP", zipOf({{"G.QLB", Graphics}}));
    RunSetting loaderAccount;
    // Makes glibc's loader write its library searches and initialisations to standard error, which
    // is why the error output is searched here and not compared whole.
    loaderAccount.environment = {"LD_DEBUG=libs"};
    const Finished plain = runTarsen({"find", "DRAWBOX", "plain"}, Utf8, directory.path(), loaderAccount);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, "plain/G.QLB: code DRAWBOX\n");
    // Proves that the loader's account was really written. Without this, the next check would also
    // pass on empty output.
    EXPECT_NE(plain.err.find("calling init"), std::string::npos) << "the loader said nothing";
    EXPECT_EQ(plain.err.find("libarchive"), std::string::npos) << plain.err;
    const Finished packed = runTarsen({"find", "DRAWBOX", "packed"}, Utf8, directory.path(), loaderAccount);
    EXPECT_EQ(packed.status, 0);
    EXPECT_EQ(packed.out, "packed/G.ZIP:G.QLB: code DRAWBOX\n");
    // The counterpart: the same search with an archive to read does name libarchive, so its
    // absence above means something.
    EXPECT_NE(packed.err.find("libarchive"), std::string::npos) << packed.err;
}

// Where libarchive cannot be loaded, each archive is an error of its own
// and everything else is read: a copy of the program made to look for a
// libarchive soname that no host has.
TEST(ArchiveLibrary, WhereItCannotBeLoadedEachArchiveIsAnErrorAndTheRestIsRead) {
    const dos::test_support::TemporaryDirectory directory;
    std::ifstream built(TARSEN_PROGRAM, std::ios::binary);
    // Braces with two iterators still choose the range constructor here, as the iterators cannot
    // become characters. The stream is binary and the iterators skip nothing, so the copy is
    // exact.
    std::string program{std::istreambuf_iterator<char>(built), std::istreambuf_iterator<char>()};
    const std::string soname = TARSEN_LIBARCHIVE_SONAME;
    // Its number turned to nines wherever it stands: the same length, no such library.
    std::size_t replaced = 0;
    // Overwrites what follows the last '.' of the soname: an ending .so.13 would become .so.99.
    // The length must not change, since the offsets inside the executable would no longer fit.
    for (std::size_t at = program.find(soname); at != std::string::npos; at = program.find(soname, at + 1)) {
        std::fill(program.begin() + static_cast<std::ptrdiff_t>(at + soname.rfind('.') + 1),
                  program.begin() + static_cast<std::ptrdiff_t>(at + soname.size()), '9');
        ++replaced;
    }
    // With nothing replaced the copy would load libarchive as usual, and the test would not be
    // testing its absence.
    ASSERT_GT(replaced, 0u);
    const fs::path copy = directory.path() / "tarsen";
    writeFile(copy.string(), program);
    // The copy was written as an ordinary file and needs the execute permission before it can be
    // run.
    fs::permissions(copy, fs::perms::owner_all);
    fs::create_directories(directory.path() / "mixed");
    writeFile(directory / "mixed/A.QLB", Graphics);
    writeFile(directory / "mixed/B.ZIP", zipOf({{"G.QLB", Graphics}}));
    RunSetting withoutLibarchive;
    withoutLibarchive.program = copy.string();
    const Finished run = runTarsen({"find", "DRAWBOX", "mixed"}, Utf8, directory.path(), withoutLibarchive);
    // The archive's failure sets the status to 2, but the library beside it is still found.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "mixed/A.QLB: code DRAWBOX\n");
    // Just the start is compared, because the reason in brackets is left open.
    EXPECT_TRUE(run.err.starts_with("tarsen: mixed/B.ZIP: libarchive cannot be loaded (")) << run.err;
}

}  // namespace
}  // namespace tarsen::fixtures
