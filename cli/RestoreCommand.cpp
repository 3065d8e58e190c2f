// restore.

#include <string>

#include "cli/Cli.h"
#include "cli/Command.h"
#include "cli/WriteOptions.h"
#include "file/Path.h"
#include "file/ShownName.h"
#include "patch/Actions.h"

namespace kalvoro::cli {

namespace {

class TRestoreCommand final : public TFileCommand {
  public:
    void Define(CLI::App& command) override {
        DefineFile(command, "The firmware image whose backup is put back");
        command.add_flag("--force", force_,
                         "Restore the backup although it carries no known version's signature");
        command.add_flag("--verify", verify_,
                         "Read the result back from the disk and compare it with the backup");
    }

    int Run(std::ostream& out, std::ostream& err) override {
        TCommitOptions options;
        options.Verify = verify_;
        const TRestoreResult result = RestoreOriginal(Path(), force_, options);
        switch (result.Outcome) {
            case TRestoreOutcome::NoBackup:
                err << "There is no backup of " << ShownName(file_) << ": " << ShownName(result.BackupFile)
                    << " does not exist. Nothing was changed.\n";
                return ExitRefused;
            case TRestoreOutcome::NotOriginal:
                err << ShownName(result.BackupFile)
                    << " is not an unpatched known version (it carries no version's "
                       "signature); add --force to restore it anyway. Nothing was changed.\n";
                return ExitRefused;
            case TRestoreOutcome::Restored:
                break;
        }
        out << ShownName(file_) << " restored from " << ShownName(result.BackupFile) << " ("
            << IdentifiedAs(result.Version) << ")\n";
        ReportCommit(result.Commit, out, err);
        return ExitOk;
    }

  private:
    bool force_ = false;
    bool verify_ = false;
};

}  // namespace

std::unique_ptr<TCommand> MakeRestoreCommand() {
    return std::make_unique<TRestoreCommand>();
}

}  // namespace kalvoro::cli
