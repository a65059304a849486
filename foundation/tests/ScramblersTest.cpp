/*
 * Checks the scramblers. Strings must round-trip for any seed, each character becoming two
 * symbols. The seeded permutation must hold every byte value once. Files scrambled with a seed
 * must come back byte for byte when unscrambled with that seed. Refused file inputs report their
 * fault through CRegularFile::Refusal and leave the output file untouched. Helpers at the top
 * build a string of every byte value and turn the permutation list into a vector for comparison.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/Scramblers.h"
#include "testing/TempDir.h"

namespace {
// This is the size limit passed to ScrambleFile; big.bin is written one byte over it.
constexpr size_t kLimit = 4096;

// Holds each of the 256 byte values once, so the round trip covers every possible character.
CString AllByteValues()
{
    CString text;
    for (int i = 255; i >= 0; --i)  // ending with NUL: a counted text keeps it
        text += static_cast<char>(i);
    return text;
}

// Copies the list into a vector so that whole orders can be compared with == and printed on
// failure.
std::vector<int> Permutation(int seed)
{
    CList<int, int> list;
    MakeSeededPermutation(seed, list);
    std::vector<int> values;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        values.push_back(list.GetNext(pos));
    return values;
}

}  // namespace

TEST(ScramblersTest, StringRoundTripsEveryCharacterForAnySeed)
{
    const CString texts[] = {CString(), "password", AllByteValues()};
    for (int seed : {0, 1, 4711, -12345}) {
        for (const CString& text : texts) {
            CString scrambled;
            // Starting from "stale" checks that unscrambling replaces the output rather than
            // appending to it.
            CString back = "stale";
            ASSERT_EQ(ScrambleString(seed, text, scrambled), 1);
            EXPECT_EQ(scrambled.GetLength(), 2 * text.GetLength());
            ASSERT_EQ(UnscrambleString(seed, scrambled, back), 1);
            EXPECT_EQ(back, text) << "seed " << seed;
        }
    }
}

TEST(ScramblersTest, StringScrambleFollowsTheSeededGenerator)
{
    // Seed 1 draws 41 first: 'A' + 41 = 0x6A, low nibble first.
    CString scrambled;
    ScrambleString(1, "A", scrambled);
    EXPECT_EQ(scrambled, "92");
    CString other;
    ScrambleString(2, "A", other);
    EXPECT_NE(other, scrambled);
}

TEST(ScramblersTest, UnscrambleRefusesForeignSymbolsAndIgnoresAnOddLastOne)
{
    CString scrambled;
    ScrambleString(7, "key", scrambled);
    CString back;
    // A trailing unpaired symbol is ignored, even one foreign to the scrambled alphabet: the pairs
    // before it still decode to "key". A foreign symbol inside a pair makes the call return 0 and
    // leaves the output empty.
    EXPECT_EQ(UnscrambleString(7, scrambled + "K", back), 1);
    EXPECT_EQ(back, "key");
    EXPECT_EQ(UnscrambleString(7, "Kq~q", back), 0);
    EXPECT_TRUE(back.IsEmpty());
}

TEST(ScramblersTest, PermutationHoldsEveryByteOnceInASeededOrder)
{
    const std::vector<int> first = Permutation(99);
    // 256 entries, all distinct, from 0 to 255, means exactly the byte values, each once.
    ASSERT_EQ(first.size(), 256u);
    EXPECT_EQ(std::set<int>(first.begin(), first.end()).size(), 256u);
    EXPECT_EQ(*std::min_element(first.begin(), first.end()), 0);
    EXPECT_EQ(*std::max_element(first.begin(), first.end()), 255);
    EXPECT_EQ(Permutation(99), first);
    EXPECT_NE(Permutation(100), first);

    // The permutation is appended to the list rather than replacing its contents, so the -1 stays
    // at the head and the count reaches 257.
    CList<int, int> appended;
    appended.AddTail(-1);
    MakeSeededPermutation(99, appended);
    EXPECT_EQ(appended.GetCount(), 257);
    EXPECT_EQ(appended.GetHead(), -1);
}

TEST(ScramblersTest, FileScrambleAndUnscrambleRestoreTheBytes)
{
    TempDir dir;
    std::string bytes;
    // 7 is coprime to 256, so each run of 256 consecutive i hits every byte value once, and the
    // file holds every value three times.
    for (int i = 0; i < 3 * 256; ++i)
        bytes += static_cast<char>(i * 7 % 256);
    dir.Write("plain.bin", bytes);
    const std::string plain = dir.File("plain.bin");
    const std::string scrambled = dir.File("scrambled.bin");
    const std::string back = dir.File("back.bin");

    // The fourth argument picks the direction: 1 scrambles here, and 0 below reverses it with the
    // same seed.
    ASSERT_EQ(ScrambleFile(plain.c_str(), scrambled.c_str(), 1234, 1, kLimit), 1);
    const std::string disguised = dir.Read("scrambled.bin");
    // The output keeps the input's length, so the transform works byte for byte.
    EXPECT_EQ(disguised.size(), bytes.size());
    EXPECT_NE(disguised, bytes);
    ASSERT_EQ(ScrambleFile(scrambled.c_str(), back.c_str(), 1234, 0, kLimit), 1);
    EXPECT_EQ(dir.Read("back.bin"), bytes);

    // Another seed does not read it back.
    ASSERT_EQ(ScrambleFile(scrambled.c_str(), back.c_str(), 1235, 0, kLimit), 1);
    EXPECT_NE(dir.Read("back.bin"), bytes);
}

// A missing, special or oversized input copies nothing, says why, and leaves the output as it was.
TEST(ScramblersTest, FileScrambleOfAnInputItCannotTakeFailsAndKeepsTheOutput)
{
    TempDir dir;
    dir.Write("out.bin", "keep");
    dir.Write("big.bin", std::string(kLimit + 1, 'x'));
    // The link leads to /dev/zero, a character device, which must be reported as Special.
    std::filesystem::create_symlink("/dev/zero", dir.File("zero.qfu"));
    const std::string out = dir.File("out.bin");
    using Fault = CRegularFile::Fault;
    const std::pair<const char*, Fault> cases[] = {
        {"missing.bin", Fault::CannotOpen}, {"zero.qfu", Fault::Special}, {"big.bin", Fault::TooLarge}};
    for (const auto& [name, fault] : cases) {
        CRegularFile::Refusal why;
        // The call returns 0 and names the fault, and out.bin must still hold "keep".
        EXPECT_EQ(ScrambleFile(dir.File(name).c_str(), out.c_str(), 1, 1, kLimit, &why), 0) << name;
        EXPECT_EQ(why.fault, fault) << name;
        EXPECT_EQ(dir.Read("out.bin"), "keep") << name;
    }
    // Writing into a folder that does not exist also returns 0; no Refusal pointer is passed here.
    EXPECT_EQ(ScrambleFile(dir.File("out.bin").c_str(), dir.File("no/such/folder.bin").c_str(), 1, 1, kLimit), 0);
}
