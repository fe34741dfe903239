// The command-line parser: every rule and rank, as a table of command lines.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cmdline.h"

namespace {

// One command line and what it must give. An absent changer or target means the parser left the
// pointer null, which differs from an empty text: "/C" alone gives the changer "".
struct Parse {
    std::vector<std::string> arguments;  // after the program's name
    std::int16_t result;
    std::optional<std::string> changer;
    std::optional<std::string> target;
};

// GoogleTest uses this to name a failing row. The brackets keep an empty argument visible, as [].
void PrintTo(const Parse& row, std::ostream* out)
{
    *out << "TAVO";
    for (const auto& a : row.arguments)
        *out << " [" << a << "]";
}

// Holds copies, because the parser's pointers lead into buffers that are gone once parse()
// returns.
struct Parsed {
    std::int16_t result;
    std::optional<std::string> changer, target;
    std::vector<std::string> arguments_after;  // the argument texts once the parser is done
};

// Builds an argv as the C run time would: the program's name first, a null pointer last. Each
// argument has its own writable buffer with its NUL, since the parser cuts texts in place.
Parsed parse(const std::vector<std::string>& arguments)
{
    std::vector<std::vector<char>> storage;
    storage.push_back({'T', 'A', 'V', 'O', '\0'});
    for (const auto& a : arguments)
        storage.emplace_back(a.c_str(), a.c_str() + a.size() + 1);
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    char* changer = nullptr;
    char* target = nullptr;
    Parsed parsed;
    parsed.result = parse_command_line(int(storage.size()), argv.data(), &changer, &target);
    if (changer)
        parsed.changer = changer;
    if (target)
        parsed.target = target;
    // Reading up to the first NUL makes a cut visible: "C:\UTIL/S" comes back as "C:\UTIL".
    for (std::size_t i = 1; i < storage.size(); ++i)
        parsed.arguments_after.emplace_back(storage[i].data());
    return parsed;
}

const std::optional<std::string> none;

class ParserTable : public testing::TestWithParam<Parse> {};

TEST_P(ParserTable, ChoosesTheCommand)
{
    const Parse& row = GetParam();
    // "/?" prints the usage text, which would otherwise run into the test's own output.
    testing::internal::CaptureStdout();
    Parsed parsed = parse(row.arguments);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(parsed.result, row.result);
    if (row.result < 0)
        return;  // bad input: nothing is carried out, the out values do not matter
    EXPECT_EQ(parsed.changer, row.changer);
    EXPECT_EQ(parsed.target, row.target);
}

// The ranks rise from change through add and back to select, so "/A /S /B" stays at select. A
// negative result is minus the argument's index: in "D:\WORK /S /1" the unknown switch is in
// argument 3, giving -3. "C:/UTIL" fails because the 'U' after the slash is read as a switch
// letter.
INSTANTIATE_TEST_SUITE_P(
    Rules, ParserTable,
    testing::Values(
        // /? only as the whole of argument 1
        Parse{{"/?"}, parse_usage_shown, none, none},
        Parse{{"/?", "/A"}, parse_usage_shown, none, none},
        Parse{{"/?", "/X"}, parse_usage_shown, none, none}, Parse{{"/A", "/?"}, -2, none, none},
        Parse{{"/?x"}, -1, none, none},
        // switch letters in either case, the rest of a switch ignored
        Parse{{"/s"}, command_select, none, none}, Parse{{"/S"}, command_select, none, none},
        Parse{{"/Select"}, command_select, none, none}, Parse{{"/Add"}, command_add, none, none},
        Parse{{"/b"}, command_back, none, none},
        // ranks are only raised
        Parse{{"/A/B"}, command_back, none, none}, Parse{{"/B", "/A"}, command_back, none, none},
        Parse{{"/S", "/A"}, command_select, none, none},
        Parse{{"/A", "/S", "/B"}, command_select, none, none},
        // paths: the last one wins, cut at its first '/'
        Parse{{"C:\\UTIL"}, command_change, none, "C:\\UTIL"},
        Parse{{"C:\\UTIL", "/B"}, command_back, none, "C:\\UTIL"},
        Parse{{"C:\\UTIL/A"}, command_add, none, "C:\\UTIL"},
        Parse{{"DIR1", "DIR2"}, command_change, none, "DIR2"},
        Parse{{"c:\\util"}, command_change, none, "c:\\util"},
        Parse{{""}, command_change, none, ""},
        // the path-changer: past any number of colons, to the next '/'
        Parse{{"/C::XCD", "D:\\WORK"}, command_change, "XCD", "D:\\WORK"},
        Parse{{"/CXCD", "D:\\WORK"}, command_change, "XCD", "D:\\WORK"},
        Parse{{"/C:::XCD", "D:\\WORK"}, command_change, "XCD", "D:\\WORK"},
        Parse{{"/C:XCD/B"}, command_back, "XCD", none},
        Parse{{"/C:ONE", "/C:TWO"}, command_change, "TWO", none},
        Parse{{"/C"}, command_change, "", none}, Parse{{"/C:"}, command_change, "", none},
        Parse{{"/C:/S"}, command_select, "", none},
        Parse{{"WORK", "/c:xcd/s"}, command_select, "xcd", "WORK"},
        // bad input: the index of the argument that holds the unknown switch
        Parse{{"/X"}, -1, none, none}, Parse{{"/A", "/X"}, -2, none, none},
        Parse{{"C:/UTIL"}, -1, none, none}, Parse{{"C:\\UTIL/"}, -1, none, none},
        Parse{{"/"}, -1, none, none}, Parse{{"/A/"}, -1, none, none},
        Parse{{"D:\\WORK", "/S", "/1"}, -3, none, none}));

TEST(Parser, BadInputLeavesEveryArgumentAsGiven)
{
    // The first two arguments would be cut in a good command line. The bad third one must leave
    // them whole, so no cut may be made before every argument has been accepted.
    Parsed parsed = parse({"C:\\UTIL/A", "/C:XCD/B", "/Q"});
    EXPECT_EQ(parsed.result, -3);
    EXPECT_EQ(parsed.arguments_after, (std::vector<std::string>{"C:\\UTIL/A", "/C:XCD/B", "/Q"}));
}

TEST(Parser, CutsTargetAndChangerInPlace)
{
    // The target loses its "/S" and the changer its "/B", yet both switches still count: select
    // outranks back. The changer's argument keeps its "/C:", as only its end is cut.
    Parsed parsed = parse({"C:\\UTIL/S", "/C:XCD/B"});
    EXPECT_EQ(parsed.result, command_select);
    EXPECT_EQ(parsed.arguments_after, (std::vector<std::string>{"C:\\UTIL", "/C:XCD"}));
}

TEST(Parser, PrintsTheUsageTextForSlashQuestionMark)
{
    testing::internal::CaptureStdout();
    parse({"/?"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(usage_text));
}

TEST(Parser, DamagedUsageTextIsCorruption)
{
    ASSERT_TRUE(usage_intact());
    // The usage text is shared by every test in this process, so the byte is changed in place and
    // put back before the results are checked. "Usage: " is seven characters long, which makes
    // index 7 the 'T' of TAVO.
    char* where = std::strstr(usage_text, "Usage: TAVO");
    ASSERT_NE(where, nullptr);
    where[7] = 'X';
    testing::internal::CaptureStdout();
    Parsed parsed = parse({"/?"});
    std::string printed = testing::internal::GetCapturedStdout();
    where[7] = 'T';
    EXPECT_EQ(parsed.result, parse_corrupted);
    EXPECT_EQ(printed, "");  // checked before /? is looked at
    EXPECT_TRUE(usage_intact());
}

}  // namespace
