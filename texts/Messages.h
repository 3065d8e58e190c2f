#pragma once
// Texts shown to the user by both front ends (UTF-8). The system's own (context "System") are
// Russian as the system wrote them; the window translates them for its English face.

#include <cstdint>
#include <string>

#include "base/Message.h"

namespace kalvoro::msg {

extern const char* const ApplicationTitle;  // "Kalvoro"
extern const char* const SelectFirmware;    // no firmware selected
extern const char* const UnknownFirmware;   // identification found nothing
extern const char* const FirmwareMismatch;  // the warning before patching another version
extern const char* const UpperPatchDone;    // result of the upper-memory patch

// "0x" and the value in upper-case hex, at least `digits` digits.
std::string Hex(uint64_t value, int digits = 8);

// Result of the language patch with the number of pictures written.
TMessage LanguagePatchDone(int32_t count);

// Why the caller pictures of a file cannot be shown: no version is known for it.
TMessage PictureVersionUnknown(const std::string& file);
// The likely cause when a file of a known version holds no 16-bit picture.
extern const char* const MayNotBePatched;  // "The file may not be patched yet"
// A file of a known version none of whose slots holds a 16-bit picture.
TMessage NoPictureSlots(const std::string& file, const std::string& version);

}  // namespace kalvoro::msg
