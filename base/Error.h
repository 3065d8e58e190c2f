#pragma once
// The base of every failure the engine raises, whichever layer raises it.

#include <stdexcept>
#include <string>

#include "base/Message.h"

namespace kalvoro {

// what() is the message in its template's words; Words() keeps the template and its arguments,
// from which the window words it in its language.
class EKalvoroError : public std::runtime_error {
  public:
    explicit EKalvoroError(const std::string& text) : std::runtime_error(text), words_(text) {}
    explicit EKalvoroError(const char* text) : std::runtime_error(text), words_(text) {}
    explicit EKalvoroError(const TMessage& words)
        : std::runtime_error(words.Format()), words_(words) {}
    const TMessage& Words() const { return words_; }

  private:
    TMessage words_;
};

}  // namespace kalvoro
