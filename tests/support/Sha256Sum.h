#pragma once
// The SHA-256 of a file as the system's sha256sum computes it, to check the tool's own against.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kalvoro::testing {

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

}  // namespace kalvoro::testing
