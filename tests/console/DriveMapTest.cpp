#include "console/files/DriveMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/HostConfig.h"

namespace dos {
namespace {

using Roots = std::map<char, std::string>;

// What a map's text reads as: its drives, or the message that refuses it.
struct Read {
    // An expected or actual result fills one of the two members and leaves the other empty, so a
    // single comparison covers success and refusal.
    Roots roots;
    std::string refusal;
    bool operator==(const Read&) const = default;
};

Read parsed(const std::optional<std::string>& text) {
    try {
        return Read{parseDriveMap(text), ""};
    } catch (const ConfigurationError& error) {
        // Other exceptions are not caught and fail the test by themselves.
        return Read{{}, error.what()};
    }
}

Read refused(const std::string& message) { return Read{{}, message}; }

// GoogleTest finds this function by the type of its argument and uses it to show both sides of a
// failed comparison in readable form.
void PrintTo(const Read& read, std::ostream* out) {
    for (const auto& [letter, directory] : read.roots) *out << letter << "=" << directory << ";";
    *out << read.refusal;
}

TEST(DriveMap, ParsesItsTextOrSaysWhatIsWrong) {
    struct Case {
        std::optional<std::string> text;
        Read read;
    };
    // Text that is not set at all maps C: to the host's root, but text that is set and empty is
    // refused. Blanks around an entry and empty entries are skipped, letters become capitals, and
    // the first equals sign divides an entry, so /a=b is a directory. This stage keeps the slash
    // at the end of /y/.
    const Case cases[] = {
        {std::nullopt, {{{'C', "/"}}, ""}},
        {"C=/srv/dos/c;D=/media/cdrom", {{{'C', "/srv/dos/c"}, {'D', "/media/cdrom"}}, ""}},
        {" c=/x ; ;d=/y/ ", {{{'C', "/x"}, {'D', "/y/"}}, ""}},
        {"C=/a=b;", {{{'C', "/a=b"}}, ""}},
        {"", refused("TARSEN_DRIVES maps no drive")},
        {" ; ", refused("TARSEN_DRIVES maps no drive")},
        {"C:/tmp", refused("TARSEN_DRIVES: \"C:/tmp\" is not of the form LETTER=DIRECTORY")},
        {"1=/", refused("TARSEN_DRIVES: \"1=/\" is not of the form LETTER=DIRECTORY")},
        {"CD=/x", refused("TARSEN_DRIVES: \"CD=/x\" is not of the form LETTER=DIRECTORY")},
        {"C=relative", refused("TARSEN_DRIVES: drive C: must map to an absolute directory, not \"relative\"")},
        {"d=", refused("TARSEN_DRIVES: drive D: must map to an absolute directory, not \"\"")},
        {"C=/;c=/tmp", refused("TARSEN_DRIVES: drive C: is mapped twice")},
    };
    for (const Case& c : cases) EXPECT_EQ(parsed(c.text), c.read) << c.text.value_or("(unset)");
}

// Directories below one that does not exist: their canonical form is their
// plain one, whatever this host holds.
const std::string Nowhere = "/tarsen-nowhere";

TEST(DriveMap, TheCurrentDriveHoldsTheCurrentDirectoryByTheLongestMatch) {
    // The expected paths hold as long as no such directory exists, since a link in a real one
    // could change the canonical form.
    ASSERT_FALSE(std::filesystem::exists(Nowhere));
    struct Case {
        std::optional<std::string> text;
        std::string current;
        Roots roots;
        char drive;
        std::vector<std::string> parts;
    };
    // Here the directories do come out normalised: //a/./b/../c becomes /a/c. The parts are the
    // names below the root of the chosen drive, in the host's case, and the list is empty when the
    // current directory is that root or is not given.
    const Case cases[] = {
        {std::nullopt, Nowhere + "/x", {{'C', "/"}}, 'C', {"tarsen-nowhere", "x"}},
        {std::nullopt, "", {{'C', "/"}}, 'C', {}},
        {"C=" + Nowhere + "/outer;d=" + Nowhere + "/outer/inner", Nowhere + "/outer/inner/work",
         {{'C', Nowhere + "/outer"}, {'D', Nowhere + "/outer/inner"}}, 'D', {"work"}},
        {"C=" + Nowhere + "/a/", Nowhere + "/a", {{'C', Nowhere + "/a"}}, 'C', {}},
        {"C=" + Nowhere + "//a/./b/../c", Nowhere + "/a/c/d/", {{'C', Nowhere + "/a/c"}}, 'C', {"d"}},
    };
    for (const Case& c : cases) {
        const DriveMap map = readDriveMap(c.text, c.current);
        EXPECT_EQ(map.roots, c.roots) << c.current;
        EXPECT_EQ(map.current, c.drive) << c.current;
        EXPECT_EQ(map.currentParts, c.parts) << c.current;
    }
}

TEST(DriveMap, AMapWithNoDriveHoldingTheCurrentDirectoryIsRefused) {
    const struct {
        std::string text;
        std::string current;
    } cases[] = {
        {"C=" + Nowhere + "/a", "/elsewhere"},
        {"C=" + Nowhere + "/ab", Nowhere + "/abc"},  // a whole name of the path, not a part of one
    };
    for (const auto& c : cases) {
        try {
            readDriveMap(c.text, c.current);
            // Reached when no exception came. ADD_FAILURE records the failure and lets the
            // remaining case run.
            ADD_FAILURE() << c.text << " holds " << c.current;
        } catch (const ConfigurationError& error) {
            // The message proposes a map that would work, with C: on the current directory itself.
            EXPECT_EQ(std::string(error.what()), "TARSEN_DRIVES maps no drive that holds the current directory " +
                                                     c.current + " (for example C=" + c.current + ")");
        }
    }
}

}  // namespace
}  // namespace dos
