// A Latin-1 locale for a test: the machine need not have one installed, so it is made in
// a folder of the test's own, which LOCPATH then names.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// Makes the locale en_US.ISO-8859-1 below `directory`; false where localedef or its
// sources are missing (Debian's package "locales" has them).
inline bool make_latin1_locale(const std::filesystem::path& directory)
{
    std::filesystem::create_directories(directory);
    const std::filesystem::path locale = directory / "en_US.ISO-8859-1";
    const std::string make =
        "localedef -i en_US -f ISO-8859-1 '" + locale.string() + "' >/dev/null 2>&1";
    return std::system(make.c_str()) != -1 && std::filesystem::exists(locale / "LC_CTYPE");
}
