// The commit's flow, once for every platform; what differs lies behind CommitPlatform.h.
#include "file/Commit.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>

#include "file/CommitPlatform.h"
#include "file/Errors.h"
#include "file/FileMessages.h"
#include "file/Path.h"
#include "file/Stream.h"
#include "file/TestPause.h"

namespace kalvoro {

using namespace commit;

namespace {

// Hashes the result on a thread of its own while the disk is busy with the new file.
class THasher {
  public:
    explicit THasher(const TMemoryStream& image)
        : thread_(StartQuietThread([this, &image] {
              digest_ = Sha256({image.Data(), static_cast<std::size_t>(image.Size())});
          })) {}
    void Wait() {
        if (thread_.joinable())
            thread_.join();
    }
    TSha256Digest Digest() {
        Wait();
        return digest_;
    }

  private:
    TSha256Digest digest_{};
    std::jthread thread_;
};

[[noreturn]] void RefuseExistingOutput(const TPath& output, const TPath& path) {
    throw EFileError(ExistingOutputText(output.String(), path.String()));
}

// The first offset at which `got` differs from `want`, both `size` bytes, or -1.
int64_t FirstDifference(const uint8_t* got, const uint8_t* want, std::size_t size) {
    if (std::memcmp(got, want, size) == 0)
        return -1;
    std::size_t i = 0;
    while (got[i] == want[i])
        ++i;
    return static_cast<int64_t>(i);
}

void VerifyOnDisk(const TFolderEntry& entry, const TMemoryStream& image,
                  const TCommitResult& result) {
    const std::unique_ptr<TReadBack> disk = OpenReadBack(entry, result.File);
    const bool kept = result.Backup == TBackupState::Made || result.Backup == TBackupState::Kept;
    const std::string backup = kept ? result.BackupFile : "";
    const auto fail = [&](int64_t at) {
        throw EVerifyError(VerifyFailureText(result.File, at, backup));
    };
    const int64_t size = image.Size();
    const int64_t common = std::min<int64_t>(size, disk->Size());
    for (int64_t at = 0; at < common;) {
        const auto count = static_cast<std::size_t>(std::min<int64_t>(VerifyChunk, common - at));
        const std::span<const uint8_t> got = disk->Read(at, count);
        if (got.empty())
            fail(at);
        const int64_t diff = FirstDifference(got.data(), image.Data() + at, got.size());
        if (diff >= 0)
            fail(at + diff);
        at += static_cast<int64_t>(got.size());
    }
    if (disk->Size() != size)
        fail(common);
}

// What one commit is to do.
struct TPlan {
    // The result replaces the destination (else it must not exist yet).
    bool Replace = false;
    bool Backup = false;
    bool Verify = false;
    // What the original was when it was read; it must still be that before it is replaced.
    const THeldFile* Before = nullptr;
    TKeep Keep;
    // Another destination (Replace false): what its refusal names.
    TPath Output;
};

// Writes the result beside the destination, flushes it, keeps the original as NAME.orig when
// asked and puts the result in the destination's place. `held` is the open file the result
// replaces (or whose mode it takes); `source` the file whose unchanged start it shares.
TCommitResult Commit(const TFolderEntry& entry, TFileStream& held, const TFileStream& source,
                     int64_t sourceSize, const TMemoryStream& image, const TPlan& plan,
                     const TPath& path) {
    THasher hasher(image);
    TCommitResult result;
    result.File = entry.Shown();
    const std::unique_ptr<THeldFile> original = Inspect(held, {});
    if (plan.Replace) {
        original->RefuseSplittingLinks(entry, plan.Keep.For);
        // Held, the file is no other instance's to write: a temporary of its name is a leftover.
        entry.RemoveLeftovers();
    }
    const auto unchanged = [&] {
        if (plan.Before != nullptr)
            plan.Before->CheckUnchanged(entry, image);
    };

    const std::unique_ptr<TTemporary> temporary =
        NewTemporary(entry, path, image.Size(), TTemporaryFor::Commit);
    const auto writeFailed = [&](int error) {
        unchanged();
        throw EWriteError(NewContentsFailureText(result.File, "", error, SystemErrorText(error),
                                                 image.Size(), false));
    };
    try {
        temporary->Write(image, source, sourceSize);
    } catch (const std::system_error& e) {
        writeFailed(e.code().value());
    } catch (const EReadError&) {
        unchanged();
        throw;
    }
    TestPause(TPhase::TempWritten);
    if (plan.Replace) {
        temporary->KeepIdentity(*original);
    } else {
        temporary->GiveModeOf(*original);
    }
    try {
        temporary->Flush();
    } catch (const std::system_error& e) {
        writeFailed(e.code().value());
    }
    // From the backup to the replacement the commit's thread is the only one, so a signal that
    // ends the process is taken there at once, not after the replacement it holds signals for.
    hasher.Wait();
    TestPause(TPhase::BeforeRename);
    // Before the backup, whose second name changes the original's change time.
    unchanged();

    if (plan.Backup) {
        result.BackupFile = result.File + plan.Keep.Suffix;
        result.Backup = original->KeepOriginal(entry, result.BackupFile, plan.Keep);
        if (result.Backup == TBackupState::NotOriginal)
            result.BackupFile.clear();
        // The backup must be on the disk before the original's name goes to the new contents.
        // One flush after the rename would cover both only where the link and the rename reach
        // the disk in the order they were made: a journal commits them in order (ext4 with its
        // journal, XFS). Without one (ext2, an ext4 made without a journal, as on the machine of
        // bench/README.md) the folder's blocks go out in any order, and a crash could leave the
        // name on the new contents with no NAME.orig. So this flush stays (its cost: "Two
        // folder flushes" in bench/HISTORY.md).
        if (result.Backup == TBackupState::Made)
            entry.Flush();
        TestPause(TPhase::BackupMade);
    }
    struct TUndoBackup {
        const TFolderEntry& entry;
        const TCommitResult& result;
        const char* suffix;
        bool done = false;
        ~TUndoBackup() {
            if (!done && result.Backup == TBackupState::Made)
                entry.RemoveBackup(suffix);
        }
    } undo{entry, result, plan.Keep.Suffix};
    if (plan.Replace) {
        // Only now, when the complete new contents are safely on disk.
        original->Release();
        temporary->Replace();
    } else if (!temporary->PublishAsNew()) {
        RefuseExistingOutput(plan.Output, path);
    }
    undo.done = true;
    TestPause(TPhase::AfterRename);
    // Make the rename itself durable; the file is already in place.
    entry.Flush();
    if (plan.Verify)
        VerifyOnDisk(entry, image, result);
    result.Sha256 = hasher.Digest();
    return result;
}

}  // namespace

TCommitResult EditFileAtomically(const TPath& path, const std::function<void(TMemoryStream&)>& edit,
                                 const TCommitOptions& options) {
    TestPause(TPhase::BeforeOpen);
    const bool elsewhere = !options.Output.empty();
    TPlan plan;
    plan.Output = TPath(options.Output);
    if (elsewhere && Exists(plan.Output))
        RefuseExistingOutput(plan.Output, path);
    // Only read when the result goes elsewhere: other readers may read it meanwhile.
    TFileStream original(path.String(), elsewhere ? TOpenMode::ReadShared : TOpenMode::ReadWrite);
    const std::unique_ptr<THeldFile> before = Inspect(original, {path.String()});
    TMemoryStream image(original);
    TestPause(TPhase::AfterRead);
    edit(image);
    plan.Verify = options.Verify;
    if (elsewhere) {
        const std::unique_ptr<TFolderEntry> entry = NamedEntry(plan.Output);
        return Commit(*entry, original, original, before->Size(), image, plan, path);
    }
    plan.Replace = true;
    plan.Backup = options.Backup;
    plan.Before = before.get();
    if (options.SameFirmware)
        plan.Keep.Check = &options.SameFirmware;
    std::string notOriginal;
    if (plan.Backup && options.NotOriginal)
        notOriginal = options.NotOriginal();
    plan.Keep.MakeNone = !notOriginal.empty();
    const std::unique_ptr<TFolderEntry> entry = HeldEntry(path, original);
    // The original is released when this returns, after the new contents have replaced it.
    TCommitResult result = Commit(*entry, original, original, before->Size(), image, plan, path);
    if (result.Backup == TBackupState::NotOriginal)
        result.NotOriginal = notOriginal;
    return result;
}

std::string BackupPathOf(const TPath& path) {
    return ResolvedPath(path) + BackupSuffix;
}

std::string KeptPathOf(const TPath& path) {
    return ResolvedPath(path) + PatchedSuffix;
}

bool BackupExists(const TPath& path) {
    return Exists(TPath(BackupPathOf(path)));
}

TCommitResult RestoreBackup(const TPath& path, const TRestoreCheck& check,
                            const TCommitOptions& options) {
    const bool present = Exists(path);
    // The file is held as a patch holds it, so that no other instance of this tool works on it
    // meanwhile; a missing file is made anew.
    std::optional<TFileStream> current;
    std::unique_ptr<THeldFile> before;
    if (present) {
        current.emplace(path.String(), TOpenMode::ReadWrite);
        before = Inspect(*current, {path.String()});
    }
    const std::unique_ptr<TFolderEntry> entry =
        present ? HeldEntry(path, *current) : NamedEntry(path);
    bool isFile = false;
    const std::unique_ptr<TFileStream> backup = OpenBackup(*entry, before.get(), isFile);
    TMemoryStream image(*backup);
    check(image, present ? &*current : nullptr);
    TestPause(TPhase::AfterRead);
    if (isFile) {
        // The backup is the file's second name (a patch killed between its backup and its
        // rename): the file is the original already, and replacing it would tie NAME.patched to
        // NAME.orig.
        TCommitResult result;
        result.File = entry->Shown();
        result.Sha256 = Sha256({image.Data(), static_cast<std::size_t>(image.Size())});
        result.AlreadyInPlace = true;
        return result;
    }
    TPlan plan;
    plan.Replace = present;
    plan.Verify = options.Verify;
    plan.Before = before.get();
    // The file it replaces, perhaps with the pictures put into it, is kept too.
    plan.Backup = present && options.Backup;
    plan.Keep.Suffix = options.KeptSuffix.empty() ? PatchedSuffix : options.KeptSuffix.c_str();
    plan.Keep.RefuseExisting = true;
    plan.Keep.For = TCommitFor::Restore;
    return Commit(*entry, present ? *current : *backup, *backup, image.Size(), image, plan, path);
}

void WriteFileAtomically(const TPath& path, std::span<const uint8_t> bytes) {
    const std::string& file = path.String();
    const std::unique_ptr<TFolderEntry> entry = NamedEntry(path);
    const auto size = static_cast<int64_t>(bytes.size());
    const std::unique_ptr<TTemporary> temporary =
        NewTemporary(*entry, path, size, TTemporaryFor::NewFile);
    try {
        temporary->WriteBytes(bytes);
        temporary->GiveNewFileMode();
        temporary->Flush();
    } catch (const std::system_error& e) {
        const int error = e.code().value();
        throw EWriteError(
            NewContentsFailureText(file, "", error, SystemErrorText(error), size, false));
    }
    TestPause(TPhase::BeforeRename);
    // A link of that name is replaced, not followed.
    temporary->Replace();
    TestPause(TPhase::AfterRename);
    entry->Flush();
}

}  // namespace kalvoro
