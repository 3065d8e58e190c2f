#pragma once
// Errors of the file and stream layer. Their messages are what the user sees; every one is an
// EKalvoroError.

#include <string>

#include "base/Error.h"
#include "base/Message.h"

namespace kalvoro {

// The system's stream errors: a file that cannot be opened, created, read or written.
class EStreamError : public EKalvoroError {
  public:
    using EKalvoroError::EKalvoroError;
};

// "Stream read error": a block to be copied ends early.
class EReadError : public EStreamError {
  public:
    EReadError();
};

// "Stream write error": fewer bytes were stored than asked. Where the system told why (the
// commit writing its new copy of a file), the message names the file and the cause instead.
class EWriteError : public EStreamError {
  public:
    EWriteError();
    explicit EWriteError(const TMessage& message) : EStreamError(message) {}
};

// "Cannot open file "<absolute path>". <system description>"
class EFOpenError : public EStreamError {
  public:
    EFOpenError(const std::string& path, const std::string& reason);
};

// "Cannot create file "<path>". <system description>" (the commit's temporary file)
class EFCreateError : public EStreamError {
  public:
    EFCreateError(const std::string& path, const std::string& reason);
};

// The file was no longer what its identification before the patch found: another program
// changed it meanwhile. Nothing was written.
class EFileChangedError : public EKalvoroError {
  public:
    explicit EFileChangedError(const std::string& path);
};

// The result read back from the disk is not what was written; the message names the file, the
// first differing offset and the backup kept.
class EVerifyError : public EKalvoroError {
  public:
    using EKalvoroError::EKalvoroError;
};

// A patch that the file's contents rule out whatever the user says (for example a second removal
// of its languages, which would corrupt it). Nothing was written; the command line reports it
// as a refusal, not as a failure of the file.
class ERefusedError : public EKalvoroError {
  public:
    using EKalvoroError::EKalvoroError;
};

// The commit's refusal because of a file already lying where the copy it keeps goes (a foreign
// NAME.orig, an older NAME.patched): nothing was written. Its text names no command-line option;
// the command line adds its own way round.
class EBackupInTheWayError : public ERefusedError {
  public:
    using ERefusedError::ERefusedError;
};

// Any other failure of the file layer (renaming, setting the size, flushing ...),
// with the system's description.
class EFileError : public EKalvoroError {
  public:
    using EKalvoroError::EKalvoroError;
};

// The original could not be kept as NAME.orig, so the file was not changed.
class EBackupError : public EFileError {
  public:
    using EFileError::EFileError;
};

// The system's description of an errno value, with trailing control characters, spaces and
// full stops removed.
std::string SystemErrorText(int errorCode);

// Removes trailing control characters, spaces and full stops.
std::string TrimSystemText(std::string text);

}  // namespace kalvoro
