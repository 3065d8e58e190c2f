#include "pictures/SlotLists.h"

#include <algorithm>
#include <cstdio>

#include "patch/IconParams.h"
#include "patch/uImage.h"

namespace kalvoro {

std::optional<std::vector<int>> ParseSlotList(std::string_view text, std::string* why) {
    auto fail = [why](std::string message) -> std::optional<std::vector<int>> {
        if (why)
            *why = std::move(message);
        return std::nullopt;
    };
    std::vector<int> slots;
    std::size_t begin = 0;
    while (true) {
        const std::size_t comma = text.find(',', begin);
        const std::string_view item =
            text.substr(begin, comma == std::string_view::npos ? text.npos : comma - begin);
        const std::size_t dash = item.find('-');
        const auto first = ParseDecimalInRange(item.substr(0, dash), 1, IconTableEntries);
        const auto last = dash == std::string_view::npos
                              ? first
                              : ParseDecimalInRange(item.substr(dash + 1), 1, IconTableEntries);
        if (!first || !last) {
            return fail("\"" + std::string(item) +
                        "\" is not a slot number or range of slot numbers from 1 to 81");
        }
        if (*last < *first)
            return fail("the range \"" + std::string(item) + "\" runs backwards");
        for (int s = *first; s <= *last; ++s)
            slots.push_back(s);
        if (comma == std::string_view::npos)
            break;
        begin = comma + 1;
    }
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    return slots;
}

std::string FormatSlotList(std::span<const int> slots) {
    std::string text;
    for (std::size_t i = 0; i < slots.size();) {
        std::size_t j = i;
        while (j + 1 < slots.size() && slots[j + 1] == slots[j] + 1)
            ++j;
        if (!text.empty())
            text += ",";
        text += std::to_string(slots[i]);
        if (j > i)
            text += "-" + std::to_string(slots[j]);
        i = j + 1;
    }
    return text;
}

std::string SlotLabel(int slot) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", slot);
    return buffer;
}

}  // namespace kalvoro
