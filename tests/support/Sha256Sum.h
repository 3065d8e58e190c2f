#pragma once
// The SHA-256 of a file as the system's sha256sum computes it, to check the tool's own against.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// bcrypt.h needs windows.h first.
#include <bcrypt.h>

#include <filesystem>
#include <vector>

#include "file/Errors.h"
#include "file/Path.h"
#include "tests/support/FixtureImage.h"
#endif

namespace kalvoro::testing {

#ifdef _WIN32

// No sha256sum inside Windows: Windows' own SHA-256 (CNG) is the independent one there.
inline std::string Sha256Sum(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadWholeFile(std::filesystem::path(WidePath(path)));
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    uint8_t digest[32] = {};
    const bool ok =
        BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0 &&
        BCryptHash(algorithm, nullptr, 0, const_cast<PUCHAR>(bytes.data()),
                   static_cast<ULONG>(bytes.size()), digest, sizeof digest) == 0;
    if (algorithm != nullptr)
        BCryptCloseAlgorithmProvider(algorithm, 0);
    EXPECT_TRUE(ok) << "BCryptHash " << path;
    std::string hex;
    for (uint8_t b : digest) {
        const char* digits = "0123456789abcdef";
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

#else

inline std::string Sha256Sum(const std::string& path) {
    const std::string command = "sha256sum '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "could not run sha256sum";
        return {};
    }
    char digest[65] = {};
    const std::size_t got = fread(digest, 1, 64, pipe);
    pclose(pipe);
    EXPECT_EQ(got, 64u) << "sha256sum " << path;
    return std::string(digest, got);
}

#endif

}  // namespace kalvoro::testing
