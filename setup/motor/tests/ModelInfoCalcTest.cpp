/*
 * Tests the model information arithmetic: board codes as text, reading a model list file, current,
 * thermal and bus voltage conversions. It also drives the list window's state through status words
 * and close questions. The list test writes a file into a temporary directory and reads it back.
 * The close test answers the message boxes through scripted callbacks, so no dialog appears.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "setup/motor/ModelInfoCalc.h"
#include "setup/motor/ModelInfoListState.h"
#include "platform/core/MessageBox.h"
#include "testing/TempDir.h"

namespace {

TEST(ModelInfoCalcTest, BoardTexts)
{
    // The low 10 bits give the number, padded to three digits, and the bits above give the letter.
    // In 0x0405 the number is 5 and the letter is A. In 0x0BFF the number is 1023 and the letter
    // is B, and 0 above adds no letter.
    EXPECT_EQ(CModelInfoCalc::BoardText(0x0405), "005A");
    EXPECT_EQ(CModelInfoCalc::BoardText(0x0005), "005");
    EXPECT_EQ(CModelInfoCalc::BoardText(0x0BFF), "1023B");
}

TEST(ModelInfoCalcTest, TheModelListIsReadInPiecesAndBounded)
{
    TempDir dir;
    const std::string path = dir.File("ModelNumber.ini");
    {
        std::ofstream out(path, std::ios::binary);
        // The leading UTF-8 byte order mark and the trailing blanks are dropped. A 20-character
        // line becomes an 18-character piece and a 2-character piece. 66 lines are written in all,
        // so the 50-entry cap cuts them off.
        out << "\xEF\xBB\xBF" "101  \r\n" << "ABCDEFGHIJKLMNOPQRST\r\n" << "123456789012345678\r\n" << "undefined\r\n"
            << "Custom (9999)\r\n";
        for (int i = 0; i < 60; ++i)
            out << 200 + i << "\r\n";
    }
    const std::vector<CString> list = CModelInfoCalc::ReadModelList(path.c_str());
    ASSERT_EQ(list.size(), 50u) << "further lines are ignored";
    EXPECT_EQ(list[0], "101");
    EXPECT_EQ(list[1], "ABCDEFGHIJKLMNOPQR");
    EXPECT_EQ(list[2], "ST");
    EXPECT_EQ(list[3], "123456789012345678") << "a full piece leaves no empty entry";
    EXPECT_EQ(list[4], "undefined");
    EXPECT_EQ(list[6], "200");
    EXPECT_TRUE(CModelInfoCalc::ReadModelList(dir.File("missing.ini").c_str()).empty());

    // Numeric text gives its number, "undefined" gives nothing, the Custom entry gives the
    // reserved model, and an index outside the list gives 0.
    EXPECT_EQ(CModelInfoCalc::ModelFromList(list, 0), 101);
    EXPECT_EQ(CModelInfoCalc::ModelFromList(list, 4), std::nullopt);
    EXPECT_TRUE(CModelInfoCalc::IsUndefined(list, 4));
    EXPECT_EQ(CModelInfoCalc::ModelFromList(list, 5), ModelInfoProducts::kReservedModel);
    EXPECT_EQ(CModelInfoCalc::ModelFromList(list, -1), 0);
    EXPECT_EQ(CModelInfoCalc::ModelFromList(list, 50), 0);

    // Whether the reserved model is found depends on the third argument: 15 finds it at index 5,
    // 16 does not.
    EXPECT_EQ(CModelInfoCalc::ListIndexForModel(list, 101, 21), 0);
    EXPECT_EQ(CModelInfoCalc::ListIndexForModel(list, ModelInfoProducts::kReservedModel, 15), 5);
    EXPECT_EQ(CModelInfoCalc::ListIndexForModel(list, ModelInfoProducts::kReservedModel, 16), -1);
    EXPECT_EQ(CModelInfoCalc::ListIndexForModel(list, 777, 15), -1);
}

TEST(ModelInfoCalcTest, SendsNeverDivideByZero)
{
    // 10 A with I feedback 20.00: 10 x 3276700 / 2000, and back.
    double current = 10;
    // FeedbackWord(20.00) is 2000, so 10 A becomes 10 × 3276700 / 2000 = 16383.5.
    EXPECT_TRUE(CModelInfoCalc::ScaleCurrent(current, true, CModelInfoCalc::FeedbackWord(20.00)));
    EXPECT_DOUBLE_EQ(current, 16383.5);
    EXPECT_TRUE(CModelInfoCalc::ScaleCurrent(current, false, CModelInfoCalc::FeedbackWord(20.00)));
    EXPECT_DOUBLE_EQ(current, 10);
    // A zero feedback word fails rather than dividing.
    EXPECT_FALSE(CModelInfoCalc::ScaleCurrent(current, true, 0));
    for (const bool toDrive : {true, false}) {
        double value = 2.5;
        EXPECT_TRUE(CModelInfoCalc::ScaleThermal(value, toDrive));
        // Both directions turn 2.5 into 1310.72.
        EXPECT_DOUBLE_EQ(value, 1310.72);
        // Nothing or less lies past every value toward the drive, and shows nothing from it.
        for (double none : {0.0, -1.0}) {
            // Zero or less succeeds toward the drive and leaves a value above 1e300. It fails from
            // the drive.
            EXPECT_EQ(CModelInfoCalc::ScaleThermal(none, toDrive), toDrive);
            if (toDrive) {
                EXPECT_GT(none, 1e300) << "never a value a register holds";
            }
        }
    }
    // A raw 0 has no time constant. Sub-indices 16 and 15 map to 22 and 11.
    EXPECT_EQ(CModelInfoCalc::ThermalTimeConstant(1638), 2);
    EXPECT_EQ(CModelInfoCalc::ThermalTimeConstant(0), std::nullopt);
    EXPECT_EQ(CModelInfoCalc::ThermalSubIndex(16), 22);
    EXPECT_EQ(CModelInfoCalc::ThermalSubIndex(15), 11);
    EXPECT_STREQ(CModelInfoCalc::FeedbackLabel(16), "I full scale A:");
    // Raw 32767 is full scale, so 400 V full scale reads as 400 V, and half of it as 16383.5. A
    // full scale of 0 gives nothing.
    EXPECT_DOUBLE_EQ(*CModelInfoCalc::BusVolts(32767, 400), 400.0);
    EXPECT_DOUBLE_EQ(*CModelInfoCalc::BusVoltsToRaw(200, 400), 16383.5);
    EXPECT_EQ(CModelInfoCalc::BusVolts(100, 0), std::nullopt);
}

TEST(ModelInfoListStateTest, BalancingFollowsBitElevenOnly)
{
    CModelInfoListState state;
    // Only a change of bit 11 (0x800) yields an update. 0x100 lacks it, 0x900 sets it, and 0x901
    // keeps it set.
    EXPECT_FALSE(state.OnStatusWord(0x100)) << "an idle drive changes nothing";
    const auto running = state.OnStatusWord(0x900);
    ASSERT_TRUE(running);
    EXPECT_STREQ(running->buttonText, "Balancing...");
    EXPECT_EQ(running->buttonFace, 0x0000FFu);
    EXPECT_TRUE(running->buttonBlinks);
    EXPECT_EQ(running->statusColour, 0x00C400u);
    EXPECT_FALSE(state.OnStatusWord(0x901)) << "other bits do not repeat it";
    const auto done = state.OnStatusWord(0x100);
    ASSERT_TRUE(done);
    EXPECT_STREQ(done->statusText, "Completed");
    EXPECT_STREQ(done->buttonText, "Balance");
    EXPECT_EQ(done->buttonFace, 0xBEBEBEu);
    EXPECT_FALSE(done->statusBlinks);
}

TEST(ModelInfoListStateTest, CloseQuestionsFollowTheUnsavedFlags)
{
    struct Script {
        std::vector<std::string> asked;
        std::vector<int> answers;
        int modelSaves = 0, offsetSaves = 0;
    };
    const auto close = [](CModelInfoListState& state, bool unsent, Script& script) {
        size_t next = 0;
        CModelInfoListState::CloseActions actions;
        actions.ask = [&](const char* text, UINT) {
            script.asked.push_back(text);
            // Once the scripted answers run out, every further question is answered Yes.
            return next < script.answers.size() ? script.answers[next++] : IDYES;
        };
        actions.saveModel = [&] { ++script.modelSaves; };
        actions.saveOffsets = [&] { ++script.offsetSaves; };
        return state.AskBeforeClose(unsent, actions);
    };
    CModelInfoListState offsets;
    offsets.OnRowChanged("OFFSET", true);
    offsets.OnRowChanged("MODEL", false);
    // A changed OFFSET row that is then sent leaves only the offsets to save. The MODEL row
    // reported unchanged adds no question.
    offsets.OnSent();
    Script script{{}, {IDYES}};
    EXPECT_TRUE(close(offsets, false, script));
    ASSERT_EQ(script.asked.size(), 1u);
    EXPECT_EQ(script.asked[0], "Offsets have not been saved to NVM.  Save now?");
    EXPECT_EQ(script.offsetSaves, 1);

    CModelInfoListState model;
    model.OnRowChanged("IC", true);
    model.OnSent();
    EXPECT_TRUE(model.IsModelUnsaved());
    Script cancel{{}, {IDYES, IDCANCEL}};
    // Unsent changes bring a second question. Cancel keeps the window and saves nothing.
    EXPECT_FALSE(close(model, true, cancel));
    EXPECT_EQ(cancel.asked.size(), 2u);
    EXPECT_EQ(cancel.modelSaves, 0);
    Script keep{{}, {IDNO}};
    EXPECT_FALSE(close(model, true, keep)) << "No to abandoning keeps the window";
    EXPECT_EQ(keep.asked.size(), 1u);
}

}  // namespace
