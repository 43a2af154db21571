/*
 * Checks the DOS names and aliases that DirectoryNames gives to a list of host names. Each case is
 * turned into "DOS name=host name" texts in the order of the view, so numbering and sorting are
 * compared together.
 */
#include "console/files/DosNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dos::names {
namespace {

// Every DOS name of the view, in its order, with the host name it stands for.
std::vector<std::string> view(const std::vector<std::string>& hostNames) {
    const DirectoryNames names(hostNames);
    std::vector<std::string> shown;
    for (const DirectoryNames::Name& name : names.names()) shown.push_back(name.dos + "=" + name.host);
    return shown;
}

TEST(DosNames, AliasesAreNumberedPerFirstSixCharactersAndExtension) {
    struct Case {
        const char* what;
        std::vector<std::string> hosts;
        std::vector<std::string> dos;
    };
    // Blanks are dropped before the basis is taken, so "a b c d" gives ABCD~1 and "a b c" gives
    // ABC~1, each with its own count. ABCD~1 comes first because D sorts before the tilde. In the
    // extension case QLB precedes TXT, although the host names are given in another order.
    const Case cases[] = {
        {"alike in six characters: one count",
         {"abcdefXlong.txt", "abcdefYlong.txt"},
         {"ABCDEF~1.TXT=abcdefXlong.txt", "ABCDEF~2.TXT=abcdefYlong.txt"}},
        {"different in the sixth: a count each",
         {"abcdeXlong.txt", "abcdeYlong.txt"},
         {"ABCDEX~1.TXT=abcdeXlong.txt", "ABCDEY~1.TXT=abcdeYlong.txt"}},
        {"different in the first: a count each",
         {"Xbcdeflong.txt", "Ybcdeflong.txt"},
         {"XBCDEF~1.TXT=Xbcdeflong.txt", "YBCDEF~1.TXT=Ybcdeflong.txt"}},
        {"another extension: a count of its own",
         {"abcdefgh1.txt", "abcdefgh2.qlb", "abcdefgh3.txt"},
         {"ABCDEF~1.QLB=abcdefgh2.qlb", "ABCDEF~1.TXT=abcdefgh1.txt", "ABCDEF~2.TXT=abcdefgh3.txt"}},
        {"a shorter basis counts apart from a longer one it begins",
         {"a b c.txt", "a b c d.txt"},
         {"ABCD~1.TXT=a b c d.txt", "ABC~1.TXT=a b c.txt"}},
    };
    for (const Case& c : cases) EXPECT_EQ(view(c.hosts), c.dos) << c.what;
}

}  // namespace
}  // namespace dos::names
