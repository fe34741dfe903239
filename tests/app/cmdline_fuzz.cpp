// Fuzz target for the command-line parser: the input, split at NUL bytes, is the argument
// list after the program's name. The parser must stay inside the arguments and give a
// result that the dispatch understands.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmdline.h"

namespace {

bool inside(const std::vector<std::vector<char>>& arguments, const char* text)
{
    for (const auto& a : arguments)
        if (text >= a.data() && text < a.data() + a.size())
            return true;
    return false;
}

void check(bool holds)
{
    if (!holds)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The usage text of "/?" is not what is tested here.
    check(std::freopen("/dev/null", "w", stdout) != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::vector<char>> arguments{{'T', 'A', 'V', 'O', '\0'}};
    std::string text(reinterpret_cast<const char*>(data), size);
    for (std::size_t start = 0; start <= text.size() && arguments.size() < 64;) {
        std::size_t end = text.find('\0', start);
        if (end == std::string::npos)
            end = text.size();
        std::string argument = text.substr(start, end - start);
        arguments.emplace_back(argument.c_str(), argument.c_str() + argument.size() + 1);
        start = end + 1;
    }
    std::vector<std::string> before;
    std::vector<char*> argv;
    for (auto& a : arguments) {
        before.emplace_back(a.data());
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    int argc = int(arguments.size());
    char* changer = nullptr;
    char* target = nullptr;
    std::int16_t result = parse_command_line(argc, argv.data(), &changer, &target);

    if (result >= command_change && result <= command_select) {
        check(!target || (inside(arguments, target) && !std::strchr(target, '/')));
        check(!changer || (inside(arguments, changer) && !std::strchr(changer, '/')));
    } else if (result == parse_usage_shown) {
        check(before[1] == "/?");
    } else {
        // Bad input: the argument named is untouched and holds the unknown switch.
        check(result < 0 && -result < argc);
        check(std::string(argv[-result]) == before[std::size_t(-result)]);
        check(std::strchr(argv[-result], '/') != nullptr);
    }
    return 0;
}
