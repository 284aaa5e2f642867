// Publish/subscribe by name, and changes to the subscriber set while a message is delivered.
#include <vector>

#include "engine/messages/Messages.h"
#include "tests/support/Harness.h"

using namespace engine;

TEST(Messages, DeliversByNameWithDataUntilTheSubscriptionEnds) {
    std::vector<int> got;
    {
        Subscription s = Messages::Subscribe("RefreshTop", [&](const Message& m) { got.push_back(m.Int(-1)); });
        Messages::Post("RefreshTop", nullptr, 7);
        Messages::Post("Other", nullptr, 8);
        // Posted without a number, so the handler's m.Int(-1) falls back to -1, the second value
        // expected below. The post to "Other" leaves no trace.
        Messages::Post("RefreshTop");
        EXPECT_EQ(Messages::SubscriberCount("RefreshTop"), 1);
    }
    Messages::Post("RefreshTop", nullptr, 9);
    EXPECT_EQ(got, (std::vector<int>{7, -1}));
    EXPECT_EQ(Messages::SubscriberCount("RefreshTop"), 0);
}

TEST(Messages, HandlersMayUnsubscribeAndSubscribeDuringDelivery) {
    std::vector<std::string> order;
    // Declared before the handlers because the first one captures all three by reference and
    // changes them while it runs. It goes on using its captures after a.Reset(), so delivery must
    // keep the function alive until it returns.
    Subscription a, b, late;
    a = Messages::Subscribe("m", [&](const Message&) {
        order.push_back("a");
        a.Reset();  // itself
        b.Reset();  // a later handler of the same message
        late = Messages::Subscribe("m", [&](const Message&) { order.push_back("late"); });
    });
    b = Messages::Subscribe("m", [&](const Message&) { order.push_back("b"); });
    Messages::Post("m");
    EXPECT_EQ(order, (std::vector<std::string>{"a"})) << "removed handlers stop at once; new ones wait";
    // By now a and b are gone and only the handler added during the first post is left, so just
    // "late" is appended.
    Messages::Post("m");
    EXPECT_EQ(order, (std::vector<std::string>{"a", "late"}));
}

TEST(Messages, MovedSubscriptionStaysSingle) {
    int n = 0;
    Subscription s1 = Messages::Subscribe("x", [&](const Message&) { ++n; });
    Subscription s2 = std::move(s1);
    EXPECT_FALSE(s1);
    Messages::Post("x");
    // Resetting the moved-from object must not end the subscription that s2 now holds: the second
    // post still counts, the third no longer does, which gives 2.
    s1.Reset();
    Messages::Post("x");
    s2.Reset();
    Messages::Post("x");
    EXPECT_EQ(n, 2);
}
