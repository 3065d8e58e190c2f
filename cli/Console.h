#pragma once
// The process as the command line sees it: its arguments in UTF-8 and its standard output and
// error, both taking UTF-8 whatever they are connected to. ConsolePosix.cpp passes everything
// through; ConsoleWindows.cpp takes the wide command line and writes wide text to a console.

#include <memory>
#include <ostream>

namespace kalvoro::cli {

class TConsole {
  public:
    TConsole(int argc, char** argv);
    ~TConsole();
    TConsole(const TConsole&) = delete;
    TConsole& operator=(const TConsole&) = delete;

    int Argc() const;
    const char* const* Argv() const;
    std::ostream& Out();
    std::ostream& Err();

  private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};

}  // namespace kalvoro::cli
