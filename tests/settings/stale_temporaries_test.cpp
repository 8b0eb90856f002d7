// Leftovers of cut-off writes are cleared on load; files that only look alike stay.
#include <gtest/gtest.h>

#include "settings/json_file_store.h"
#include "support/temp_dir.h"

namespace pawlane {
namespace {

TEST(StaleTemporaries, OnlyThisFilesSixCharacterTemporariesAreRemoved) {
    struct Case {
        const char* name;
        bool removed;
    };
    const Case cases[] = {
        {"preferences.json.tmp-a1B2c3", true},
        {"preferences.json.tmp-a1B2c", false},
        {"preferences.json.tmp-a1B2c3d", false},
        {"other.json.tmp-a1B2c3", false},
    };
    test::TempDir dir;
    const auto file = dir / "preferences.json";
    test::writeFile(file, "{}");
    for (const Case& c : cases) test::writeFile(dir / c.name, "half");
    JsonFileStore store(file);
    for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(dir / c.name), !c.removed) << c.name;
}

}  // namespace
}  // namespace pawlane
