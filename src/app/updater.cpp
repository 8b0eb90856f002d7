#include "app/updater.h"

#include "base/json.h"

#include <fstream>
#include <iterator>

#include "platform/browser.h"

namespace pawlane {

Updater::Updater(const std::vector<std::filesystem::path>& resourceFolders) {
    for (const auto& folder : resourceFolders) {
        std::ifstream in(folder / "Info.json");
        if (!in) continue;
        const auto info = parseJson(std::string(std::istreambuf_iterator<char>(in), {})).value_or(nlohmann::json());
        // The key's presence is what counts; a non-text value gives an empty address.
        if (info.is_object() && info.contains("update-feed"))
            feed_ = info["update-feed"].is_string() ? info["update-feed"].get<std::string>() : std::string();
        return;
    }
}

void Updater::checkForUpdates(Browser& browser) const {
    if (feed_ && !feed_->empty()) browser.open(*feed_);
}

}  // namespace pawlane
