/*
 * Gives errors whose wording is fixed by their type their messages: each constructor passes its
 * arguments, if any, to a text function and hands the result to the EStreamError base.
 */
#include "file/Errors.h"

#include "file/Messages.h"

namespace kalvoro {

EReadError::EReadError() : EStreamError(ReadErrorText()) {}

EWriteError::EWriteError() : EStreamError(WriteErrorText()) {}

EFOpenError::EFOpenError(const std::string& path, const std::string& reason)
    : EStreamError(OpenFailureText(path, reason)) {}

EFCreateError::EFCreateError(const std::string& path, const std::string& reason)
    : EStreamError(CreateFailureText(path, reason)) {}

EFileChangedError::EFileChangedError(const std::string& path)
    : EStreamError(ChangedMeanwhileText(path)) {}

}  // namespace kalvoro
