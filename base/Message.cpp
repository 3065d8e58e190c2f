#include "base/Message.h"

#include <ostream>

#include "base/ShownName.h"

namespace kalvoro {

std::string FillTemplate(const std::string& text, const std::vector<std::string>& args, int count) {
    std::string out;
    out.reserve(text.size() + 64);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (text[i] == '%' && next >= '1' && next <= '9' &&
            static_cast<std::size_t>(next - '1') < args.size()) {
            out += args[static_cast<std::size_t>(next - '1')];
            ++i;
        } else if (text[i] == '%' && next == 'n' && count >= 0) {
            out += std::to_string(count);
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string TMessage::Format() const {
    if (!IsTemplate())
        return Literal;
    std::vector<std::string> args;
    args.reserve(Args.size());
    // A name put into a sentence must not make a terminal act on it.
    for (const TMessage& arg : Args)
        args.push_back(arg.IsTemplate() ? arg.Format() : ShownName(arg.Literal));
    return FillTemplate(Text, args, Count);
}

std::ostream& operator<<(std::ostream& out, const TMessage& message) {
    return out << message.Format();
}

}  // namespace kalvoro
