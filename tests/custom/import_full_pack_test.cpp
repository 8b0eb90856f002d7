// Adopting a pet into a pack that has no room: pets step aside until the new
// one fits under the limit, and the dialog says how many did.
#include <gtest/gtest.h>

#include "custom/pet_codes.h"
#include "designer/import_from_code.h"
#include "designer/pet_designer.h"
#include "platform/clipboard.h"
#include "settings/settings.h"
#include "support/memory_preferences_store.h"

namespace pawlane {
namespace {

struct NoClipboard final : Clipboard {
    std::string text() const override { return {}; }
    void setText(const std::string&) override {}
};

struct Answering final : ImportDialogs {
    std::string code;
    std::vector<std::pair<std::string, std::string>> messages;
    std::optional<std::string> askForCode(const CodePrompt&) override { return code; }
    void showMessage(const std::string& t, const std::string& e) override { messages.emplace_back(t, e); }
};

struct Host final : DesignerHost {
    int pets = 0;
    void rebuildPets() override { ++pets; }
    void rebuildMenu() override {}
};

TEST(ImportIntoAFullPack, TheNewPetAlwaysJoinsAndTheDialogCountsWhoMadeRoom) {
    struct Case {
        const char* what;
        std::map<std::string, std::int64_t> counts;
        int steppedAside;
        const char* explanation;
    } cases[] = {
        {"room left", {{"shiba", 3}, {"cat", 2}}, 0, "You'll find them under Animals in the menu."},
        {"exactly full", {{"cat", 4}, {"shiba", 6}}, 1,
         "Your pack was full, so one pet stepped aside. Adjust the numbers under Animals in the menu."},
        {"twelve, written by another tool", {{"beagle", 3}, {"cat", 3}, {"fox", 3}, {"shiba", 3}}, 3,
         "Your pack was full, so 3 pets stepped aside. Adjust the numbers under Animals in the menu."},
        {"twelve of one kind", {{"shiba", 12}}, 3,
         "Your pack was full, so 3 pets stepped aside. Adjust the numbers under Animals in the menu."},
        {"eleven in ones", {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 1}, {"f", 1}, {"g", 1}, {"h", 1},
                            {"i", 1}, {"j", 1}, {"k", 1}}, 2,
         "Your pack was full, so 2 pets stepped aside. Adjust the numbers under Animals in the menu."},
    };
    for (const Case& c : cases) {
        MemoryPreferencesStore store;
        Settings settings{store};
        store.setDictionary(keys::petCounts, PrefDictionary(c.counts.begin(), c.counts.end()));
        int before = 0;
        for (const auto& [id, n] : c.counts) before += int(n);

        NoClipboard clipboard;
        Answering dialogs;
        CustomPetDef shared;
        shared.name = "Salt & Pepper";
        dialogs.code = *petCode(shared);
        Host host;
        const auto added = importFromCode(&host, {settings, clipboard, dialogs});

        ASSERT_TRUE(added) << c.what;
        EXPECT_EQ(settings.petCounts().at(customPetKey(*added)), 1) << c.what;
        EXPECT_EQ(settings.totalPets(), std::min(before + 1, MAX_PETS)) << c.what;
        EXPECT_EQ(before + 1 - settings.totalPets(), c.steppedAside) << c.what;
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.what;
        EXPECT_EQ(dialogs.messages[0].first, "Salt & Pepper joined your pack!") << c.what;
        EXPECT_EQ(dialogs.messages[0].second, c.explanation) << c.what;
        EXPECT_EQ(host.pets, 1) << c.what;
    }
}

}  // namespace
}  // namespace pawlane
