#include "base/scoped_generic.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "base/scoped_handle.h"

namespace prt {

namespace {

std::vector<int> g_released;

struct CountedTraits {
    using Type = int;
    static int invalid() { return -1; }
    static void release(int value) { g_released.push_back(value); }
};
using ScopedCounted = ScopedGeneric<CountedTraits>;

TEST(ScopedGeneric, EveryValueIsReleasedOnceWhateverTheOwnerIsGiven)
{
    g_released.clear();
    {
        ScopedCounted owner(7);
        owner.reset(7); // what it holds already: kept, not released
        EXPECT_EQ(owner.get(), 7);
        EXPECT_TRUE(g_released.empty());
        owner.reset(8);
        EXPECT_EQ(g_released, std::vector<int>{7});
        ScopedCounted other(std::move(owner));
        EXPECT_FALSE(owner.isValid());
        owner.reset(); // empty already: nothing to release
        ScopedCounted third(9);
        third = std::move(other);
        EXPECT_EQ(g_released, (std::vector<int>{7, 9}));
    }
    EXPECT_EQ(g_released, (std::vector<int>{7, 9, 8}));
}

TEST(ScopedGeneric, AHandleResetToItselfStaysOpen)
{
    ScopedKernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event);
    event.reset(event.get());
    ASSERT_TRUE(event);
    // Still the same open handle: it can be signalled and waited on.
    EXPECT_TRUE(SetEvent(event.get()));
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_OBJECT_0);
}

} // namespace

} // namespace prt
