#pragma once
// A subcommand of kalvoro-cli: one class each, with its own arguments, options and usage,
// listed in the one table of Cli.cpp.

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>
#include <string>

#include "file/Path.h"

namespace kalvoro::cli {

class TCommand {
  public:
    virtual ~TCommand() = default;
    TCommand() = default;
    TCommand(const TCommand&) = delete;
    TCommand& operator=(const TCommand&) = delete;

    // Adds the command's arguments and options to its app, which the table has named and
    // described.
    virtual void Define(CLI::App& command) = 0;
    // Runs the parsed command: one engine call, its answer in words. Returns the exit code;
    // engine errors propagate.
    virtual int Run(std::ostream& out, std::ostream& err) = 0;
};

std::unique_ptr<TCommand> MakeIdentifyCommand();
std::unique_ptr<TCommand> MakeInstructionsCommand();
std::unique_ptr<TCommand> MakeInfoCommand();
std::unique_ptr<TCommand> MakeLanguagesPatchCommand();
std::unique_ptr<TCommand> MakeUpperPatchCommand();
std::unique_ptr<TCommand> MakeRestoreCommand();
std::unique_ptr<TCommand> MakePicturesListCommand();
std::unique_ptr<TCommand> MakePicturesExportCommand();
std::unique_ptr<TCommand> MakePicturesImportCommand();

// "X10XEWK2, X100XEDC2, X600XEDC2, X60XEDA1".
std::string FirmwareNames();

// Accepts what ParseFirmwareName does, and names the choices otherwise.
CLI::Validator FirmwareValidator();

// A version's name, or "no known version" for -1.
std::string IdentifiedAs(int index);

// The index of a version name that FirmwareValidator accepted; -1 for an empty text.
int NamedFirmware(const std::string& text);

// A required positional argument; its name stands for itself in the usage.
template <class T>
CLI::Option* AddArgument(CLI::App& command, const std::string& name, T& value,
                         const std::string& help) {
    return command.add_option(name, value, help)->required()->type_name("");
}

// An option with a value, its placeholder in the usage and the check of what is given.
template <class T>
CLI::Option* AddOption(CLI::App& command, const std::string& name, T& value,
                       const std::string& help, const std::string& typeName,
                       const CLI::Validator& check) {
    return command.add_option(name, value, help)->type_name(typeName)->check(check);
}

// A command on one firmware file: its argument FILE and, where it takes one, --firmware NAME.
class TFileCommand : public TCommand {
  protected:
    void DefineFile(CLI::App& command, const std::string& help) {
        AddArgument(command, "FILE", file_, help);
    }
    void DefineFirmware(CLI::App& command, const std::string& help) {
        AddOption(command, "--firmware", firmware_, help, "NAME", FirmwareValidator());
    }

    TPath Path() const { return TPath(file_); }
    // The version --firmware names, -1 for none.
    int Named() const { return NamedFirmware(firmware_); }

    std::string file_;
    std::string firmware_;
};

// The version argument NAME of info and instructions.
void AddVersionArgument(CLI::App& command, std::string& name);

}  // namespace kalvoro::cli
