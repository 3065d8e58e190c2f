#pragma once
// A sentence a person reads, kept as its template and arguments so that each front end words
// it: the command line in the template's own language (Format), the window through Qt's
// translations. The templates are marked with QT_TRANSLATE_NOOP, which lupdate reads in the
// source; without Qt it is the plain text.

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif
// The same for a template with plural forms (%n).
#ifndef QT_TRANSLATE_N_NOOP
#define QT_TRANSLATE_N_NOOP(scope, x) x
#endif

namespace kalvoro {

struct TMessage {
    // The translation context and the template: %1 ... %9 are the arguments, %n the count.
    // Without a template the message is Literal (a file name, a number, the system's text).
    const char* Context = nullptr;
    const char* Text = nullptr;
    std::vector<TMessage> Args;
    std::string Literal;
    // >= 0 picks a plural form of the template in a translation.
    int Count = -1;

    TMessage() = default;
    TMessage(std::string literal) : Literal(std::move(literal)) {}  // NOLINT: implicit on purpose
    TMessage(const char* literal) : Literal(literal) {}             // NOLINT

    bool IsTemplate() const { return Text != nullptr; }
    bool IsEmpty() const { return Text == nullptr && Literal.empty(); }
    // The template with its arguments, in the template's own words.
    std::string Format() const;
    // Every sentence is a string where it is used as one: the command line prints it as before.
    operator std::string() const { return Format(); }  // NOLINT
};

// Puts args (%1 ... %9, each once or more) and count (%n) into text in one pass, so that an
// argument holding "%2" stays as it is.
std::string FillTemplate(const std::string& text, const std::vector<std::string>& args, int count);

std::ostream& operator<<(std::ostream& out, const TMessage& message);

template <class... Args>
TMessage Msg(const char* context, const char* text, Args&&... args) {
    TMessage message;
    message.Context = context;
    message.Text = text;
    (message.Args.emplace_back(std::forward<Args>(args)), ...);
    return message;
}

template <class... Args>
TMessage MsgN(const char* context, const char* text, int count, Args&&... args) {
    TMessage message = Msg(context, text, std::forward<Args>(args)...);
    message.Count = count;
    return message;
}

}  // namespace kalvoro
