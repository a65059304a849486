/*
 * Checks CRingBuff, whose constructor takes a power-of-two exponent. One slot always stays empty,
 * so a ring of 2^n slots holds 2^n − 1 bytes, and the kOk, kFull and kEmpty status codes share
 * their return path with byte values. Cases cover single-byte and block transfers, unget, saving
 * and restoring the read state, repeated wrapping, the one-slot ring, and two threads writing at
 * once.
 */
#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

#include "foundation/RingBuff.h"

TEST(RingBuffTest, HoldsOneLessThanItsSize)
{
    // Exponent 11 gives 2048 slots, of which 2047 are usable.
    CRingBuff ring(11);
    for (int i = 0; i < 2047; ++i)
        ASSERT_EQ(ring.PutByte(static_cast<BYTE>(i)), CRingBuff::kOk) << i;
    EXPECT_EQ(ring.PutByte(1), CRingBuff::kFull);
    EXPECT_EQ(ring.GetCount(), 2047);
    for (int i = 0; i < 2047; ++i)
        ASSERT_EQ(ring.GetByte(), i & 0xFF);
    EXPECT_EQ(ring.GetByte(), CRingBuff::kEmpty);
}

TEST(RingBuffTest, ReadOfAnEmptyBufferLeavesTheOutputAlone)
{
    CRingBuff ring(4);
    BYTE out[4] = {9, 9, 9, 9};
    EXPECT_EQ(ring.Read(4, out), CRingBuff::kEmpty);
    EXPECT_EQ(out[0], 9);
}

TEST(RingBuffTest, WriteStopsAtTheFirstFailure)
{
    CRingBuff ring(3);  // room for 7
    const BYTE three[3] = {1, 2, 3};
    ASSERT_EQ(ring.Write(three, 3), 3);
    const BYTE ten[10] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    // The first four of the ten bytes fill the 7 places, and then the call returns kFull instead
    // of a count. Those four bytes stay in the ring: 10 lands at out[3] and 13 at out[6].
    EXPECT_EQ(ring.Write(ten, 10), CRingBuff::kFull);
    EXPECT_EQ(ring.GetCount(), 7);
    BYTE out[16];
    EXPECT_EQ(ring.Read(16, out), 7);
    EXPECT_EQ(out[3], 10);
    EXPECT_EQ(out[6], 13);
}

TEST(RingBuffTest, UngetPutsTheByteBackInFront)
{
    CRingBuff ring(2);  // room for 3
    ring.PutByte(1);
    ring.PutByte(2);
    EXPECT_EQ(ring.GetByte(), 1);
    EXPECT_EQ(ring.UngetByte(7), CRingBuff::kOk);
    EXPECT_EQ(ring.GetByte(), 7);
    EXPECT_EQ(ring.UngetByte(8), CRingBuff::kOk);
    // Unget refuses to step the read index onto the write index.
    EXPECT_EQ(ring.UngetByte(9), CRingBuff::kFull);
    EXPECT_EQ(ring.GetByte(), 8);
    // A byte put back is read before the byte still held, so 8 comes before 2.
    EXPECT_EQ(ring.GetByte(), 2);
    EXPECT_EQ(ring.GetByte(), CRingBuff::kEmpty);
}

TEST(RingBuffTest, SaveAndRestoreRereadTheSameBytes)
{
    CRingBuff ring(5);
    const BYTE data[5] = {1, 2, 3, 4, 5};
    ring.Write(data, 5);
    RingBuffState state{};
    // The saved state lets a read be undone: after three bytes are read and the state is restored,
    // the count is 5 again and the same three bytes come out.
    ring.SaveState(state);
    BYTE out[3];
    ASSERT_EQ(ring.Read(3, out), 3);
    ring.RestoreState(state);
    EXPECT_EQ(ring.GetCount(), 5);
    BYTE again[3];
    ASSERT_EQ(ring.Read(3, again), 3);
    EXPECT_EQ(std::vector<BYTE>(out, out + 3), std::vector<BYTE>(again, again + 3));
    ring.Clear();
    EXPECT_EQ(ring.GetByte(), CRingBuff::kEmpty);
}

TEST(RingBuffTest, WrapsAroundManyTimes)
{
    // The ring has 8 slots. A hundred rounds of two puts and two gets walk the indices around it
    // many times, and kOk is compared here as 0.
    CRingBuff ring(3);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(ring.PutByte(static_cast<BYTE>(i)), 0);
        ASSERT_EQ(ring.PutByte(static_cast<BYTE>(i + 1)), 0);
        ASSERT_EQ(ring.GetByte(), i);
        ASSERT_EQ(ring.GetByte(), i + 1);
    }
}

TEST(RingBuffTest, AOneByteRingHoldsNothing)
{
    // Exponent 0 gives one slot, and since one slot always stays empty, nothing fits.
    CRingBuff ring(0);
    EXPECT_EQ(ring.PutByte(1), CRingBuff::kFull);
    EXPECT_EQ(ring.GetByte(), CRingBuff::kEmpty);
}

// Two threads writing at once: each write lands whole, never with the other's
// bytes inside it, so two writers of whole frames never corrupt a frame.
TEST(RingBuffTest, WritesFromTwoThreadsNeverInterleave)
{
    static constexpr int kBlock = 32;
    static constexpr int kBlocks = 2000;
    // 2^18 = 262144 slots hold all 2 × 32 × 2000 = 128000 bytes, so neither writer ever meets
    // kFull.
    CRingBuff ring(18);
    auto writer = [&ring](BYTE value) {
        std::array<BYTE, kBlock> block;
        block.fill(value);
        for (int i = 0; i < kBlocks; ++i)
            ASSERT_EQ(ring.Write(block.data(), kBlock), kBlock);
    };
    std::thread a(writer, BYTE{'A'});
    std::thread b(writer, BYTE{'B'});
    a.join();
    b.join();
    std::vector<BYTE> all(2 * kBlock * kBlocks);
    ASSERT_EQ(ring.Read(static_cast<int>(all.size()), all.data()), static_cast<int>(all.size()));
    // Every write is exactly 32 bytes, so blocks start at multiples of kBlock, and each block must
    // be a single letter throughout.
    for (size_t at = 0; at < all.size(); at += kBlock)
        for (size_t i = 1; i < kBlock; ++i)
            ASSERT_EQ(all[at + i], all[at]) << "block at " << at;
}
