// Writes every HEIC and AVIF sample of the picture tests into a folder, on the build host, for
// the Windows tests to read: the Windows build has no encoder.
//   heif-samples FOLDER

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "tests/cli/HeifSamples.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: heif-samples FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    try {
        std::filesystem::create_directories(folder);
        for (const std::string& name : kalvoro::testing::HeifSampleNames())
            kalvoro::testing::MakeHeifSample(name, (folder / name).string());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "heif-samples: %s\n", e.what());
        return 1;
    }
    return 0;
}
