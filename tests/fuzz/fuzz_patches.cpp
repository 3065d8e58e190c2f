// Both patch procedures on arbitrary images in a memory stream, with arbitrary icon parameters.
// A plain model of each procedure, edit by edit as documented, predicts the outcome: the exact
// bytes afterwards, and for the language patch whether it stops with the read error (a block
// or table that runs past the end). The engine must agree byte for byte, also on failure
// (edits before the failing one stay in the stream), and keep the stream position.
#include <cstring>

#include "file/Errors.h"
#include "file/Stream.h"
#include "firmware/Identify.h"
#include "patch/Patches.h"
#include "patch/uImage.h"
#include "tests/fuzz/FuzzImage.h"

using namespace kalvoro;

namespace {

// The image as a growable byte array; writes past the end extend it with zeros.
struct TModel {
    std::vector<uint8_t> bytes;

    bool Read(uint64_t at, uint32_t n, std::vector<uint8_t>& out) const {
        if (at + n > bytes.size())
            return false;
        out.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                   bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
        return true;
    }
    void Write(uint64_t at, const uint8_t* p, std::size_t n) {
        if (at + n > bytes.size())
            bytes.resize(at + n);
        std::memcpy(bytes.data() + at, p, n);
    }
    void Write32(uint64_t at, uint32_t v) {
        const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
        Write(at, b, 4);
    }
    void Write16(uint64_t at, uint16_t v) {
        const uint8_t b[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
        Write(at, b, 2);
    }
};

uint32_t Be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

bool Is60x60(const TIconParams& P) {
    return P.SizeX == 60 && P.SizeY == 60;
}

void ModelIcons(TModel& m, const TOffsetsStruct& S, const TIconParams& P, uint32_t base,
                int32_t count) {
    for (int32_t i = 0; Is60x60(P) && i < count; ++i)
        m.Write(static_cast<uint32_t>(base + 7200u * static_cast<uint32_t>(i)), IconImage.data(),
                IconImage.size());
    for (int32_t i = 0; i < count; ++i) {
        const uint64_t at = static_cast<uint32_t>(S.IconTable + 20u * static_cast<uint32_t>(i));
        const uint16_t fields[6] = {
            static_cast<uint16_t>(P.CoordX),      static_cast<uint16_t>(P.CoordY),
            static_cast<uint16_t>(P.SizeX),       static_cast<uint16_t>(P.SizeY),
            static_cast<uint16_t>(P.IconBytes()), 0x0306};
        for (int f = 0; f < 6; ++f)
            m.Write16(at + 4 + 2 * static_cast<uint64_t>(f), fields[f]);
        m.Write32(at + 16, base + static_cast<uint32_t>(P.IconBytes()) * static_cast<uint32_t>(i));
    }
}

// Returns false where the procedure stops with the read error; count gets the pictures written.
bool ModelLanguagePatch(TModel& m, const TOffsetsStruct& S, const TIconParams& P, int32_t& count) {
    struct TBlock {
        uint32_t src, size, dest;
    };
    const TBlock texts[4] = {{S.Eng1Strings, S.Eng1StringsSize, S.Eng1StringsDest},
                             {S.Rus1Strings, S.Rus1StringsSize, S.Rus1StringsDest},
                             {S.Eng2Strings, S.Eng2StringsSize, S.Eng2StringsDest},
                             {S.Rus2Strings, S.Rus2StringsSize, S.Rus2StringsDest}};
    const TBlock tables[4] = {{S.Eng1StringTable, S.Eng1StringTableSize, S.Eng1StringTableDest},
                              {S.Rus1StringTable, S.Rus1StringTableSize, S.Rus1StringTableDest},
                              {S.Eng2StringTable, S.Eng2StringTableSize, S.Eng2StringTableDest},
                              {S.Rus2StringTable, S.Rus2StringTableSize, S.Rus2StringTableDest}};
    static std::vector<uint8_t> block;
    for (const TBlock& b : texts) {
        if (!m.Read(b.src, b.size, block))
            return false;
        m.Write(b.dest, block.data(), block.size());
    }
    for (int t = 0; t < 4; ++t) {
        const TBlock& b = tables[t];
        const uint32_t delta = texts[t].dest - texts[t].src;
        if (!m.Read(b.src, b.size, block))
            return false;
        for (uint32_t i = 0; i < b.size / 4; ++i)
            m.Write32(uint64_t{b.dest} + 4 * i, Be32(block.data() + 4 * i) + delta);
    }
    for (int i = 0; i < 20; ++i) {
        const int slot = i % 10;
        const bool second = i >= 10;
        const uint32_t v = slot == 3 ? (second ? S.Rus2StringTableDest : S.Rus1StringTableDest)
                                     : (second ? S.Eng2StringTableDest : S.Eng1StringTableDest);
        m.Write32(uint64_t{S.MainLangTable} + 4 * static_cast<uint64_t>(i), v);
    }
    if (S.FreeSpaceEnd >= S.FreeSpaceStart) {
        const uint64_t words = (uint64_t{S.FreeSpaceEnd} - S.FreeSpaceStart) / 4 + 1;
        static std::vector<uint8_t> zeros;
        zeros.assign(words * 4, 0);
        m.Write(S.FreeSpaceStart, zeros.data(), zeros.size());
    }
    const uint32_t fits =
        (S.FreeSpaceEnd - S.FreeSpaceStart + 1u) / static_cast<uint32_t>(P.IconBytes());
    count = static_cast<int32_t>(std::min<uint32_t>(fits, 81));
    ModelIcons(m, S, P, S.IconDataStart, count);
    return true;
}

void ModelUpperPatch(TModel& m, const TOffsetsStruct& S, const TIconParams& P) {
    m.bytes.resize(
        static_cast<uint32_t>(S.UpperMemStart + 81u * static_cast<uint32_t>(P.IconBytes())));
    ModelIcons(m, S, P, S.UpperMemStart, 81);
}

}  // namespace

// Input: profile and method (1 byte), width, height, X, Y (1 byte each, taken as 1..128), the
// stream position on entry (3 bytes), then the image description of FuzzImage.h.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::TReader in(data, size);
    const uint8_t head = in.U8();
    const int profile = head % KnownFirmwareCount;
    const bool upper = (head >> 2) & 1;
    TIconParams P;
    P.SizeX = in.U8() % 128 + 1;
    P.SizeY = in.U8() % 128 + 1;
    P.CoordX = in.U8() % 128 + 1;
    P.CoordY = in.U8() % 128 + 1;
    const int64_t entry = static_cast<int64_t>(in.U24()) * 4;
    // The buffers live from run to run (see BuildImage).
    static std::vector<uint8_t> image;
    static TModel model;
    static TMemoryStream stream;
    fuzz::BuildImage(in, image);
    const TOffsetsStruct S = DerivedFirmware(profile);

    model.bytes = image;
    int32_t modelCount = 0;
    bool modelDone = true;
    if (upper)
        ModelUpperPatch(model, S, P);
    else
        modelDone = ModelLanguagePatch(model, S, P, modelCount);

    stream.Bytes() = image;
    stream.Seek(entry);
    const int identifiedBefore = AnalyzeStream(stream);
    bool readError = false;
    int32_t count = 0;
    try {
        if (upper)
            ApplyPatch(stream, TPatchMethod::UpperMemory, S, P);
        else
            count = ApplyPatch(stream, TPatchMethod::Languages, S, P);
    } catch (const EReadError&) {
        readError = true;
    }
    // Any other exception escapes and is reported as a crash: a memory stream cannot fail
    // otherwise at these sizes.

    FUZZ_CHECK(readError == !modelDone);
    FUZZ_CHECK(stream.Position() == entry);
    FUZZ_CHECK(stream.Bytes() == model.bytes);
    if (readError)
        return 0;

    if (upper) {
        const uint32_t expectedSize = S.UpperMemStart + 81u * static_cast<uint32_t>(P.IconBytes());
        FUZZ_CHECK(stream.Size() == expectedSize);
        FUZZ_CHECK(UpperPatchFileSize(S, P) == expectedSize);
        // The signatures lie below upper memory: identification sees the same version.
        FUZZ_CHECK(AnalyzeStream(stream) == identifiedBefore);
        // A second run with the same parameters changes nothing.
        ApplyPatch(stream, TPatchMethod::UpperMemory, S, P);
        FUZZ_CHECK(stream.Bytes() == model.bytes);
    } else {
        const uint32_t fits =
            (S.FreeSpaceEnd - S.FreeSpaceStart + 1u) / static_cast<uint32_t>(P.IconBytes());
        FUZZ_CHECK(count == static_cast<int32_t>(std::min<uint32_t>(fits, 81)));
        FUZZ_CHECK(count == modelCount);
        FUZZ_CHECK(LanguagePatchWrittenCount(S, P) == count);
        // The language table now starts with the packed tables: the file no longer carries its
        // own signature.
        FUZZ_CHECK(!CheckSignature(stream, S));
    }
    return 0;
}
