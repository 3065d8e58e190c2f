#pragma once
// Small checks every suite would otherwise write again: text that holds a part, a file's status.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

namespace kalvoro::testing {

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The file's status; a failure to read it fails the test.
inline struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

}  // namespace kalvoro::testing
