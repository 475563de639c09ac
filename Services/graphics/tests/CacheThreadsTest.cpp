// Several threads draw bitmaps they take from the "BitmapCache" service
// while another adds and removes bitmaps: every drawing shows the bitmap of
// the id it got, and an id removed meanwhile fails with a status.
#include <graphics/GraphicsTypes.h>

#include <service-common/ServiceObject.h>

#include "EntryCalls.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace graphics;
using Ptr = SODetails::BasicServiceObjectPtr;

// A 4x4 bitmap of one opaque colour.
Ptr MakeBitmap(ServiceObject* service, uint32_t color)
{
    const BitmapProps props{4, 4, kFormatPargb32, 96, 96};
    Ptr bitmap;
    EXPECT_EQ(service::CreateBitmap(service, &props, bitmap.Receive()), 0);
    BitmapLock lock{};
    EXPECT_EQ(bitmap::Lock(bitmap.get(), static_cast<const GRectI*>(nullptr), 2, &lock), 0);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            std::memcpy(lock.data + y * lock.stride + 4 * x, &color, 4);
        }
    }
    EXPECT_EQ(bitmap::Unlock(bitmap.get()), 0);
    return bitmap;
}

TEST(CacheThreads, DrawingsSeeTheirOwnBitmapWhileOthersComeAndGo)
{
    Ptr service = sotest::Service("GraphicsService");
    Ptr cache = sotest::Service("BitmapCache");
    ASSERT_TRUE(service);
    ASSERT_TRUE(cache);
    std::atomic<int32_t> newest{0};
    std::atomic<bool> done{false};
    std::atomic<int> drawn{0};
    std::atomic<int> missed{0};

    // The colour each id was added with.
    std::mutex colorsMutex;
    std::map<int32_t, uint32_t> colors;
    const auto colorOf = [&](int32_t id) {
        std::lock_guard lock(colorsMutex);
        return colors.at(id);
    };

    // The writer keeps a window of the last few ids and removes older ones.
    std::thread writer([&] {
        std::vector<int32_t> held;
        for (uint32_t i = 0; i < 300; ++i) {
            const uint32_t color = 0xFF000000u | ((i * 2654435761u) & 0xFFFFFFu);
            Ptr bitmap = MakeBitmap(service.get(), color);
            int32_t id = 0;
            ASSERT_EQ(bitmap_cache::Add(cache.get(), bitmap.get(), &id), 0);
            ASSERT_EQ(bitmap_cache::Release(cache.get(), id), 0);
            {
                std::lock_guard lock(colorsMutex);
                colors[id] = color;
            }
            held.push_back(id);
            newest.store(id);
            if (held.size() > 3) {
                ASSERT_EQ(bitmap_cache::Remove(cache.get(), held.front()), 0);
                held.erase(held.begin());
            }
            if (i == 150) {
                // On a machine with few processors the writer could finish
                // before any reader ran: halfway it holds still until one
                // drawing is done (for a bounded time), then goes on.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (drawn.load() == 0 && std::chrono::steady_clock::now() < until) {
                    std::this_thread::yield();
                }
            }
        }
        for (int32_t id : held) {
            bitmap_cache::Remove(cache.get(), id);
        }
        done.store(true);
    });

    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            const BitmapProps props{4, 4, kFormatPargb32, 96, 96};
            Ptr canvas;
            ASSERT_EQ(service::CreateBitmap(service.get(), &props, canvas.Receive()), 0);
            Ptr target;
            ASSERT_EQ(service::CreateBitmapRenderTarget(service.get(), canvas.get(), 1, target.Receive()), 0);
            while (!done.load()) {
                const int32_t id = newest.load();
                if (id == 0) {
                    continue;
                }
                Ptr bitmap;
                const int32_t status = bitmap_cache::Get(cache.get(), id, bitmap.Receive());
                if (status != 0) {
                    ASSERT_EQ(status, SO_NOT_FOUND);
                    missed.fetch_add(1);
                    continue;
                }
                ASSERT_EQ(target::DrawBitmap(target.get(), bitmap.get(), 1.0f), 0);
                ASSERT_EQ(target::EndPaint(target.get()), 0);
                // The writer may have removed the id since: its use is gone with it.
                const int32_t released = bitmap_cache::Release(cache.get(), id);
                ASSERT_TRUE(released == 0 || released == SO_NOT_FOUND) << released;
                BitmapLock lock{};
                ASSERT_EQ(bitmap::Lock(canvas.get(), static_cast<const GRectI*>(nullptr), 1, &lock), 0);
                uint32_t pixel = 0;
                std::memcpy(&pixel, lock.data + lock.stride + 4, 4);
                ASSERT_EQ(bitmap::Unlock(canvas.get()), 0);
                ASSERT_EQ(pixel, colorOf(id));
                drawn.fetch_add(1);
            }
        });
    }
    writer.join();
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_GT(drawn.load(), 0);
}

} // namespace
