#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "distribution/JobTickHeap.h"

// Filing, refiling, erasing, popping and taking out retired jobs in one pass,
// in any order, keep the heap giving the earliest job (ties in submission
// order) as an ordered set of the same entries does, and a job taken out is
// never handed out again.
TEST(JobTickHeapTest, AgreesWithAnOrderedSetThroughRandomChanges)
{
    constexpr int kJobs = 64;
    std::vector<std::unique_ptr<CAmpQryCmdJobDm>> jobs;
    for (int i = 0; i < kJobs; ++i) {
        jobs.push_back(std::make_unique<CAmpQryCmdJobDm>(CCompoundAmpMsg(1, 100, 0, 0), static_cast<DWORD>(i + 1)));
        jobs.back()->m_order = static_cast<ULONGLONG>(i + 1);
        jobs.back()->m_slot = (i * 37) % kJobs;  // slots in no particular order
    }
    CJobTickHeap heap;
    std::set<std::pair<ULONGLONG, ULONGLONG>> expected;  // (tick, order)
    std::vector<ULONGLONG> filedAt(kJobs, 0);
    std::vector<bool> filed(kJobs, false);
    std::mt19937 draw(7);
    for (int step = 0; step < 20000; ++step) {
        if (step % 250 == 249) {
            // About a third of the filed jobs retire at once; afterwards they may be filed again.
            for (size_t j = 0; j < jobs.size(); ++j) {
                if (filed[j] && draw() % 3 == 0) {
                    jobs[j]->m_retired = true;
                    expected.erase({filedAt[j], jobs[j]->m_order});
                    filed[j] = false;
                }
            }
            heap.EraseRetired();
            for (auto& job : jobs)
                job->m_retired = false;
        }
        const int i = static_cast<int>(draw() % kJobs);
        CAmpQryCmdJobDm* job = jobs[static_cast<size_t>(i)].get();
        const unsigned action = draw() % 4;
        if (filed[static_cast<size_t>(i)])
            expected.erase({filedAt[static_cast<size_t>(i)], job->m_order});
        if (action <= 1) {
            const ULONGLONG tick = draw() % 16;  // few ticks: many ties
            heap.Set(job, tick);
            expected.insert({tick, job->m_order});
            filedAt[static_cast<size_t>(i)] = tick;
            filed[static_cast<size_t>(i)] = true;
        } else if (action == 2) {
            heap.Erase(job);
            filed[static_cast<size_t>(i)] = false;
        } else if (!expected.empty() || filed[static_cast<size_t>(i)]) {
            if (filed[static_cast<size_t>(i)])
                expected.insert({filedAt[static_cast<size_t>(i)], job->m_order});
            const auto first = *expected.begin();
            ASSERT_EQ(heap.TopTick(), first.first);
            CAmpQryCmdJobDm* popped = heap.Pop();
            ASSERT_EQ(popped->m_order, first.second);
            expected.erase(expected.begin());
            filed[static_cast<size_t>(popped->m_order - 1)] = false;
        }
        ASSERT_EQ(heap.GetCount(), expected.size());
        if (!expected.empty()) {
            ASSERT_EQ(heap.TopTick(), expected.begin()->first);
            ASSERT_EQ(heap.Top()->m_order, expected.begin()->second);
        }
    }
    heap.Clear();
    EXPECT_TRUE(heap.IsEmpty());
    heap.Erase(jobs[0].get());  // nothing filed: nothing happens
    heap.Set(jobs[0].get(), 5);
    EXPECT_EQ(heap.Pop(), jobs[0].get());
}
