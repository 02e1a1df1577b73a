// CUIData: values under keys, and bags that share one data.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "norvane_base/UIData.h"

namespace {

TEST(UIDataTest, StoresStringsAndBools) {
    CUIData bag;
    const std::string text = "from a std::string";
    bag.SetData("std", text);
    bag.SetData("literal", "from a literal");  // must not pick the bool overload
    bag.SetData("null", static_cast<const char*>(nullptr));
    bag.SetData("flag", true);

    EXPECT_EQ(bag.GetDataString("std"), text);
    EXPECT_EQ(bag.GetDataString("literal"), "from a literal");
    EXPECT_EQ(bag.GetDataString("null"), "");
    EXPECT_EQ(bag.GetDataString("missing"), "");
    bool flag = false;
    ASSERT_TRUE(bag.GetDataBool("flag", flag));
    EXPECT_TRUE(flag);
    EXPECT_EQ(bag.GetKeys(), (std::vector<std::string>{"flag", "literal", "null", "std"}));
}

TEST(UIDataTest, LaterValueReplacesEarlierOfAnotherKind) {
    CUIData bag;
    bag.SetData("k", "text");
    bag.SetData("k", false);
    EXPECT_EQ(bag.GetDataString("k"), "");
    bool flag = true;
    ASSERT_TRUE(bag.GetDataBool("k", flag));
    EXPECT_FALSE(flag);

    bag.SetData("k", "again text");
    EXPECT_FALSE(bag.GetDataBool("k", flag));
    EXPECT_EQ(bag.GetDataString("k"), "again text");

    CUIData child;
    bag.SetDataShared("k", child);
    EXPECT_EQ(bag.GetDataString("k"), "");
    bag.SetData("k", true);
    CUIData out;
    EXPECT_FALSE(bag.GetDataShared("k", out));
    EXPECT_EQ(bag.GetKeys(), std::vector<std::string>{"k"});
}

TEST(UIDataTest, WritesThroughAnySharingBagAreSeenByAll) {
    CUIData parent;
    CUIData child;
    parent.SetDataShared("child", child);
    CUIData taken;
    ASSERT_TRUE(parent.GetDataShared("child", taken));

    child.SetData("from-child", "1");
    taken.SetData("from-taken", true);
    CUIData again;
    ASSERT_TRUE(parent.GetDataShared("child", again));
    again.SetData("from-again", "3");

    for (const CUIData* view : {&child, &taken, &again}) {
        EXPECT_EQ(view->GetDataString("from-child"), "1");
        EXPECT_EQ(view->GetDataString("from-again"), "3");
        bool flag = false;
        EXPECT_TRUE(view->GetDataBool("from-taken", flag) && flag);
    }
}

TEST(UIDataTest, DestroyingOneBagLeavesTheDataToTheRest) {
    CUIData parent;
    CUIData taken;
    {
        auto child = std::make_unique<CUIData>();
        child->SetData("kept", "yes");
        parent.SetDataShared("child", *child);
    }
    ASSERT_TRUE(parent.GetDataShared("child", taken));
    EXPECT_EQ(taken.GetDataString("kept"), "yes");

    // The bag under the key outlives the bag that held it, too.
    auto holder = std::make_unique<CUIData>();
    holder->SetDataShared("inner", taken);
    holder.reset();
    taken.SetData("after", "still");
    CUIData again;
    ASSERT_TRUE(parent.GetDataShared("child", again));
    EXPECT_EQ(again.GetDataString("after"), "still");
}

TEST(UIDataTest, GetDataSharedWithoutABagLeavesOutAsItWas) {
    CUIData bag;
    bag.SetData("text", "not a bag");
    bag.SetData("flag", true);
    CUIData out;
    out.SetData("own", "mine");
    for (const char* key : {"missing", "text", "flag"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(bag.GetDataShared(key, out));
        EXPECT_EQ(out.GetDataString("own"), "mine");
        EXPECT_EQ(out.GetKeys(), std::vector<std::string>{"own"});
    }
}

TEST(UIDataTest, GetDataSharedDropsWhatOutSharedBefore) {
    CUIData bag;
    CUIData child;
    child.SetData("child", "c");
    bag.SetDataShared("child", child);

    CUIData out;
    CUIData partner;
    out.SetData("old", "o");
    bag.SetDataShared("old", out);
    ASSERT_TRUE(bag.GetDataShared("old", partner));  // partner shares out's old data

    ASSERT_TRUE(bag.GetDataShared("child", out));
    EXPECT_EQ(out.GetDataString("child"), "c");
    EXPECT_EQ(out.GetDataString("old"), "");
    out.SetData("new", "n");
    EXPECT_EQ(partner.GetDataString("new"), "");
    EXPECT_EQ(partner.GetDataString("old"), "o");
    EXPECT_EQ(child.GetDataString("new"), "n");
}

// A bag may take the bag it holds in place of its own data: its old data,
// and with it the entry being read, goes away during the call.
TEST(UIDataTest, BagCanTakeTheBagItHoldsInPlaceOfItsOwnData) {
    CUIData bag;
    {
        CUIData child;
        child.SetData("name", "child");
        bag.SetDataShared("child", child);
    }
    bag.SetData("name", "parent");
    ASSERT_TRUE(bag.GetDataShared("child", bag));
    EXPECT_EQ(bag.GetDataString("name"), "child");
    EXPECT_EQ(bag.GetKeys(), std::vector<std::string>{"name"});
}

// A bag shared into itself, or into a bag it holds, would hold itself: none
// of the bags of that circle would ever be freed.
TEST(UIDataTest, RefusesToShareABagIntoItself) {
    CUIData top;
    CUIData middle;
    CUIData bottom;
    top.SetDataShared("middle", middle);
    middle.SetDataShared("bottom", bottom);
    CUIData alias;
    ASSERT_TRUE(top.GetDataShared("middle", alias));  // another handle on middle's data
    struct {
        const char* what;
        CUIData& into;
        CUIData& value;
    } const kRefused[] = {
        {"itself", top, top},
        {"itself through another handle", alias, middle},
        {"the bag that holds it", middle, top},
        {"a bag two levels up", bottom, top},
    };
    for (const auto& c : kRefused) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> keys = c.into.GetKeys();
        c.into.SetDataShared("circle", c.value);
        EXPECT_EQ(c.into.GetKeys(), keys);
    }
    // The same bag in two places is no circle.
    top.SetDataShared("bottom too", bottom);
    CUIData taken;
    EXPECT_TRUE(top.GetDataShared("bottom too", taken));
}

// A chain of bags a million deep: destroying it must not take a stack frame
// per level.
TEST(UIDataTest, DestroysBagsNestedAMillionDeep) {
    auto head = std::make_unique<CUIData>();
    for (int level = 0; level < 1000000; ++level) {
        auto outer = std::make_unique<CUIData>();
        outer->SetDataShared("next", *head);
        head = std::move(outer);
    }
    CUIData kept;  // a handle held elsewhere keeps its part of the chain
    ASSERT_TRUE(head->GetDataShared("next", kept));
    head.reset();
    CUIData next;
    EXPECT_TRUE(kept.GetDataShared("next", next));
}

// Plug-ins pass their own bag types, derived from CUIData, where a bag is
// shared.
TEST(UIDataTest, DerivedBagsShareLikeAnyOther) {
    struct TaskBag : CUIData {};
    CUIData request;
    auto task = std::make_unique<TaskBag>();
    task->SetData("id", "7");
    request.SetDataShared("task", *task);
    task.reset();
    TaskBag taken;
    ASSERT_TRUE(request.GetDataShared("task", taken));
    EXPECT_EQ(taken.GetDataString("id"), "7");
}

}  // namespace
