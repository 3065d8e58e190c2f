#pragma once
// "kalvoro-cli pictures list|export|import": the user's own caller pictures in a patched file.

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace kalvoro::cli {

class TPicturesCommand {
  public:
    // Adds the commands to app; firmware checks the value of --firmware.
    TPicturesCommand(CLI::App& app, const CLI::Validator& firmware);
    TPicturesCommand(const TPicturesCommand&) = delete;
    TPicturesCommand& operator=(const TPicturesCommand&) = delete;

    // Whether the command line named one of the picture commands.
    bool Parsed() const;
    // Runs the parsed command; returns the exit code. File errors propagate.
    int Run(std::ostream& out, std::ostream& err) const;

  private:
    int List(std::ostream& out, std::ostream& err) const;
    int Export(std::ostream& out, std::ostream& err) const;
    int Import(std::ostream& out, std::ostream& err) const;

    CLI::App* list_ = nullptr;
    CLI::App* export_ = nullptr;
    CLI::App* import_ = nullptr;
    std::string file_;
    std::string firmware_;
    std::string dir_;
    std::string slots_;
    std::vector<std::string> images_;
    int first_ = 1;
    std::string fit_ = "crop";
    std::string dither_ = "fs";
    bool dryRun_ = false;
};

// What identify adds to "FILE: unknown" for a file that its icon table shows to be patched:
// " (patched NAME?)", else nothing.
std::string PatchedHint(const std::string& path);

}  // namespace kalvoro::cli
