/*
 * Exercises the comm manager's framing. WriteFrame and WriteJob fill the transmit ring, while
 * bytes placed in the receive ring become responses through ParseFrame, or single frames through
 * ReadFrame on a ring passed to it. Feed appends to the receive ring and ParseAll calls ParseFrame
 * until it yields nothing, so each test decides exactly which bytes have arrived. Alerts are
 * collected by the fixture's TestAppServices and read with TakeAlerts, and error counts come from
 * the manager's statistics. Once time stamps are on, a reply waits in the ring until a stamp
 * frame, another frame or corrupt bytes follow it.
 */
#include <gtest/gtest.h>

#include "CommTestSupport.h"
#include "comm/protocol/AmpErrors.h"
#include "comm/trace/CommManagerTraceClient.h"
#include "comm/protocol/LinkFrame.h"

namespace {

using Bytes = std::vector<BYTE>;

// Drains everything the write put into the transmit ring, so consecutive calls each return only
// their own frame plus any read-back frame the manager adds.
Bytes WriteAndTake(CCommManager& manager, const CAmpMsg& message)
{
    CRingBuff& ring = manager.GetTransmitRing();
    EXPECT_EQ(manager.WriteFrame(message), 1);
    Bytes bytes(static_cast<size_t>(ring.GetCount()));
    ring.Read(static_cast<int>(bytes.size()), bytes.data());
    return bytes;
}

void Feed(CCommManager& manager, const Bytes& bytes)
{
    manager.GetReceiveRing().Write(bytes.data(), static_cast<int>(bytes.size()));
}

// ParseFrame returns zero once no whole frame can be taken, and any partial or waiting bytes stay
// in the ring for the next Feed.
std::vector<CAmpResponseMsg> ParseAll(CCommManager& manager)
{
    std::vector<CAmpResponseMsg> replies;
    CAmpResponseMsg reply;
    while (manager.ParseFrame(reply))
        replies.push_back(reply);
    return replies;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Members are built in declaration order, so the frozen clock and the app services exist before
// the manager and are destroyed after it.
struct FrameTest : ::testing::Test {
    FrozenClock clock;
    TestAppServices app;
    TestableCommManager manager;
};

}  // namespace

TEST_F(FrameTest, WrittenFramesAreByteExactForEveryWidth)
{
    struct Case { CAmpMsg message; Bytes bytes; };
    // The array lengths show a frame growing with its width, from four bytes at width 0 to eight
    // at width 4.
    const Case cases[] = {
        {CAmpMsg(5, 21106, 300, 2), {0x45, 0x52, 0x72, 0x2C, 0x01, 0xBA}},
        {CAmpMsg(1, 98, 0, 0), {0x01, 0x00, 0x62, 0xFE}},
        {CAmpMsg(31, 0x1234, -2, 1), {0x3F, 0x12, 0x34, 0xFE, 0xC0}},
        {CAmpMsg(0, 0xFFFF, 0x00ABCDEF, 3), {0x60, 0xFF, 0xFF, 0xEF, 0xCD, 0xAB, 0x9F}},
        {CAmpMsg(2, 1541, -70000, 4), {0x82, 0x06, 0x05, 0x90, 0xEE, 0xFE, 0xFF, 0x7D}},
        {CAmpMsg(33, 1, 0, 0), {0x01, 0x00, 0x01, 0xFE}},  // the address keeps its low five bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(WriteAndTake(manager, c.message), c.bytes) << c.message.ToString().GetString();
}

TEST_F(FrameTest, EveryWidthReadsBackAsWritten)
{
    for (BYTE width : {0, 1, 2, 3, 4}) {
        // Keeps the low 8 × width bits of 0x89ABCDEF, e.g. 0xCDEF for width 2; width 0 gets 0
        // directly, which also avoids a shift by 32, undefined for a 32-bit value.
        const LONG value = width == 0 ? 0 : static_cast<LONG>(0x89ABCDEFu & (0xFFFFFFFFu >> (32 - 8 * width)));
        const CAmpMsg sent(17, 0xBEEF, value, width);
        CRingBuff ring(6);
        const Bytes bytes = EncodeFrame(sent);
        ring.Write(bytes.data(), static_cast<int>(bytes.size()));
        CAmpMsg read;
        // ReadFrame returns 0 when it takes a whole frame, and the zero count checked below shows
        // it consumed exactly that frame's bytes.
        ASSERT_EQ(manager.ReadFrame(&ring, read), 0);
        EXPECT_EQ(read.m_address, 17);
        EXPECT_EQ(read.m_code, 0xBEEF);
        EXPECT_EQ(read.m_width, width);
        EXPECT_EQ(read.m_value, value) << "values are zero-extended";
        EXPECT_EQ(ring.GetCount(), 0);
    }
}

TEST_F(FrameTest, ReaderResults)
{
    struct Case { Bytes bytes; int result; };
    // -1 covers an empty ring and too few bytes, -2 and -3 are two separate rejections, and only
    // the last frame reads back with 0.
    const Case cases[] = {
        {{}, -1},
        {{0x41, 0x52}, -1},
        {{0x41, 0x52, 0x72, 0x05}, -1},
        {{0xA1, 0x00, 0x01, 0x5E}, -2},
        {{0x21, 0x00, 0x01, 0x05, 0xDF}, -3},
        {{0x21, 0x00, 0x01, 0x05, 0xDE}, 0},
    };
    for (const Case& c : cases) {
        CRingBuff ring(6);
        ring.Write(c.bytes.data(), static_cast<int>(c.bytes.size()));
        CAmpMsg read;
        EXPECT_EQ(manager.ReadFrame(&ring, read), c.result);
    }
}

TEST_F(FrameTest, StreamCutAtEveryByteParsesToTheSameReplies)
{
    // The stray zero bytes between frames are skipped without a reply, so the five frames give
    // exactly five replies.
    const Bytes stream = Concat({EncodeFrame(CAmpMsg(1, 21107, 300, 2)), {0, 0},
                                 EncodeFrame(CAmpMsg(2, 98, 0x02013E, 3)),  // error report: code 0x3E01, error 2
                                 EncodeFrame(CAmpMsg(3, 555, 0, 0)), EncodeFrame(CAmpMsg(4, 7, -5, 4)), {0},
                                 EncodeFrame(CAmpMsg(31, 9, 200, 1))});
    Feed(manager, stream);
    const std::vector<CAmpResponseMsg> whole = ParseAll(manager);
    ASSERT_EQ(whole.size(), 5u);
    // The error report comes back with the low 16 bits of its value byte-swapped as the code
    // (0x013E becomes 0x3E01) and bits 16 to 23 as the error.
    EXPECT_EQ(whole[1].m_code, 0x3E01);
    EXPECT_EQ(whole[1].m_error, AMP_ERR_CRC);
    EXPECT_EQ(whole[1].m_address, 2);

    // Every split point from 0 to the full length is tried, and the prefix is parsed before the
    // rest arrives, so a frame cut in two must survive in the ring between the calls; the full
    // stream leaves nothing behind for the next cut.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        Feed(manager, Bytes(stream.begin(), stream.begin() + static_cast<long>(cut)));
        std::vector<CAmpResponseMsg> parts = ParseAll(manager);
        Feed(manager, Bytes(stream.begin() + static_cast<long>(cut), stream.end()));
        for (const CAmpResponseMsg& reply : ParseAll(manager))
            parts.push_back(reply);
        ASSERT_EQ(parts.size(), whole.size()) << "cut at " << cut;
        for (size_t i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(parts[i].m_address, whole[i].m_address);
            EXPECT_EQ(parts[i].m_code, whole[i].m_code);
            EXPECT_EQ(parts[i].m_value, whole[i].m_value);
            EXPECT_EQ(parts[i].m_width, whole[i].m_width);
            EXPECT_EQ(parts[i].m_error, whole[i].m_error);
        }
    }
}

TEST_F(FrameTest, PartialFrameIsKeptUntilTheRestArrives)
{
    const Bytes frame = EncodeFrame(CAmpMsg(3, 4000, 1000, 2));
    // Three bytes of a six-byte frame are too few to parse, and all three must stay in the ring.
    Feed(manager, Bytes(frame.begin(), frame.begin() + 3));
    EXPECT_TRUE(ParseAll(manager).empty());
    EXPECT_EQ(manager.GetReceiveRing().GetCount(), 3);
    Feed(manager, Bytes(frame.begin() + 3, frame.end()));
    const auto replies = ParseAll(manager);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].m_value, 1000);
    EXPECT_EQ(manager.GetReceiveRing().GetCount(), 0);
}

TEST_F(FrameTest, CorruptFrameCostsOneByteAndResynchronises)
{
    struct Case { Bytes junk; const char* text; };
    const Case cases[] = {
        {{0xA3}, "Communications data receive error. Communications will be recovered, though data may have been lost."},
        {{0x23, 0x00, 0x01, 0x05, 0x00},
         "Communications data receive CRC error. Communications will be recovered, though data may have been lost."},
    };
    for (const Case& c : cases) {
        TestableCommManager fresh;
        app.TakeAlerts();
        // Junk comes before a good frame, so the parser must drop bytes one at a time until the
        // good frame lines up.
        Feed(fresh, Concat({c.junk, EncodeFrame(CAmpMsg(3, 77, 5, 1))}));
        const auto replies = ParseAll(fresh);
        ASSERT_EQ(replies.size(), 1u) << c.text;
        EXPECT_EQ(replies[0].m_code, 77);
        // Each dropped byte that started a bad frame counts once link-wide, and for the drive its header
        // names; the alert, one for the run of them, says how many there were.
        const int errors = fresh.GetStatistics().GetStatistics(kStatRxFrameError)->GetCount();
        const auto alerts = app.TakeAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].key, "RX_DATA_ERROR");
        CString text(c.text);
        text.AppendFormat(errors == 1 ? " (%d bad byte)" : " (%d bad bytes)", errors);
        EXPECT_EQ(alerts[0].text, text.GetString());
        EXPECT_EQ(alerts[0].level, 3);
        // The alert is link-wide (drive -1, level 3), while the per-drive statistic below is
        // charged to drive 3.
        EXPECT_EQ(alerts[0].drive, -1);
        EXPECT_GE(fresh.GetStatistics().GetStatistics(CCommStatistics::DriveKey(3, kStatRxFrameError))->GetCount(), 1);
    }
}

TEST_F(FrameTest, DriveReportedCheckErrorRaisesAlertForTheDrive)
{
    // Code 98 frames are error reports, as in the stream test: the value's low 16 bits 0x0562 come
    // back swapped as code 0x6205, and the report raises REPORT_DATA_ERROR for drive 6 and counts
    // both link-wide and for that drive.
    Feed(manager, EncodeFrame(CAmpMsg(6, 98, 0x020000 | 0x0562, 3)));
    const auto replies = ParseAll(manager);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].m_code, 0x6205);
    const auto alerts = app.TakeAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].key, "REPORT_DATA_ERROR");
    EXPECT_EQ(alerts[0].drive, 6);
    EXPECT_EQ(manager.GetStatistics().GetStatistics(kStatDriveCrcError)->GetCount(), 1);
    EXPECT_EQ(manager.GetStatistics().GetStatistics(CCommStatistics::DriveKey(6, kStatDriveCrcError))->GetCount(), 1);
}

namespace {
// Turns time stamps on the way a queued job does: a job with flag 2 and one cycle.
void SwitchTimeStampsOn(TestableCommManager& manager)
{
    manager.GetDriveNames().SetName(1, "A");
    CAmpQryCmdFromDistMngr job;
    job.m_address = 1;
    job.m_code = 500;
    job.m_jobId = 99;
    job.m_jobFlags = kJobPollSlotData;
    manager.SubmitJob(job);
    manager.Cycle();
    // A fatal assertion in this void helper returns only from the helper, so a caller carries on
    // even if time stamps stayed off.
    ASSERT_EQ(manager.GetMode() & kModeTimeStamps, kModeTimeStamps);
}
}  // namespace

TEST_F(FrameTest, TimeStampFramesAttachOrStay)
{
    TestCommPort* port = manager.AttachTestPort();
    SwitchTimeStampsOn(manager);
    // Discards what the switching job sent, so no bytes from it are left on the test port.
    port->TakeWritten();

    // A reply and its stamp: one response with the stamp.
    Feed(manager, Concat({EncodeFrame(CAmpMsg(1, 600, 9, 1)), {0}, EncodeFrame(CAmpMsg(1, 21106, 123456, 4))}));
    // The filler zero between the reply and its stamp frame does not break the pairing; the two
    // parse into one response carrying 123456.
    auto replies = ParseAll(manager);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].m_timeStampValid, 1);
    EXPECT_EQ(replies[0].m_timeStamp, 123456u);

    // A reply without its stamp yet is not taken.
    const Bytes reply = EncodeFrame(CAmpMsg(1, 600, 9, 1));
    Feed(manager, reply);
    EXPECT_TRUE(ParseAll(manager).empty());
    // The whole reply stays in the ring, since only the next frame decides whether a stamp belongs
    // to it.
    EXPECT_EQ(manager.GetReceiveRing().GetCount(), static_cast<int>(reply.size()));

    // A reply followed by another reply: no stamp, and the second stays in the ring.
    const Bytes second = EncodeFrame(CAmpMsg(1, 601, 1, 1));
    Feed(manager, second);
    CAmpResponseMsg first;
    // The second reply's arrival releases the first one without a stamp, and the second now waits
    // in its place.
    ASSERT_EQ(manager.ParseFrame(first), 1);
    EXPECT_EQ(first.m_code, 600);
    EXPECT_EQ(first.m_timeStampValid, 0);
    EXPECT_EQ(manager.GetReceiveRing().GetCount(), static_cast<int>(second.size()));

    // A reply followed by a corrupt frame: the reply, one byte dropped, an alert naming the drive.
    manager.GetReceiveRing().Clear();
    app.TakeAlerts();
    Feed(manager, Concat({second, {0xE1, 0x05}}));
    // The corrupt bytes release the waiting reply, and only the first of them is dropped on this
    // pass, which leaves one byte in the ring.
    replies = ParseAll(manager);
    ASSERT_EQ(replies.size(), 1u);
    const auto alerts = app.TakeAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].drive, 1);
    EXPECT_EQ(manager.GetReceiveRing().GetCount(), 1);

    // A stamp with no reply before it is dropped.
    manager.GetReceiveRing().Clear();
    // A stamp frame with no reply waiting is consumed without producing a response, so the ring
    // ends up empty.
    Feed(manager, EncodeFrame(CAmpMsg(1, 21106, 5, 4)));
    EXPECT_TRUE(ParseAll(manager).empty());
    EXPECT_EQ(manager.GetReceiveRing().GetCount(), 0);
}

TEST_F(FrameTest, FillerBehindAWaitingReplyDoesNotPileUp)
{
    manager.AttachTestPort();
    SwitchTimeStampsOn(manager);
    const Bytes reply = EncodeFrame(CAmpMsg(1, 600, 9, 1));
    Feed(manager, reply);
    // Each filler byte arrives while the reply waits for its stamp; the count afterwards shows all
    // 4000 were consumed rather than piled up behind the reply.
    for (int i = 0; i < 4000; ++i) {
        Feed(manager, {0});
        ASSERT_TRUE(ParseAll(manager).empty());
    }
    EXPECT_EQ(manager.GetReceiveRing().GetCount(), static_cast<int>(reply.size()));
    // Two more fillers and then the stamp, which still attaches to the reply fed before all the
    // filler.
    Feed(manager, Concat({{0, 0}, EncodeFrame(CAmpMsg(1, 21106, 77, 4))}));
    const auto replies = ParseAll(manager);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].m_code, 600);
    EXPECT_EQ(replies[0].m_timeStamp, 77u);
}

TEST_F(FrameTest, FullTransmitRingRefusesTheWholeFrame)
{
    CRingBuff& ring = manager.GetTransmitRing();
    // With the -1, five bytes stay free, one short of the six-byte width-2 frame, which must be
    // refused whole and leave the count unchanged.
    const Bytes filler(static_cast<size_t>(ring.GetSize() - 1 - 5), 0x55);
    ring.Write(filler.data(), static_cast<int>(filler.size()));
    EXPECT_EQ(manager.WriteFrame(CAmpMsg(1, 2, 300, 2)), 0);
    EXPECT_EQ(ring.GetCount(), static_cast<int>(filler.size()));
    EXPECT_EQ(app.CountAlerts("TX_BUFF_OVRFLW"), 1);
    EXPECT_EQ(manager.GetStatistics().GetStatistics(kStatTxOverflow)->GetCount(), 1);
    EXPECT_EQ(manager.WriteFrame(CAmpMsg(1, 2, 3, 1)), 1);  // five bytes fit exactly
}

TEST_F(FrameTest, JobIsWrittenWholeOrNotAtAll)
{
    CAmpQryCmdJobCm job;
    job.m_address = 2;
    job.m_code = 100;
    job.AddCommand(200, 1000);   // 6 bytes
    job.AddCommand(201, 70000);  // 8 bytes
    job.SetValueAuto(5);         // 5 bytes
    CRingBuff& ring = manager.GetTransmitRing();
    // The three frames need 6 + 8 + 5 = 19 bytes and only 18 are free, so WriteJob must refuse and
    // put nothing in the ring.
    const Bytes filler(static_cast<size_t>(ring.GetSize() - 1 - 18), 0x55);
    ring.Write(filler.data(), static_cast<int>(filler.size()));
    EXPECT_EQ(manager.WriteJob(job), 0);
    EXPECT_EQ(ring.GetCount(), static_cast<int>(filler.size())) << "no part of the job went into the ring";

    ring.Clear();
    ASSERT_EQ(manager.WriteJob(job), 1);
    Bytes bytes(static_cast<size_t>(ring.GetCount()));
    ring.Read(static_cast<int>(bytes.size()), bytes.data());
    // The job goes out as its added commands in the order they were added, then the job's own code
    // and value last.
    EXPECT_EQ(bytes, Concat({EncodeFrame(CAmpMsg(2, 200, 1000, 2)), EncodeFrame(CAmpMsg(2, 201, 70000, 4)),
                             EncodeFrame(CAmpMsg(2, 100, 5, 1))}));
    EXPECT_EQ(job.m_flag, 0);
}

TEST_F(FrameTest, ReadBackFollowsWritesUnlessTheJobSuppressesIt)
{
    manager.SetReadBackOption(TRUE);
    // With read-back on, a write that carries a value is followed by a width-0 frame for the same
    // address and code, while a width-0 frame gets no read-back.
    EXPECT_EQ(WriteAndTake(manager, CAmpMsg(4, 300, 7, 1)),
              Concat({EncodeFrame(CAmpMsg(4, 300, 7, 1)), EncodeFrame(CAmpMsg(4, 300, 0, 0))}));
    EXPECT_EQ(WriteAndTake(manager, CAmpMsg(4, 300, 0, 0)), EncodeFrame(CAmpMsg(4, 300, 0, 0)));

    CAmpQryCmdJobCm job;
    job.m_address = 4;
    job.m_code = 300;
    job.SetValueAuto(7);
    job.m_jobFlags = kJobNoReadBack;
    ASSERT_EQ(manager.WriteJob(job), 1);
    // Five bytes are a single width-1 frame, so kJobNoReadBack kept the read-back frame out.
    EXPECT_EQ(manager.GetTransmitRing().GetCount(), 5);
}

namespace {
struct RecordingClient : CCommManagerTraceClient {
    std::vector<std::pair<CAmpMsg, DWORD>> Take()
    {
        std::vector<std::pair<CAmpMsg, DWORD>> items;
        CAmpMsg message;
        DWORD tag;
        // GetNextItem hands over queued items until the client has none left, so Take returns each
        // frame traced since the previous call.
        while (GetNextItem(message, tag))
            items.emplace_back(message, tag);
        return items;
    }
};
}  // namespace

TEST_F(FrameTest, TraceClientsSeeEachFrameOnceWithItsTag)
{
    RecordingClient client;
    ASSERT_TRUE(manager.AddClient(&client));
    // A second add of the same client is refused, so each frame reaches a client only once.
    EXPECT_FALSE(manager.AddClient(&client));
    manager.WriteFrame(CAmpMsg(1, 10, 0, 0));
    const Bytes reply = EncodeFrame(CAmpMsg(1, 10, 3, 1));
    Feed(manager, Bytes(reply.begin(), reply.begin() + 4));
    ParseAll(manager);  // incomplete: not traced
    Feed(manager, Bytes(reply.begin() + 4, reply.end()));
    ParseAll(manager);
    const auto items = client.Take();
    ASSERT_EQ(items.size(), 2u);
    // Tag 1 marks the frame that was written and tag 0 the reply that was parsed.
    EXPECT_EQ(items[0].second, 1u);
    EXPECT_EQ(items[1].second, 0u);
    EXPECT_EQ(items[1].first.m_value, 3);
    {
        RecordingClient shortLived;
        manager.AddClient(&shortLived);
    }  // leaves the list on destruction; tracing goes on safely
    manager.WriteFrame(CAmpMsg(1, 10, 0, 0));
    // Only the remaining client records this write.
    EXPECT_EQ(client.Take().size(), 1u);
}

TEST_F(FrameTest, TraceShowsAReplyBeforeItsTimeStamp)
{
    manager.AttachTestPort();
    SwitchTimeStampsOn(manager);
    RecordingClient client;
    ASSERT_TRUE(manager.AddClient(&client));
    const Bytes reply = EncodeFrame(CAmpMsg(1, 600, 9, 1));
    Feed(manager, reply);
    ParseAll(manager);  // waits for its stamp: nothing traced yet
    EXPECT_TRUE(client.Take().empty());
    Feed(manager, Concat({{0}, EncodeFrame(CAmpMsg(1, 21106, 77, 4))}));
    // ParseAll gives one response, yet the trace gets both frames, the reply first and then its
    // stamp.
    ASSERT_EQ(ParseAll(manager).size(), 1u);
    const auto items = client.Take();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].first.m_code, 600);
    EXPECT_EQ(items[1].first.m_code, 21106);
    EXPECT_EQ(items[1].first.m_value, 77);
}

TEST(TraceClientTest, ClientMayOutliveTheManager)
{
    RecordingClient client;
    {
        CCommManager manager;
        manager.AddClient(&client);
        manager.WriteFrame(CAmpMsg(1, 10, 0, 0));
    }
    // The item was queued in the client while the manager existed, and it can still be read after
    // the manager is destroyed.
    EXPECT_EQ(client.Take().size(), 1u);
}
