#pragma once
// What a new file must keep of the one it replaces on POSIX (FileIdentityPosix.cpp): owner,
// group, mode and extended attributes, one function for each job.

#include <string>

#include <sys/stat.h>

namespace kalvoro {

// Gives `to` the owner, group, mode and attributes of `from` (whose status is st), or refuses
// with EFileError naming file. The owner comes first: changing it clears the set-ID bits.
void KeepIdentity(int to, int from, const struct stat& st, const std::string& file);

// A new file that replaces nothing: the mode of `like`, its owner and group where the process
// may (the permission bits suffice). The system's error as std::system_error.
void GiveModeOf(int fd, const struct stat& like);

// The owner and group of st for fd, or refuses naming file.
void KeepOwner(int fd, const struct stat& st, const std::string& file);
// The mode of st for fd, or refuses naming file.
void KeepMode(int fd, const struct stat& st, const std::string& file);
// The attributes of `from` for `to`: afterMode false removes those `from` lacks, true copies.
void KeepAttributes(int to, int from, const std::string& file, bool afterMode);

}  // namespace kalvoro
