#pragma once
// The instruction text shown for the selected firmware version (UTF-8, lines joined by CR LF).

#include <string>

#include "firmware/uOffsets.h"

namespace kalvoro {

// S must have its derived fields (CalcNewOffsets).
std::string InstructionText(const TOffsetsStruct& S);

}  // namespace kalvoro
