// Saving a new custom pet puts it in the pack only when it has no count yet or
// a count of 0; a count left from before is kept.
#include <gtest/gtest.h>

#include "support/memory_preferences_store.h"
#include "settings/settings.h"

namespace pawlane {
namespace {

TEST(SettingsRules, NewCustomPetJoinsThePackUnlessItAlreadyHasACount) {
    struct Case {
        const char* what;
        std::optional<std::int64_t> countBefore;
        int countAfter;
    };
    const Case cases[] = {
        {"no entry yet", std::nullopt, 1},
        {"an entry of 0", 0, 1},
        {"a count left from before", 2, 2},
    };
    for (const Case& c : cases) {
        MemoryPreferencesStore store;
        PrefDictionary counts{{"shiba", 1}};
        if (c.countBefore) counts["custom:A"] = *c.countBefore;
        store.setDictionary(keys::petCounts, counts);
        Settings s(store);
        CustomPetDef def;
        def.id = "A";
        s.saveCustomPet(def);
        EXPECT_EQ(s.petCounts().at("custom:A"), c.countAfter) << c.what;
        EXPECT_EQ(s.customPets().size(), 1u) << c.what;
    }
}

}  // namespace
}  // namespace pawlane
