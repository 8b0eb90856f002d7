// Pack counts written by hand: a number with a fraction part counts as a whole
// count only when it is one, and only while a double still holds it exactly.
#include <gtest/gtest.h>

#include "settings/json_file_store.h"
#include "settings/keys.h"
#include "support/temp_dir.h"

namespace pawlane {
namespace {

TEST(CountsInFile, WholeNumbersWrittenWithAFractionCountBelowNineQuadrillion) {
    struct Case {
        const char* written;
        std::optional<std::int64_t> count;  // none: the value is no count, so no dictionary
    };
    const Case cases[] = {
        {"2.0", 2},
        {"-3.0", -3},
        {"2.5", std::nullopt},
        {"8999999999999998.0", 8999999999999998},
        {"9.0e15", std::nullopt},
        {"1e300", std::nullopt},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const auto file = dir / "preferences.json";
        test::writeFile(file, std::string(R"({"petCounts": {"shiba": )") + c.written + "}}");
        JsonFileStore store(file);
        const auto counts = store.findDictionary(keys::petCounts);
        if (c.count) {
            ASSERT_TRUE(counts) << c.written;
            EXPECT_EQ(*counts, (PrefDictionary{{"shiba", *c.count}})) << c.written;
        } else {
            EXPECT_FALSE(counts) << c.written;
        }
    }
}

}  // namespace
}  // namespace pawlane
