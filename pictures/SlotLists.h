#pragma once
// Slot numbers as the user writes and reads them: "1-5,9", "07".

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalvoro {

// Slot numbers 1..81 from a list such as "1-5,9": decimal numbers and ascending ranges joined
// by commas, nothing else. Sorted, each slot once. Empty with *why set when it does not parse.
std::optional<std::vector<int>> ParseSlotList(std::string_view text, std::string* why);

// The shortest such list of ascending, distinct slot numbers ("1-5,9").
std::string FormatSlotList(std::span<const int> slots);

// A slot's number as two digits ("01" ... "81").
std::string SlotLabel(int slot);

}  // namespace kalvoro
