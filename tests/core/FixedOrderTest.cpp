// The fixed-storage order of voice indexes: appends, removals and moves keep
// the order of the rest, and a full order ignores further appends.

#include "core/QXVFixedOrder.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
template <typename Order> std::vector<int> entries(const Order& order)
{
    return {order.begin(), order.end()};
}
} // namespace

TEST(FixedOrder, MovesAndRemovalsKeepTheOrderOfTheRest)
{
    QXVFixedOrder<int, 4> order{3, 1, 2};
    order.moveToEnd(3);
    EXPECT_EQ(entries(order), (std::vector<int>{1, 2, 3}));
    order.moveToEnd(7);
    EXPECT_EQ(entries(order), (std::vector<int>{1, 2, 3, 7}));
    order.push_back(9); // full: ignored
    EXPECT_EQ(order.size(), 4u);
    order.remove(2);
    EXPECT_EQ(entries(order), (std::vector<int>{1, 3, 7}));
    EXPECT_EQ(order.front(), 1);
    EXPECT_EQ(order.back(), 7);
    EXPECT_TRUE(order.contains(3));
    order.remove(5); // absent: nothing changes
    EXPECT_EQ(order.size(), 3u);

    auto copy = order; // a copy walks on while the original changes
    order.clear();
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(entries(copy), (std::vector<int>{1, 3, 7}));
}
