// Where a rebuilt pack starts: in the edge-keeping mode pets alternate between
// the left and right zones from the first one on, each living on its start side.
#include "world_fixture.h"

namespace pawlane {
namespace {

class PackRulesTest : public WorldTest {};

TEST_F(PackRulesTest, EdgeKeepingPacksAlternateZonesAndHomeSidesPetByPet) {
    using Range = std::pair<double, double>;
    const Range left{20, 0.24 * 1440 - 60}, right{1440 - 0.24 * 1440, 1440 - 120};
    store.setDictionary(keys::petCounts, {{"shiba", 5}});
    setMode(1);
    random.clearRanges();
    random.setFallback(0.25);
    world.rebuildPets();
    ASSERT_EQ(world.pets.size(), 5u);
    std::vector<Range> starts;
    for (const Range& r : random.ranges())
        if (r == left || r == right) starts.push_back(r);
    ASSERT_EQ(starts.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const Range expected = i % 2 == 1 ? right : left;
        EXPECT_EQ(starts[i], expected) << "pet " << i;
        EXPECT_DOUBLE_EQ(world.pets[i]->x, expected.first + 0.25 * (expected.second - expected.first)) << "pet " << i;
        EXPECT_EQ(world.pets[i]->homeSide, static_cast<int>(i % 2)) << "pet " << i;
    }
}

TEST_F(PackRulesTest, TenOwnPetsAtMostAndACustomPetCountedOnceShowsOnce) {
    CustomPetDef custom;
    custom.id = "C1";
    settings.setCustomPets({custom});
    struct Case {
        PrefDictionary counts;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> tenShibas(10, "shiba");
    const Case cases[] = {
        {{{"shiba", 12}}, tenShibas},
        {{{"custom:C1", 1}, {"cat", 1}}, {"cat", "custom:C1"}},
    };
    for (const Case& c : cases) {
        store.setDictionary(keys::petCounts, c.counts);
        world.rebuildPets();
        std::vector<std::string> ids;
        for (const auto& pet : world.pets) ids.push_back(pet->species.id);
        EXPECT_EQ(ids, c.expected);
    }
}

}  // namespace
}  // namespace pawlane
