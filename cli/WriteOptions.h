#pragma once
// The options of every command that writes a firmware image (--no-backup, --output, --verify)
// and the report of what the write did.

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>

#include "file/Commit.h"

namespace kalvoro::cli {

struct TWriteOptions {
    bool noBackup = false;
    std::string output;
    bool verify = false;

    TCommitOptions Commit() const;
};

void AddWriteOptions(CLI::App& command, TWriteOptions& options);

// The backup (made, or an existing one kept) and the SHA-256 of the result, in the form
// `sha256sum -c` reads.
// keptAs: the words before a backup the commit made.
void ReportCommit(const TCommitResult& result, std::ostream& out, std::ostream& err,
                  const char* keptAs = "Original kept as ");

}  // namespace kalvoro::cli
