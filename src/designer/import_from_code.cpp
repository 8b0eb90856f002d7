#include "designer/import_from_code.h"

#include <algorithm>

#include "custom/pet_codes.h"
#include "designer/pet_designer.h"
#include "custom/text_cleaning.h"
#include "platform/clipboard.h"
#include "settings/settings.h"

namespace pawlane {

namespace {

std::string uniqueName(const std::string& name, const std::vector<CustomPetDef>& pets) {
    auto taken = [&](const std::string& n) {
        return std::any_of(pets.begin(), pets.end(), [&](const CustomPetDef& p) { return p.name == n; });
    };
    if (!taken(name)) return name;
    for (int n = 2;; ++n) {
        std::string candidate = name + " " + std::to_string(n);
        if (!taken(candidate)) return candidate;
    }
}

}  // namespace

std::string joinedExplanation(int steppedAside) {
    if (steppedAside <= 0) return "You'll find them under Animals in the menu.";
    if (steppedAside == 1)
        return "Your pack was full, so one pet stepped aside. Adjust the numbers under Animals in the menu.";
    return "Your pack was full, so " + std::to_string(steppedAside) +
           " pets stepped aside. Adjust the numbers under Animals in the menu.";
}

std::optional<std::string> importFromCode(DesignerHost* host, const ImportDeps& d) {
    CodePrompt prompt;
    const std::string clip = trimmed(d.clipboard.text());
    if (hasPetCodePrefix(clip)) prompt.prefill = clip;

    const auto typed = d.dialogs.askForCode(prompt);
    if (!typed) return std::nullopt;

    auto def = petDef(*typed);
    if (!def) {
        d.dialogs.showMessage("That code didn't work",
                              "Pet codes start with PAWLANE- and are copied from the Design My Pet window.");
        return std::nullopt;
    }

    Settings& s = d.settings;
    def->name = cleanPetName(def->name);
    if (def->shape != "dog" && def->shape != "corgi" && def->shape != "cat") def->shape = "dog";
    def->name = uniqueName(def->name, s.customPets());

    // Room for one more: one pet steps aside from a full pack. A pack written
    // above the limit by another tool gives up as many as it takes, or the new
    // pet would get no place (and a count of 0) while told it joined.
    const int before = s.totalPets();
    for (int total = before; total >= MAX_PETS;) {
        const auto counts = s.petCounts();
        const auto first = std::find_if(counts.begin(), counts.end(), [](const auto& e) { return e.second >= 1; });
        if (first == counts.end()) break;
        s.setCount(first->second - 1, first->first);
        const int now = s.totalPets();
        if (now >= total) break;  // nothing more gives way
        total = now;
    }
    const int steppedAside = before - s.totalPets();
    s.saveCustomPet(*def);
    if (host) {
        host->rebuildPets();
        host->rebuildMenu();
    }
    d.dialogs.showMessage(def->name + " joined your pack!", joinedExplanation(steppedAside));
    return def->id;
}

}  // namespace pawlane
