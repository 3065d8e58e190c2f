#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file/Errors.h"
#include "file/Stream.h"
#include "firmware/uOffsets.h"
#include "patch/Actions.h"
#include "patch/IconParams.h"
#include "patch/Patches.h"
#include "tests/support/FixtureImage.h"
#include "tests/support/TempDir.h"

namespace kalvoro {
namespace {

// The dry run must describe what the patch really does: every byte the patch changes lies in a
// planned range, and every planned range holds a change.
TEST(PatchPlan, CoversExactlyWhatThePatchChanges) {
    struct TCase {
        int profile;
        bool languages;
        int32_t w, h;
        std::size_t edits;
    };
    const TCase cases[] = {
        {0, true, 60, 60, 12},    // blocks, tables, language table, zeroing, pictures, entries
        {1, true, 128, 128, 11},  // no pictures at another size
        {2, true, 56, 56, 11},    // more pictures fit than the table has entries
        {3, false, 60, 60, 3},    // size, pictures, entries
        {2, false, 20, 30, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "profile " << c.profile << (c.languages ? " languages " : " upper ") << c.w
                     << "x" << c.h);
        const TOffsetsStruct S = DerivedFirmware(c.profile);
        const TIconParams P = MakeIconParams(c.w, c.h);
        const std::vector<uint8_t> before = kalvoro::testing::BuildFixtureImage(c.profile);
        TMemoryStream stream(before);
        // The edits as the patch reports them (a dry run reports the same).
        std::vector<TPlannedEdit> plan;
        ApplyPatch(stream, c.languages ? TPatchMethod::Languages : TPatchMethod::UpperMemory, S, P,
                   &plan);
        const std::vector<uint8_t>& after = stream.Bytes();
        ASSERT_EQ(plan.size(), c.edits);
        // The upper patch's first edit is the file size, given as the whole file.
        const std::size_t firstContentEdit = c.languages ? 0 : 1;
        if (!c.languages) {
            EXPECT_EQ(plan[0].first, 0u);
            EXPECT_EQ(plan[0].last + 1, after.size());
        }

        // Bytes an extension adds count as zeros: the patch does not write them.
        std::vector<bool> changedIn(plan.size(), false);
        std::size_t outside = 0;
        uint64_t firstOutside = 0;
        for (std::size_t i = 0; i < after.size(); ++i) {
            const uint8_t old = i < before.size() ? before[i] : 0;
            if (after[i] == old)
                continue;
            bool covered = false;
            for (std::size_t k = firstContentEdit; k < plan.size(); ++k) {
                if (i >= plan[k].first && i <= plan[k].last) {
                    covered = true;
                    changedIn[k] = true;
                }
            }
            if (!covered && outside++ == 0)
                firstOutside = i;
        }
        EXPECT_EQ(outside, 0u) << "first change outside the plan at " << firstOutside;
        for (std::size_t k = firstContentEdit; k < plan.size(); ++k) {
            EXPECT_TRUE(changedIn[k]) << plan[k].what;
        }
    }
}

// The dry run makes the patch's own edits on a private copy: on a file cut short it fails with
// the patch's error, and when it succeeds it reports what the patch makes; the file is never
// changed.
TEST(PatchPlan, ADryRunFailsWhereThePatchFailsAndChangesNothing) {
    const TOffsetsStruct S = DerivedFirmware(0);
    struct TCase {
        const char* name;
        uint64_t size;  // the file cut to this many bytes; 0 for the whole image
        TPatchMethod method;
        bool fails;
    };
    const TCase cases[] = {
        {"whole, languages", 0, TPatchMethod::Languages, false},
        {"whole, upper", 0, TPatchMethod::UpperMemory, false},
        {"cut after the signature", S.SignatureAddr + 16, TPatchMethod::Languages, true},
        {"cut inside a text block", S.Rus1Strings + 100, TPatchMethod::Languages, true},
        {"cut inside a pointer table", S.Eng2StringTable + 8, TPatchMethod::Languages, true},
        // The upper-memory patch reads nothing: it extends a short file.
        {"cut after the signature, upper", S.SignatureAddr + 16, TPatchMethod::UpperMemory, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        kalvoro::testing::TempDir dir;
        const TPath path((dir / "image.bin").string());
        std::vector<uint8_t> image = kalvoro::testing::BuildFixtureImage(0);
        if (c.size != 0)
            image.resize(c.size);
        kalvoro::testing::WriteWholeFile(path.String(), image);

        // What each run ends with: the edits reported, or the error's message.
        auto outcome = [&](bool dryRun) -> std::string {
            try {
                const TPatchResult r = PatchFile(path, c.method, {TConfirmResult::Match, 0, 0, {}},
                                                 MakeIconParams(60, 60), {.DryRun = dryRun});
                std::string edits = std::to_string(r.Count) + " written;";
                for (const TPlannedEdit& e : r.Edits)
                    edits += e.what + ";";
                return edits;
            } catch (const EKalvoroError& e) {
                return e.what();
            }
        };
        const std::string dryRun = outcome(true);
        EXPECT_EQ(kalvoro::testing::ReadWholeFile(path.String()), image);
        EXPECT_EQ(dryRun, outcome(false));
        EXPECT_EQ(dryRun == "Stream read error", c.fails) << dryRun;
    }
}

}  // namespace
}  // namespace kalvoro
