// SHA-256: the published examples, every way of cutting the input into pieces, and agreement with
// the system's sha256sum; the processor's rounds and the portable ones alike.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/Sha256.h"
#include "tests/support/FixtureImage.h"
#include "tests/support/Sha256Sum.h"
#include "tests/support/TempDir.h"

namespace kalvoro {
namespace {

using testing::TempDir;

// Each test here loops over both entries, so the two choices of rounds have to give the same
// digests.
const TShaRounds kRounds[] = {TShaRounds::Fastest, TShaRounds::Portable};

std::string HashOf(std::span<const uint8_t> bytes, TShaRounds rounds) {
    TSha256 hash(rounds);
    hash.Add(bytes);
    return HexDigest(hash.Finish());
}

// The span borrows the string's storage, so it must not outlive the text. A temporary built from a
// literal lasts until the full expression ends, long enough for a nested call.
std::span<const uint8_t> BytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The standard fixes the output of mt19937, so a seed gives the same bytes on every run and a
// failure can be repeated.
std::vector<uint8_t> RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

TEST(Sha256, PublishedExamples) {
    struct TCase {
        std::string input;
        const char* digest;
    };
    // The 56-byte text needs 1 marker byte and 8 length bytes more, 65 in all, so its padding
    // spills into a second block. The million bytes fill exactly 15625 blocks, leaving the padding
    // a block of its own.
    const TCase cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrl"
         "mnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const TShaRounds rounds : kRounds) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::to_string(c.input.size()) + " bytes, rounds " +
                         std::to_string(int(rounds)));
            EXPECT_EQ(HashOf(BytesOf(c.input), rounds), c.digest);
        }
    }
    // HashOf goes through TSha256, so the one-call Sha256 needs its own check.
    EXPECT_EQ(HexDigest(Sha256(BytesOf("abc"))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Pieces of every length around the 64-byte block, at every offset, give the digest of the whole.
TEST(Sha256, ThePiecesDoNotMatter) {
    const std::vector<uint8_t> bytes = RandomBytes(300, 7);
    // One Add with the portable rounds sets the reference, so the Fastest pass also compares the
    // two implementations.
    const std::string whole = HashOf(bytes, TShaRounds::Portable);
    for (const TShaRounds rounds : kRounds) {
        for (std::size_t piece = 1; piece <= 130; ++piece) {
            TSha256 hash(rounds);
            // The last piece is cut to what remains, since a subspan past the end is undefined:
            // pieces of 130 give 130, 130 and 40.
            for (std::size_t at = 0; at < bytes.size(); at += piece)
                hash.Add(std::span(bytes).subspan(at, std::min(piece, bytes.size() - at)));
            ASSERT_EQ(HexDigest(hash.Finish()), whole) << "pieces of " << piece;
        }
    }
}

// Lengths at and around the padding's boundaries (55/56, 63/64/65, 119/120) and a large one.
TEST(Sha256, AgreesWithSha256sum) {
    TempDir dir;
    const std::size_t sizes[] = {0,  1,   55,  56,  57,  63,   64,
                                 65, 119, 120, 127, 128, 1000, (1u << 20) + 3};
    // Each size gets its own seed, so a shorter input is not just the start of a longer one.
    unsigned seed = 1;
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        const std::vector<uint8_t> bytes = RandomBytes(size, seed++);
        const auto path = dir / ("data" + std::to_string(size));
        testing::WriteWholeFile(path, bytes);
        const std::string expected = testing::Sha256Sum(path.string());
        for (const TShaRounds rounds : kRounds)
            EXPECT_EQ(HashOf(bytes, rounds), expected);
    }
}

}  // namespace
}  // namespace kalvoro
