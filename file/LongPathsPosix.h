#pragma once
// Reaching a file through descriptors of its folders (POSIX only), so that no call needs a path
// longer than the system takes at once.

#include <string>

namespace kalvoro {

// The folder part of a path ("." when there is none, "/" for the root) and its last name.
void SplitPath(const std::string& path, std::string& folder, std::string& name);

// A descriptor of the folder `folder`, relative to the folder descriptor `at` (or AT_FDCWD),
// good for the *at calls; -1 with errno on failure. Paths of any length.
int OpenFolder(int at, const std::string& folder);

// open(path, flags) for a path of any length.
int OpenLongPath(const std::string& path, int flags);

}  // namespace kalvoro
