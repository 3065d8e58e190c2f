#pragma once
// The HEIC and AVIF files of the picture tests, by file name. Made by the test where libheif's
// encoder and avifenc run; for Windows, whose build has no encoder, made on the build host when
// the tests are built (heif-samples/) and read there.

#include <string>
#include <vector>

namespace kalvoro::testing {

// The names MakeHeifSample knows.
std::vector<std::string> HeifSampleNames();

// Writes the sample `name` to `path`; a failure raises std::runtime_error.
void MakeHeifSample(const std::string& name, const std::string& path);

}  // namespace kalvoro::testing
