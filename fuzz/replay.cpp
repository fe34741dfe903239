// Runs the fuzz target over every file of the given corpus directories (or files), for a
// build without libFuzzer: the sanitizers report any fault; no input at all is a failure.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
int replay(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 1;
}
}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> places;  // absolute: the target changes directory
    for (int i = 1; i < argc; ++i)
        places.push_back(std::filesystem::absolute(argv[i]));
    LLVMFuzzerInitialize(&argc, &argv);
    int inputs = 0;
    for (const std::filesystem::path& place : places) {
        if (!std::filesystem::exists(place)) {
            std::fprintf(stderr, "no such input: %s\n", place.c_str());
            return 1;
        }
        if (std::filesystem::is_directory(place)) {
            for (const auto& entry : std::filesystem::directory_iterator(place))
                if (entry.is_regular_file())
                    inputs += replay(entry.path());
        } else {
            inputs += replay(place);
        }
    }
    std::printf("replayed %d inputs\n", inputs);
    return inputs > 0 ? 0 : 1;
}
