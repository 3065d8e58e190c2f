#pragma once
// The instruction text shown for the selected firmware version (UTF-8, lines joined by CR LF).

#include <string>

#include "base/Message.h"
#include "firmware/uOffsets.h"

namespace kalvoro {

// S must have its derived fields (CalcNewOffsets).
std::string InstructionText(const TOffsetsStruct& S);
// The same as a template with its numbers, lines joined by "\n", for a front end to translate.
TMessage InstructionMessage(const TOffsetsStruct& S);
// "\n" turned into CR LF.
std::string WithCrLf(const std::string& text);

}  // namespace kalvoro
