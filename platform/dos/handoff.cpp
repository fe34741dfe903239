// The drives' directories as the shell and a child are told them (TAVO_DIRS, the hand-off
// file), and the hand-off a path-changer leaves, taken as if it had changed DOS itself.
#include <string>

#include "codepage.h"
#include "dos.h"
#include "drive_table.h"
#include "drives.h"
#include "names.h"

namespace dos {

std::string drive_directories()
{
    std::string lines;
    for (int d = 1; d <= drive_count; ++d) {
        std::string below;
        if (drives[d].mapped && drives[d].known &&
            join_dos(drives[d].root, drives[d].directory, below))
            lines += std::string(1, letter_of(d)) + ":" + below + "\n";
    }
    return codepage::to_host(lines, false);
}

std::string current_host_directory()
{
    if (!mapped(current) || !drives[current].known)
        return "";
    return join_host(drives[current].root, drives[current].directory);
}

std::string start_host_directory() { return start_host; }

std::string handoff_host_directory()
{
    const std::string here = current_host_directory();
    return !started_above.empty() && here == started_above ? start_host : here;
}

bool adopt_handoff(const std::string& text)
{
    views_drop();  // the path-changer may have changed any directory
    working_host_directory.clear();
    std::size_t end = text.find('\n');
    std::string first = text.substr(0, end);
    if (end != std::string::npos)
        for (const auto& line : split(text.substr(end + 1), [](char c) { return c == '\n'; }))
            take_drive_line(codepage::from_host(line));
    if (first.empty())
        return false;
    if (first[0] == '/') {
        std::string path = tidied_host_path(first);
        int drive = 0;
        return is_directory(path) && take_host_directory(path, drive) == HostNaming::named &&
               enter_host_directory(current_host_directory());
    }
    // A DOS path, with or without a drive; a bare "D:" only selects the drive.
    first = codepage::from_host(first);
    int drive = drive_of(first.c_str());
    bool bare_drive = first.size() == 2 && first[1] == ':';
    return (bare_drive || chdir(first.c_str()) == 0) && _chdrive(drive) == 0;
}

}  // namespace dos
