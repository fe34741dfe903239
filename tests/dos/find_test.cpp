// DOS's directory search (_dos_findfirst, _dos_findnext): the entries of a directory by the
// names DOS gives them, the wildcards matched ignoring case, directories only when asked,
// and names DOS cannot give (a clash) never, from the directory's one listing.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "../support/dos_fixture.h"
#include "codepage.h"
#include "find.h"
#include "names.h"

namespace {

class Find : public testing::Test {
protected:
    void SetUp() override
    {
        codepage::select(437);
        ::unsetenv("TAVO_CODEPAGE");
        for (const char* d : {"c/Plain", "c/Ab", "c/aB", "c/caf\xC3\xA9", "c/ctl\x01x",
                              "c/q'uo\"te", "c/Plain/inner"})
            tree.mkdir(d);
        // A real name spelt like Ab's alias: that alias then stands for two entries, so DOS
        // can give neither of them.
        std::string planted = dos::alias_of("Ab");
        std::transform(planted.begin(), planted.end(), planted.begin(),
                       [](char c) { return char(std::tolower(c)); });
        tree.mkdir("c/" + planted);
        tree.write("c/notes.txt", "x");
        ::symlink(tree.path("c/Plain").c_str(), tree.path("c/link").c_str());
        ::symlink(tree.path("c/nowhere").c_str(), tree.path("c/dangling").c_str());
        map = "C:=" + tree.path("c");
        ASSERT_TRUE(
            boot_in(tree.path("c"), {{"TAVO_DRIVES", map.c_str()}, {"TAVO_DIRS", nullptr}}));
    }

    using Found = std::vector<std::pair<std::string, unsigned>>;
    // Every entry the search gives, in byte order, and the status that ended it.
    Found search(const std::string& path, unsigned attributes, int& ended)
    {
        Found found;
        dos::FindData data;
        int result = dos::_dos_findfirst(path.c_str(), attributes, &data);
        for (; result == 0; result = dos::_dos_findnext(&data))
            found.emplace_back(data.name, data.attributes);
        ended = result;
        std::sort(found.begin(), found.end());
        return found;
    }

    TempTree tree{"tavo-find"};
    std::string map;
};

TEST_F(Find, GivesTheNamesDosGivesMatchedIgnoringCase)
{
    constexpr unsigned dir = dos::attribute_directory;
    const std::pair<std::string, unsigned> plain{"Plain", dir}, notes{"notes.txt", 0},
        dangling{"dangling", 0}, link{"link", dir}, ab{dos::alias_of("Ab"), dir},
        a_b{dos::alias_of("aB"), dir}, cafe{"caf\x82", dir},
        control{dos::alias_of("ctl\x01x"), dir}, quote{"q'uo\"te", dir};
    Found everything = {plain, notes, dangling, link, a_b, cafe, control, quote};
    std::sort(everything.begin(), everything.end());
    const struct {
        std::string path;
        unsigned attributes;
        Found expected;  // in byte order
        int ended;
    } cases[] = {
        // Every entry; a link by what it leads to, a dangling one as a file.
        {"C:\\*", dir, everything, dos::error_no_more_files},
        // No directories unless asked for.
        {"C:\\*", 0, {dangling, notes}, dos::error_no_more_files},
        {"C:\\*.TXT", dir, {notes}, dos::error_no_more_files},
        {"C:\\p*", dir, {plain}, dos::error_no_more_files},
        {"C:\\?LAIN", dir, {plain}, dos::error_no_more_files},
        {"C:\\CAF?", dir, {cafe}, dos::error_no_more_files},
        {"C:*", dir, everything, dos::error_no_more_files},  // the drive's current directory
        // A name without wildcards names one entry, as a look-up does: spelt as on disk,
        // reached by its alias too.
        {"C:\\PLAIN", dir, {plain}, dos::error_no_more_files},
        {"C:\\" + dos::alias_of("Plain"), dir, {plain}, dos::error_no_more_files},
        // Equal ignoring case: neither name, each its alias; Ab's alias is taken by the
        // planted name too, so neither of those two is given.
        {"C:\\AB", dir, {}, dos::error_no_more_files},
        {"C:\\" + a_b.first, dir, {a_b}, dos::error_no_more_files},
        {"C:\\" + ab.first, dir, {}, dos::error_no_more_files},
        {"C:\\Z*", dir, {}, dos::error_no_more_files},
        // Below: the link leads into the directory; a file and a missing name lead nowhere.
        {"C:\\LINK\\*", dir, {{"inner", dir}}, dos::error_no_more_files},
        {"C:\\NOTES.TXT\\*", dir, {}, dos::error_path_not_found},
        {"C:\\NOPE\\*", dir, {}, dos::error_path_not_found},
        {"Q:\\*", dir, {}, dos::error_path_not_found},
        {"C:\\", dir, {}, dos::error_path_not_found},  // no name to match
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        int ended = 0;
        EXPECT_EQ(search(c.path, c.attributes, ended), c.expected);
        EXPECT_EQ(ended, c.ended);
        EXPECT_EQ(dos::last_error, c.ended);
    }
}

// The searches of one directory share its view: it is listed once, and a name the program
// creates is found without a second listing.
TEST_F(Find, SearchesShareTheDirectorysOneListing)
{
    int ended = 0;
    const int before = dos::directory_listings();
    const std::size_t first = search("C:\\*", dos::attribute_directory, ended).size();
    dos::File* file = dos::fopen("C:\\NEW.TXT", "w");
    ASSERT_NE(file, nullptr);
    dos::fclose(file);
    const Found again = search("C:\\N*", 0, ended);
    EXPECT_EQ(again, (Found{{"NEW.TXT", 0}, {"notes.txt", 0}}));
    EXPECT_EQ(search("C:\\*", dos::attribute_directory, ended).size(), first + 1);
    EXPECT_EQ(dos::directory_listings(), before + 1);
}

}  // namespace
