#pragma once
// One engine call per picture command: list the slots of a patched file, export their pictures,
// import images into them. Each front end only turns its input into the call and the answer
// into words.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "file/Commit.h"
#include "file/Errors.h"
#include "file/Path.h"
#include "firmware/uOffsets.h"
#include "pictures/ImageCodec.h"
#include "pictures/Pictures.h"

namespace kalvoro {

// The file's version for a picture command and its icon table. When the version is not known
// (Firmware.Index < 0) nothing else is filled.
struct TPictureTable {
    TPictureFirmware Firmware;
    TOffsetsStruct S;  // with its derived fields
    TIconTable Table{};
    int64_t FileSize = 0;
};

// The version the user named (named >= 0), else the one identification finds, else the one the
// icon table shows; then the table, read. An open failure raises EFOpenError, a table past the
// end of the file EReadError.
TPictureTable ListPictures(const TPath& path, int named);

// A file whose caller pictures cannot be shown or changed; the message names the file and why.
class EPicturesRefused : public EKalvoroError {
  public:
    using EKalvoroError::EKalvoroError;
};

// A file's caller pictures as read for editing.
struct TPictureFile {
    TPictureTable Table;
    std::vector<std::optional<TPicture>> Pictures;  // 81; set for the slots IsPictureSlot takes
    TSha256Digest Digest{};                         // of the whole file as it was read
};

// The version as ListPictures settles it without a named one, the table and every picture.
// Raises EPicturesRefused when no version is known or no slot holds a 16-bit picture, else as
// ListPictures.
TPictureFile ReadPictureFile(const TPath& path);

struct TExportResult {
    TPictureTable Table;       // Table.Firmware.Index < 0: unknown, nothing done
    std::vector<int> Written;  // the slots written, in order
    std::vector<int> Skipped;  // the slots asked for that hold no readable 16-bit picture
};

// The file a slot's picture is exported to: NN.png (01 ... 81).
std::string PictureFileName(int slot);

// Writes the picture of every slot asked for that holds one as PictureFileName in dir (created
// when missing), calling written with each file once it is saved. When none of the slots holds
// one, nothing is created; when a write fails, the folders it created and left empty go again.
TExportResult ExportPictures(const TPath& path, int named, const std::vector<int>& slots,
                             const TPath& dir, const std::function<void(const TPath&)>& written);

// A slot's picture as it will be shown, held in memory (the window's, unsaved changes included).
struct TSlotPicture {
    int Slot = 0;
    TPicture Picture;
};

// The same for pictures in memory: each as PictureFileName(Slot) in dir, in order; returns the
// slots written.
std::vector<int> ExportPictures(const std::vector<TSlotPicture>& pictures, const TPath& dir,
                                const std::function<void(const TPath&)>& written);

struct TImportRequest {
    TPath File;
    int Named = -1;  // the version the user named, -1 for none
    std::vector<TPath> Images;
    int FirstSlot = 1;
    // Instead of Images: pictures already fitted to the slots of the table as it was read
    // before, any slots in any order. The range and plan are then not checked again; a table
    // that no longer takes them raises EPictureTableChanged, writing nothing.
    std::vector<TSlotPicture> Fitted;
    // When set, called as each image is read or refused: how many are done so far. From the
    // loading threads, one call at a time, the counts in order.
    std::function<void(std::size_t)> Loaded;
    // When set, asked on the loading threads before each image starts to decode: true leaves
    // that one and those not started unread (those decoding finish), Outcome Stopped, nothing
    // written.
    std::function<bool()> Stopped;
    TFit Fit = TFit::Crop;
    TDither Dither = TDither::FloydSteinberg;
    bool DryRun = false;  // plan, load the images, and write nothing
    // The backup, another destination, the read-back (see Commit.h).
    TCommitOptions Commit{};
    // The SHA-256 the file must still have (TPictureFile::Digest): checked under the commit's
    // exclusive open, and a file that differs raises EFileChangedSinceRead, writing nothing.
    std::optional<TSha256Digest> Unchanged;
};

enum class TImportOutcome {
    Done,            // written (or, for a dry run, ready to be)
    BadRange,        // Plan.Problem says why: a bad first slot, or more images than slots
    UnknownVersion,  // the file's version is not known
    NotPictures,     // Plan.BadSlots are no writable 16-bit pictures
    ImageErrors,     // some images could not be read (ImageErrors); nothing was written
    Stopped,         // Stopped said so before every image was loaded; nothing was written
};

struct TImportResult {
    TImportOutcome Outcome = TImportOutcome::Done;
    TPictureFirmware Firmware;
    TOffsetsStruct S;
    TImportPlan Plan;
    std::vector<int> PictureSlots;        // with NotPictures: the slots that are pictures
    std::vector<TMessage> ImageErrors;    // with ImageErrors: one message per image
    std::vector<TMessage> ImageWarnings;  // what of the images was ignored, one per image
    std::vector<TPicture> Pictures;       // with Done: the images as fitted to their slots
    TCommitResult Commit;                 // with Done: what was written, unless a dry run
};

// The slot range is checked before the file is opened; the images are all loaded before the
// file is changed, and the file then gets all of them in one all-or-nothing commit (by default
// keeping the original as NAME.orig).
TImportResult ImportImages(const TImportRequest& request);

}  // namespace kalvoro
