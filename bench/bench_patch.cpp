// Both patch methods and identification on a generated 12 MB image of X10XEWK2. The file
// benchmarks restore the image before every iteration, outside the timing.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "file/Stream.h"
#include "firmware/Identify.h"
#include "patch/Actions.h"
#include "tests/support/FixtureImage.h"
#include "tests/support/TempDir.h"

namespace {

using namespace kalvoro;

constexpr int kProfile = 0;
constexpr std::size_t kImageSize = 12u << 20;
const TIconParams kParams{60, 60, 34, 14};

const std::vector<uint8_t>& Image() {
    static const std::vector<uint8_t> image = testing::BuildFixtureImage(kProfile, kImageSize);
    return image;
}

// One temporary folder for the whole run, holding the image file.
const std::filesystem::path& ImagePath() {
    static testing::TempDir dir;
    static const std::filesystem::path path = dir / "X10XEWK2.bin";
    return path;
}

void RestoreImage() {
    testing::WriteWholeFile(ImagePath(), Image());
}

void BM_PatchLanguagesFile(benchmark::State& state) {
    const TFirmwareDecision s{TConfirmResult::Match, kProfile, kProfile, {}};
    for (auto _ : state) {
        state.PauseTiming();
        RestoreImage();
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            PatchFile(TPath(ImagePath().string()), TPatchMethod::Languages, s, kParams).Count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(kImageSize));
}
BENCHMARK(BM_PatchLanguagesFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PatchUpperFile(benchmark::State& state) {
    const TFirmwareDecision s{TConfirmResult::Match, kProfile, kProfile, {}};
    for (auto _ : state) {
        state.PauseTiming();
        RestoreImage();
        state.ResumeTiming();
        PatchFile(TPath(ImagePath().string()), TPatchMethod::UpperMemory, s, kParams);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(kImageSize));
}
BENCHMARK(BM_PatchUpperFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick for the file patches: copy the image to a new file and flush it, as
// "cp && sync" would. The image is rewritten before each copy as for the patches, so that the
// page cache is in the same state.
void BM_CopyAndSyncBaseline(benchmark::State& state) {
    const auto copy = ImagePath().parent_path() / "copy.bin";
    for (auto _ : state) {
        state.PauseTiming();
        RestoreImage();
        state.ResumeTiming();
        std::filesystem::copy_file(ImagePath(), copy,
                                   std::filesystem::copy_options::overwrite_existing);
        const int fd = ::open(copy.c_str(), O_RDONLY);
        if (fd < 0 || ::fsync(fd) != 0)
            throw std::runtime_error("cannot flush the copy");
        ::close(fd);
    }
    std::filesystem::remove(copy);
}
BENCHMARK(BM_CopyAndSyncBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Analyze(benchmark::State& state) {
    RestoreImage();
    for (auto _ : state)
        benchmark::DoNotOptimize(Analyze(TPath(ImagePath().string())));
}
BENCHMARK(BM_Analyze)->Unit(benchmark::kMicrosecond);

void BM_ApplyLanguagePatchInMemory(benchmark::State& state) {
    const TOffsetsStruct s = DerivedFirmware(kProfile);
    TMemoryStream stream;
    for (auto _ : state) {
        state.PauseTiming();
        stream.Bytes() = Image();
        state.ResumeTiming();
        benchmark::DoNotOptimize(ApplyPatch(stream, TPatchMethod::Languages, s, kParams));
    }
}
BENCHMARK(BM_ApplyLanguagePatchInMemory)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
