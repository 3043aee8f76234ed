/*
 * Checks Services on its own, with no world around it: the master volume is held within 0 to 1 and
 * reported, the store is the Prefs object that was plugged in, and lines go to a trace once one is
 * set.
 */
#include "engine/Services.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "TestComponents.h"
#include "engine/Prefs.h"

namespace taxi {
namespace {

TEST(ServicesTest, MasterVolumeIsClampedAndReported) {
    const struct {
        float asked;
        float kept;
    } cases[] = {{0.25f, 0.25f}, {0, 0}, {1, 1}, {-0.5f, 0}, {3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        test::TraceLog trace;
        Services services;
        services.trace = &trace;
        services.SetMasterVolume(c.asked);
        EXPECT_FLOAT_EQ(services.MasterVolume(), c.kept);
        // One call gives one event, and it carries the kept volume, not the asked one: asking for
        // 3 reports 1.
        auto events = trace.Named("volume");
        ASSERT_EQ(events.size(), 1u);
        EXPECT_FLOAT_EQ(events[0].fields["value"].get<float>(), c.kept);
    }
}

TEST(ServicesTest, StoreIsThePluggedInOneAndThrowsWithoutOne) {
    Services services;
    EXPECT_FALSE(services.HasStore());
    EXPECT_THROW(services.Store(), std::logic_error);

    // The folder is declared before prefs, so prefs is destroyed first, while the folder object
    // still exists.
    test::TempDir dir;
    auto prefs = Prefs::Open(dir.Path() / "prefs.db");
    services.prefs = prefs.get();
    EXPECT_TRUE(services.HasStore());
    services.Store().SetInt("Coins", 7);
    EXPECT_EQ(prefs->GetInt("Coins"), 7);
}

// Without a trace nothing is reported, and nothing fails.
TEST(ServicesTest, LinesGoToTheTraceWhenThereIsOne) {
    Services services;
    services.LogInfo("lost");
    services.SetMasterVolume(0.5f);

    test::TraceLog trace;
    services.trace = &trace;
    services.LogInfo("plain");
    services.LogError("wrong");
    // What was logged or set before the trace was plugged in is not sent afterwards, so there are
    // two events here, not four.
    ASSERT_EQ(trace.Events().size(), 2u);
    EXPECT_EQ(trace.Events()[0].name, "log");
    EXPECT_EQ(trace.Events()[0].fields["text"], "plain");
    EXPECT_EQ(trace.Errors(), (std::vector<std::string>{"wrong"}));
    EXPECT_FLOAT_EQ(services.MasterVolume(), 0.5f);
}

}  // namespace
}  // namespace taxi
