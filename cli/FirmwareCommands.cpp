// identify, instructions, info: what the tool knows of a file or a version.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "base/ShownName.h"
#include "cli/Cli.h"
#include "cli/Command.h"
#include "file/Path.h"
#include "firmware/uOffsets.h"
#include "patch/Actions.h"
#include "texts/Instructions.h"
#include "texts/Messages.h"

namespace kalvoro::cli {

namespace {

class TIdentifyCommand final : public TCommand {
  public:
    void Define(CLI::App& command) override {
        AddArgument(command, "FILE", files_, "Firmware image files");
    }

    int Run(std::ostream& out, std::ostream& err) override {
        bool unknown = false;
        bool failed = false;
        for (const auto& file : files_) {
            try {
                const TIdentification found = Identify(TPath(file));
                // The whole line is settled before it is printed.
                out << ShownName(file) << ": " << Answer(found) << "\n";
                unknown = unknown || found.Index < 0;
            } catch (const std::exception& e) {
                out.flush();
                err << e.what() << "\n";
                failed = true;
            }
        }
        // A file that could not be read at all says more than one that was read and not known.
        return failed ? ExitFileError : unknown ? ExitRefused : ExitOk;
    }

  private:
    // A file patched by the language method has lost its signature; its icon table still
    // tells which version it was.
    static std::string Answer(const TIdentification& found) {
        if (found.Index >= 0)
            return KnownFirmwares[found.Index].Name;
        if (found.PatchedAs >= 0)
            return "unknown (patched " + KnownFirmwares[found.PatchedAs].Name + "?)";
        return "unknown";
    }

    std::vector<std::string> files_;
};

class TInstructionsCommand final : public TCommand {
  public:
    void Define(CLI::App& command) override { AddVersionArgument(command, name_); }

    int Run(std::ostream& out, std::ostream& /*err*/) override {
        // The window's text has CR LF line ends; a terminal takes LF.
        const std::string text = InstructionText(DerivedFirmware(NamedFirmware(name_)));
        std::string lines;
        lines.reserve(text.size() + 1);
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                continue;
            lines += text[i];
        }
        out << lines << "\n";
        return ExitOk;
    }

  private:
    std::string name_;
};

class TInfoCommand final : public TCommand {
  public:
    void Define(CLI::App& command) override { AddVersionArgument(command, name_); }

    int Run(std::ostream& out, std::ostream& /*err*/) override {
        const TOffsetsStruct S = DerivedFirmware(NamedFirmware(name_));
        out << "Name: " << S.Name << "\n";
        for (const TOffsetsField& field : OffsetsFields())
            out << field.Name << ": " << msg::Hex(S.*field.Member) << "\n";
        out << "Signature: 0x";
        for (uint8_t byte : S.Signature) {
            char buffer[3];
            std::snprintf(buffer, sizeof buffer, "%02X", byte);
            out << buffer;
        }
        out << "\n";
        out << "Free region: " << FreeSpaceBytes(S) << " bytes\n";
        return ExitOk;
    }

  private:
    std::string name_;
};

}  // namespace

std::unique_ptr<TCommand> MakeIdentifyCommand() {
    return std::make_unique<TIdentifyCommand>();
}
std::unique_ptr<TCommand> MakeInstructionsCommand() {
    return std::make_unique<TInstructionsCommand>();
}
std::unique_ptr<TCommand> MakeInfoCommand() {
    return std::make_unique<TInfoCommand>();
}

}  // namespace kalvoro::cli
