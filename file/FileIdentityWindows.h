#pragma once
// What a replaced file must keep of the original on Windows (FileIdentityWindows.cpp): its
// attributes, times, access list, owner, named streams and compression, read once from the held
// original and given to the new contents or the backup, each checked.

#include <string>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace kalvoro::commit {

// The system's text for GetLastError(), for every Windows half of the commit.
std::string LastErrorText();

// What a file is besides its contents, read from the held original before anything is written.
class TIdentity {
  public:
    TIdentity(HANDLE held, const std::string& shown);
    ~TIdentity();
    TIdentity(const TIdentity&) = delete;
    TIdentity& operator=(const TIdentity&) = delete;

    // Gives all this to `to` (named `toName`, open with read, write and WRITE_DAC access), whose
    // named streams are copied from `fromName`. A backup (`exact`) also takes the original's
    // last write time and archive attribute; a new copy is marked as changed, as Windows marks
    // every file written. Refuses, naming what could not be kept.
    void GiveTo(HANDLE to, const std::wstring& toName, const std::wstring& fromName, bool exact,
                const std::string& shown) const;

  private:
    // The named streams, as ":name:$DATA"; the file's own contents ("::$DATA") are not one.
    void ReadStreams(HANDLE held, const std::string& shown);

    // The owner and group, where this user may give them (as ReplaceFileW, which keeps neither
    // otherwise); the new copy stays this user's where not. WRITE_OWNER is no data access: this
    // open shares with the commit's own.
    void GiveOwner(const std::wstring& toName) const;

    FILE_BASIC_INFO basic_{};
    PSECURITY_DESCRIPTOR security_ = nullptr;
    PSID owner_ = nullptr;
    PSID group_ = nullptr;
    PACL dacl_ = nullptr;
    bool protected_ = false;
    std::vector<std::wstring> streams_;
};

}  // namespace kalvoro::commit
