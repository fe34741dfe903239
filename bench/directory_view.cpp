// What one directory listing costs the DOS layer: a look-up of a name that is not there (the
// view taken: readdir, every name through the code page), for directories of 30, 200 and
// 1,000 entries and of 200 non-ASCII names, beside the bare readdir of the same directory;
// and naming a folder there, and an alias-shaped look-up (the clash marks, every alias). bench/directory_listing.sh
// sets this beside the whole command in roots of those sizes.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "drives.h"
#include "names.h"

namespace {

// Names "folder_N"; with `non_ascii`, half "crème_N" (letters of the code page) and half
// "資料_N" (an alias each).
std::string make_directory(int entries, bool non_ascii = false)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tavo-view.XXXXXX").string();
    const std::string root = ::mkdtemp(pattern.data());
    for (int i = 0; i < entries; ++i) {
        const char* stem = !non_ascii ? "folder_"
                           : i % 2    ? "cr\xC3\xA8me_"
                                      : "\xE8\xB3\x87\xE6\x96\x99_";
        ::mkdir((root + "/" + stem + std::to_string(i)).c_str(), 0755);
    }
    return root;
}

void BM_ViewTaken(benchmark::State& state)
{
    const std::string root = make_directory(int(state.range(0)));
    for (auto _ : state) {
        dos::views_drop();
        benchmark::DoNotOptimize(dos::find_entry(root, "TAVO.TMP"));
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_ViewTaken)->Arg(30)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_ViewTakenNonAscii(benchmark::State& state)
{
    const std::string root = make_directory(int(state.range(0)), true);
    for (auto _ : state) {
        dos::views_drop();
        benchmark::DoNotOptimize(dos::find_entry(root, "TAVO.TMP"));
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_ViewTakenNonAscii)->Arg(200)->Unit(benchmark::kMicrosecond);

// What naming one of the directory's folders costs (as for a current directory or a host
// path): its DOS name in its directory, which needs the listing to know that no other name
// equals it ignoring case; and an alias-shaped look-up, which needs the clash marks.
void BM_NameAFolderOfIt(benchmark::State& state)
{
    const std::string root = make_directory(int(state.range(0)));
    for (auto _ : state) {
        dos::views_drop();
        dos::DosName name;
        benchmark::DoNotOptimize(dos::dos_name_in(root, "folder_7", name));
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_NameAFolderOfIt)->Arg(30)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_AliasLookUp(benchmark::State& state)
{
    const std::string root = make_directory(int(state.range(0)), true);
    for (auto _ : state) {
        dos::views_drop();
        benchmark::DoNotOptimize(dos::find_entry(root, "NOTES~0123ABCD"));
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_AliasLookUp)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_BareReaddir(benchmark::State& state)
{
    const std::string root = make_directory(int(state.range(0)));
    for (auto _ : state) {
        DIR* d = ::opendir(root.c_str());
        int n = 0;
        while (::readdir(d))
            ++n;
        ::closedir(d);
        benchmark::DoNotOptimize(n);
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_BareReaddir)->Arg(30)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
