// kalvoro-mkfixture PROFILE SIZE FILE: writes a synthetic unpatched image of built-in profile
// PROFILE (0-3) with SIZE bytes (a number, or with the suffix M for MiB) to FILE.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tests/support/FixtureImage.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kalvoro-mkfixture PROFILE SIZE FILE  (SIZE in bytes or NM)\n");
        return 2;
    }
    try {
        const int profile = std::stoi(argv[1]);
        std::string sizeText = argv[2];
        std::size_t factor = 1;
        if (!sizeText.empty() && (sizeText.back() == 'M' || sizeText.back() == 'm')) {
            factor = 1024 * 1024;
            sizeText.pop_back();
        }
        const std::size_t size = std::stoull(sizeText) * factor;
        kalvoro::testing::WriteWholeFile(argv[3],
                                         kalvoro::testing::BuildFixtureImage(profile, size));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kalvoro-mkfixture: %s\n", e.what());
        return 1;
    }
    return 0;
}
