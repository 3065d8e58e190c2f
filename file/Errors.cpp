#include "file/Errors.h"

#include <system_error>

#include "file/FileMessages.h"

namespace kalvoro {

std::string TrimSystemText(std::string text) {
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text.back());
        if (c <= ' ' || c == '.' || c == 0x7F) {
            text.pop_back();
        } else {
            break;
        }
    }
    return text;
}

std::string SystemErrorText(int errorCode) {
    return TrimSystemText(std::system_category().message(errorCode));
}

EReadError::EReadError() : EStreamError(ReadErrorText()) {}

EWriteError::EWriteError() : EStreamError(WriteErrorText()) {}

EFOpenError::EFOpenError(const std::string& path, const std::string& reason)
    : EStreamError(OpenFailureText(path, reason)) {}

EFCreateError::EFCreateError(const std::string& path, const std::string& reason)
    : EStreamError(CreateFailureText(path, reason)) {}

EFileChangedError::EFileChangedError(const std::string& path)
    : EKalvoroError(ChangedMeanwhileText(path)) {}

}  // namespace kalvoro
