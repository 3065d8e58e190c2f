// The refusal of a second language removal: it looks for the traces of the version being patched
// (and, in a file without a signature, of the version its icon table shows), so that bytes at
// another version's addresses that happen to look patched refuse nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "file/Errors.h"
#include "firmware/Identify.h"
#include "patch/Actions.h"
#include "patch/Edits.h"
#include "patch/uImage.h"
#include "tests/core/CoreTestSupport.h"

namespace kalvoro::testing {
namespace {

const TIconParams k60{60, 60, 34, 14};

// Room for every version's patches in a fixture of any version.
std::size_t LargestFixture() {
    std::size_t size = 0;
    for (int i = 0; i < KnownFirmwareCount; ++i)
        size = std::max(size, DefaultFixtureSize(i));
    return size;
}

std::vector<uint8_t> Edited(std::vector<uint8_t> image, void (*edit)(TStream&, int), int as) {
    TMemoryStream stream(std::move(image));
    edit(stream, as);
    return stream.Bytes();
}

// The 16 bytes the language patch of `as` writes into its first icon table entry.
void IconTrace(TStream& s, int as) {
    const TOffsetsStruct S = DerivedFirmware(as);
    ModifyImageTable(s, S.IconTable, S.IconDataStart, 34, 14, 60, 60, 7200, 1);
}

// The language table the language patch of `as` writes.
void LangTableTrace(TStream& s, int as) {
    const TOffsetsStruct S = DerivedFirmware(as);
    WriteMainLangTable(s, S.MainLangTable, S.Eng1StringTableDest, S.Rus1StringTableDest,
                       S.Eng2StringTableDest, S.Rus2StringTableDest);
}

void LanguagePatch(TStream& s, int as) {
    ApplyPatch(s, TPatchMethod::Languages, DerivedFirmware(as), k60);
}

void UpperPatch(TStream& s, int as) {
    ApplyPatch(s, TPatchMethod::UpperMemory, DerivedFirmware(as), k60);
}

// Whether the language patch as `as` (-1: as identified) is refused, asked through
// DecideFirmware as both front ends ask, and through PatchFile on a dry run.
struct TRefusal {
    bool decided = false;
    bool patched = false;
};

TRefusal Refusal(const std::vector<uint8_t>& image, int as, bool forced) {
    TempDir dir;
    const auto path = dir / "firmware.bin";
    WriteWholeFile(path, image);
    TRefusal refusal;
    TFirmwareChoice choice{as, as < 0, forced, TPatchMethod::Languages};
    int version = as;
    try {
        version = DecideFirmware(TPath(path.string()), choice).Version;
    } catch (const ERefusedError&) {
        refusal.decided = true;
    }
    if (version >= 0) {
        try {
            PatchFile(TPath(path.string()), TPatchMethod::Languages, DerivedFirmware(version), k60,
                      {.Identified = std::nullopt, .DryRun = true});
        } catch (const ERefusedError&) {
            refusal.patched = true;
        }
    } else {
        refusal.patched = refusal.decided;  // nothing to patch as: only the decision tells
    }
    return refusal;
}

std::string Name(int version) {
    return version < 0 ? "identified" : KnownFirmwares[static_cast<std::size_t>(version)].Name;
}

// An unpatched file of one version with another version's trace at that version's addresses:
// still that version, and its language patch goes on, as identified and as chosen.
TEST(RemovedLanguages, AnotherVersionsTraceRefusesNothing) {
    for (int version = 0; version < KnownFirmwareCount; ++version) {
        const std::vector<uint8_t> original = BuildFixtureImage(version, LargestFixture());
        for (int other = 0; other < KnownFirmwareCount; ++other) {
            if (other == version)
                continue;
            for (auto* trace : {&IconTrace, &LangTableTrace}) {
                const std::vector<uint8_t> image = Edited(original, trace, other);
                TMemoryStream stream(image);
                ASSERT_EQ(AnalyzeStream(stream), version);
                for (const int as : {-1, version}) {
                    for (const bool forced : {false, true}) {
                        SCOPED_TRACE(Name(version) + " with the " +
                                     (trace == &IconTrace ? "icon" : "language") +
                                     " table trace of " + Name(other) + ", as " + Name(as) +
                                     (forced ? " forced" : ""));
                        const TRefusal refusal = Refusal(image, as, forced);
                        EXPECT_FALSE(refusal.decided);
                        EXPECT_FALSE(refusal.patched);
                    }
                }
            }
        }
    }
}

// Files whose languages really are removed stay refused, whatever version they are patched as.
TEST(RemovedLanguages, ARealSecondRemovalIsRefused) {
    enum class TStep { Languages, Upper, OriginalLangTable };
    struct TCase {
        const char* what;
        int fixture;
        std::vector<std::pair<TStep, int>> steps;  // each as a version, in order
        int as;  // the second language patch: as this version, -1 as identified
        bool forced;
        bool refused;
    };
    const TCase cases[] = {
        {"languages, again as identified", 0, {{TStep::Languages, 0}}, -1, false, true},
        {"languages, again as the same", 0, {{TStep::Languages, 0}}, 0, true, true},
        {"languages, again as another by force", 0, {{TStep::Languages, 0}}, 2, true, true},
        {"X600XEDC2's languages, again as X60XEDA1", 2, {{TStep::Languages, 2}}, 3, true, true},
        {"languages as another by force, again as that", 0, {{TStep::Languages, 2}}, 2, true, true},
        {"languages, then the language table put back (only the icon table tells)",
         0,
         {{TStep::Languages, 0}, {TStep::OriginalLangTable, 0}},
         0,
         true,
         true},
        {"upper memory, then languages", 0, {{TStep::Upper, 0}}, -1, false, false},
        {"upper memory, then languages as the same", 1, {{TStep::Upper, 1}}, 1, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> original = BuildFixtureImage(c.fixture, LargestFixture());
        std::vector<uint8_t> image = original;
        for (const auto& [step, as] : c.steps) {
            if (step == TStep::OriginalLangTable) {
                const TOffsetsStruct S = DerivedFirmware(as);
                std::copy_n(original.begin() + S.MainLangTable, 80,
                            image.begin() + S.MainLangTable);
            } else {
                image = Edited(image, step == TStep::Languages ? &LanguagePatch : &UpperPatch, as);
            }
        }
        const TRefusal refusal = Refusal(image, c.as, c.forced);
        EXPECT_EQ(refusal.decided, c.refused);
        EXPECT_EQ(refusal.patched, c.refused);
    }
}

}  // namespace
}  // namespace kalvoro::testing
