// Frames lent by a pool and given back, on any thread, even after the pool is gone.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "LxFramePool.h"
#include "LxPixelFormat.h"

namespace {

TEST(FramePool, LendsEachFrameOnceUntilItComesBack) {
    LxFramePool pool(3, 4096);
    EXPECT_EQ(pool.GetCount(), 3u);
    EXPECT_EQ(pool.GetCapacity(), 4096u);
    std::vector<std::shared_ptr<LxFrame>> lent;
    for (int i = 0; i < 3; ++i) {
        lent.push_back(pool.Acquire());
        ASSERT_NE(lent.back(), nullptr);
        EXPECT_EQ(lent.back()->Capacity(), 4096u);
    }
    EXPECT_NE(lent[0]->Data(), lent[1]->Data());
    EXPECT_EQ(pool.Acquire(), nullptr);
    EXPECT_EQ(pool.GetAvailable(), 0u);

    // Given back on another thread, and lent again without what it described before.
    const uint8_t* buffer = lent[1]->Data();
    lent[1]->width = 640;
    lent[1]->missing.push_back(LxMissingRange{});
    lent[1]->SetSize(100);
    std::thread([frame = std::move(lent[1])]() mutable { frame.reset(); }).join();
    EXPECT_EQ(pool.GetAvailable(), 1u);
    std::shared_ptr<LxFrame> again = pool.Acquire();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Data(), buffer);
    EXPECT_EQ(again->width, 0u);
    EXPECT_TRUE(again->missing.empty());
    EXPECT_EQ(again->Size(), 0u);
}

TEST(FramePool, FramesOutliveTheirPool) {
    std::shared_ptr<LxFrame> frame;
    {
        LxFramePool pool(2, 64);
        frame = pool.Acquire();
    }
    ASSERT_NE(frame, nullptr);
    frame->Data()[63] = 7;  // the buffer is still the frame's (the sanitizers tell otherwise)
    EXPECT_EQ(frame->Data()[63], 7);
    frame.reset();
}

TEST(FramePool, ManyThreadsBorrowingAtOnce) {
    LxFramePool pool(4, 16);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&pool] {
            for (int i = 0; i < 2000; ++i)
                if (std::shared_ptr<LxFrame> frame = pool.Acquire())
                    frame->Data()[0] = static_cast<uint8_t>(i);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(pool.GetAvailable(), 4u);
}

}  // namespace
