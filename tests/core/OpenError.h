#pragma once
// What opening a file says: the open error's message, or "(opened)".

#include <string>

#include "file/Errors.h"
#include "file/Stream.h"

namespace kalvoro::testing {

inline std::string OpenErrorOf(const std::string& path, TOpenMode mode = TOpenMode::ReadOnly) {
    try {
        TFileStream f(path, mode);
    } catch (const EFOpenError& e) {
        return e.what();
    }
    return "(opened)";
}

}  // namespace kalvoro::testing
