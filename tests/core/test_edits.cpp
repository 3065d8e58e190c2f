// Byte order and the block edits, each on a memory stream and on a file stream.

#include <gtest/gtest.h>

#include <algorithm>

#include "file/Errors.h"
#include "patch/Edits.h"
#include "tests/core/CoreTestSupport.h"

namespace kalvoro::testing {
namespace {

// The value 0x00A939FC must be stored as 00 A9 39 FC whatever the byte order of the host. Its four
// bytes differ, so any wrong order is visible.
TEST(ByteOrder, FirmwareNumbersAreStoredMostSignificantByteFirst) {
    uint8_t bytes[4] = {};
    StoreBE32(bytes, 0x00A939FC);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4),
              (std::vector<uint8_t>{0x00, 0xA9, 0x39, 0xFC}));
    EXPECT_EQ(LoadBE32(bytes), 0x00A939FCu);
    uint8_t word[2] = {};
    StoreBE16(word, 0x0306);
    EXPECT_EQ(word[0], 0x03);
    EXPECT_EQ(word[1], 0x06);

    // Reversal swaps the bytes of the number itself, without going through memory: 00 A9 39 FC
    // becomes FC 39 A9 00.
    EXPECT_EQ(ReverseDWord(0x00A939FC), 0xFC39A900u);
    EXPECT_EQ(ReverseWord(0x0306), 0x0603);
    for (uint32_t v : {0u, 1u, 0x80000000u, 0x12345678u, 0xFFFFFFFFu})
        EXPECT_EQ(ReverseDWord(ReverseDWord(v)), v);
}

// Adds nothing to the gtest base. It carries the stream kind, so each TEST_P below runs once on a
// memory stream and once on a file stream.
class BlockEdits : public ::testing::TestWithParam<StreamKind> {};

// One move inside a 256-byte image. `enteredAt` is the stream position before the call, which the
// move has to put back even when it lies past the end.
struct MoveCase {
    const char* name;
    uint32_t src, size, dest;
    int64_t enteredAt;
};

TEST_P(BlockEdits, MoveStringsCopiesTheWholeBlockWhateverTheOverlap) {
    const MoveCase cases[] = {
        {"down by 4, overlapping", 100, 16, 96, 0},
        {"up by 4, overlapping", 100, 16, 104, 37},
        {"down, far apart", 200, 50, 10, 255},
        {"up, far apart", 10, 50, 180, 1000},  // entered past the end
        {"onto itself", 64, 32, 64, 64},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> original = Pattern(256);
        std::vector<uint8_t> expected = original;
        // Copies from the untouched original into a second buffer, so overlap cannot affect the
        // expected bytes. For the first case, 100..115 land on 96..111, while 112..115 keep their
        // old values. A move that overwrote source bytes before reading them would differ.
        std::copy_n(original.begin() + c.src, c.size, expected.begin() + c.dest);

        StreamUnderTest s(GetParam(), original);
        (*s).Seek(c.enteredAt);
        MoveStrings(*s, c.src, c.size, c.dest);
        // The position has to be checked before Contents(), which closes a file stream and leaves
        // nothing to ask.
        EXPECT_EQ((*s).Position(), c.enteredAt);
        const std::vector<uint8_t> result = s.Contents();
        EXPECT_EQ(Diff(result, expected, 0, expected.size()), "");
        EXPECT_EQ(result.size(), original.size());
    }
}

// The block 20..35 moves to 16..31. Bytes 32..35 belong to the source but not to the destination,
// so they must survive: a move does not clear what it leaves behind.
TEST_P(BlockEdits, MoveStringsDownBy4LeavesTheLastSourceWordInPlace) {
    const std::vector<uint8_t> original = Pattern(64);
    StreamUnderTest s(GetParam(), original);
    MoveStrings(*s, 20, 16, 16);
    const std::vector<uint8_t> result = s.Contents();
    EXPECT_EQ(Slice(result, 16, 16), Slice(original, 20, 16));
    EXPECT_EQ(Slice(result, 32, 4), Slice(original, 32, 4));
}

TEST_P(BlockEdits, MoveStringTableRebasesEveryEntryModulo2To32) {
    struct Case {
        const char* name;
        // Unsigned, so a shift downwards is its two's complement: 0xA0E768 - 0xA18F70 is -0xA808,
        // held as 0xFFFF57F8. Adding it to 0x00A18F70 wraps round to 0x00A0E768.
        uint32_t delta;
        std::vector<uint32_t> entries, rebased;
    };
    // The first English table of X10XEWK2 moves its texts by 0xA0E768 - 0xA18F70.
    const Case cases[] = {
        {"negative shift",
         0xA0E768u - 0xA18F70u,
         {0x00A18F70, 0x00000000, 0x00000001, 0xFFFFFFFF},
         {0x00A0E768, 0xFFFF57F8, 0xFFFF57F9, 0xFFFF57F7}},
        {"positive shift wraps past the top",
         8,
         {0xFFFFFFFC, 0x7FFFFFFC, 0, 0x00A939FC},
         {0x00000004, 0x80000004, 8, 0x00A93A04}},
        {"zero shift keeps the values",
         0,
         {5, 0, 0xFFFFFFFF, 0x01020304},
         {5, 0, 0xFFFFFFFF, 0x01020304}},
    };
    for (const Case& c : cases) {
        // The table occupies 64..79. Destination 60 overlaps it from below by 12 bytes, 72
        // overlaps it from above by 8, and 8 is clear of it.
        for (const auto& [src, dest] :
             {std::pair{64u, 60u}, std::pair{64u, 72u}, std::pair{64u, 8u}}) {
            SCOPED_TRACE(std::string(c.name) + ", dest " + std::to_string(dest));
            std::vector<uint8_t> original = Pattern(128);
            std::vector<uint8_t> table;
            for (uint32_t e : c.entries) {
                const auto be = BigEndian({e});
                table.insert(table.end(), be.begin(), be.end());
            }
            // The table goes in before `expected` is copied, so source entries that the
            // destination does not cover are expected to stay as they were.
            std::copy(table.begin(), table.end(), original.begin() + src);
            std::vector<uint8_t> expected = original;
            std::vector<uint8_t> rebased;
            for (uint32_t e : c.rebased) {
                const auto be = BigEndian({e});
                rebased.insert(rebased.end(), be.begin(), be.end());
            }
            std::copy(rebased.begin(), rebased.end(), expected.begin() + dest);

            StreamUnderTest s(GetParam(), original);
            (*s).Seek(3);
            MoveStringTable(*s, src, 16, dest, c.delta);
            EXPECT_EQ((*s).Position(), 3);
            const std::vector<uint8_t> result = s.Contents();
            EXPECT_EQ(Diff(result, expected, 0, expected.size()), "");
        }
    }
}

// Three entries lie at 40, but the size of 8 covers two. The third must not be rebased into
// 24..27, where the comparison still expects the pattern.
TEST_P(BlockEdits, MoveStringTableWritesExactlySizeBytes) {
    std::vector<uint8_t> original = Pattern(64);
    const auto entries = BigEndian({0x00A18F70, 0x00A18F80, 0x00A18F90});
    std::copy(entries.begin(), entries.end(), original.begin() + 40);
    std::vector<uint8_t> expected = original;
    const auto moved = BigEndian({0x00A0E768, 0x00A0E778});
    std::copy(moved.begin(), moved.end(), expected.begin() + 16);

    StreamUnderTest s(GetParam(), original);
    MoveStringTable(*s, 40, 8, 16, 0xFFFF57F8);
    const std::vector<uint8_t> result = s.Contents();
    EXPECT_EQ(Diff(result, expected, 0, expected.size()), "");
    EXPECT_EQ(Slice(result, 16, 4), (std::vector<uint8_t>{0x00, 0xA0, 0xE7, 0x68}));
}

// Each source range runs past the 128 bytes: 100 + 64 = 164, 120 + 16 = 136, and 500 starts beyond
// them. In the first two cases part of the block can be read, and even that part must not reach
// the destination.
TEST_P(BlockEdits, ABlockPastTheEndFailsWithNothingWritten) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*edit)(TStream&);
    };
    const Case cases[] = {
        {"MoveStrings", [](TStream& s) { MoveStrings(s, 100, 64, 0); }},
        {"MoveStringTable", [](TStream& s) { MoveStringTable(s, 120, 16, 0, 4); }},
        {"MoveStrings starting past the end", [](TStream& s) { MoveStrings(s, 500, 4, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> original = Pattern(128);
        StreamUnderTest s(GetParam(), original);
        (*s).Seek(77);
        try {
            c.edit(*s);
            // Records the failure without leaving the test, so the position and contents are still
            // checked for this case.
            ADD_FAILURE() << "no error raised";
        } catch (const EReadError& e) {
            EXPECT_STREQ(e.what(), "Stream read error");
        }
        EXPECT_EQ((*s).Position(), 77);
        EXPECT_EQ(s.Contents(), original);
    }
}

// Two groups of ten big-endian words make 80 bytes at 40..119. The fourth word of each group takes
// the `r` value and the other nine take the `e` value. The pattern on both sides must stay.
TEST_P(BlockEdits, WriteMainLangTableLeadsEverySlotButRussianToEnglish) {
    const std::vector<uint8_t> original = Pattern(200);
    const uint32_t e1 = 0x00A28FFC, r1 = 0x00A2BAAC, e2 = 0x00A2E55C, r2 = 0x00A2E82C;
    std::vector<uint8_t> expected = original;
    const auto table = BigEndian({e1, e1, e1, r1, e1, e1, e1, e1, e1, e1,  //
                                  e2, e2, e2, r2, e2, e2, e2, e2, e2, e2});
    ASSERT_EQ(table.size(), 80u);
    std::copy(table.begin(), table.end(), expected.begin() + 40);

    StreamUnderTest s(GetParam(), original);
    (*s).Seek(150);
    WriteMainLangTable(*s, 40, e1, r1, e2, r2);
    EXPECT_EQ((*s).Position(), 150);
    EXPECT_EQ(Diff(s.Contents(), expected, 0, expected.size()), "");
}

// Words are cleared at start, start + 4 and so on while the position is at most `end`, so the last
// one may reach past it: for 40..45 the words at 40 and 44 go, which clears up to 47. With `end`
// not below `start`, the count is ((end - start) / 4 + 1) * 4, rounded down in the division;
// 100..40002 gives 9976 words, or 39904 bytes.
TEST_P(BlockEdits, CleanFreeSpaceZeroesWholeWordsFromStartWhileNotBeyondEnd) {
    struct Case {
        uint32_t start, end, zeroed;
        // The last case needs a larger image than the others and sets its own size.
        std::size_t size = 128;
    };
    const Case cases[] = {
        {40, 43, 4},    // one word, the byte at start + 4 stays
        {40, 39, 0},    // end below start: nothing
        {100, 0, 0},    //
        {40, 40, 4},    // a word is written while the position is not beyond the end
        {40, 45, 8},    //
        {40, 79, 40},   //
        {0, 127, 128},  // everything
        // Longer than the block of zeros the region is written from, and not a multiple of it.
        {100, 40002, 39904, 40100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        const std::vector<uint8_t> original = Pattern(c.size, 7);
        std::vector<uint8_t> expected = original;
        std::fill_n(expected.begin() + c.start, c.zeroed, 0);

        StreamUnderTest s(GetParam(), original);
        (*s).Seek(90);
        CleanFreeSpace(*s, c.start, c.end);
        EXPECT_EQ((*s).Position(), 90);
        EXPECT_EQ(Diff(s.Contents(), expected, 0, expected.size()), "");
    }
}

// Without this the BlockEdits tests would have no parameters to run with. StreamKindName puts the
// kind in each test's name, so a failure shows which stream it came from.
INSTANTIATE_TEST_SUITE_P(BothStreams, BlockEdits,
                         ::testing::Values(StreamKind::Memory, StreamKind::File), StreamKindName);

}  // namespace
}  // namespace kalvoro::testing
