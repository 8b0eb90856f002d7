#include "settings/settings.h"

#include <algorithm>
#include <cstdlib>

#include "settings/json_file_store.h"
#include "sprites/catalogue.h"

namespace pawlane {

namespace {

constexpr const char* kDefaultSpecies = "shiba";

std::map<std::string, int> defaultCounts() { return {{kDefaultSpecies, 1}}; }

// Indexes one of the three-entry tables with a clamped stored index.
double pick(const double (&table)[3], std::int64_t index) {
    return table[std::clamp<std::int64_t>(index, 0, 2)];
}

int clampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

}  // namespace

std::string customPetKey(const std::string& defId) { return customSpeciesId(defId); }

Settings::Settings(PreferencesStore& store, SystemLog* log) : d(store), log_(log) {
    d.registerDefaults({{std::string(keys::sizeIdx), std::int64_t{1}},
                        {std::string(keys::speedIdx), std::int64_t{1}},
                        {std::string(keys::restIdx), std::int64_t{1}},
                        {std::string(keys::followMouse), false},
                        {std::string(keys::allScreens), false},
                        {std::string(keys::modeIdx), std::int64_t{0}},
                        {std::string(keys::petsHidden), false},
                        {std::string(keys::lastRandomCount), std::int64_t{3}}});
    // A dictionary is left alone even when its values are not integers.
    if (!d.holdsObject(keys::petCounts)) migrateLegacySpecies();
}

Settings& Settings::shared() {
    static JsonFileStore store(defaultPreferencesPath());
    static Settings settings(store, &systemLog());
    return settings;
}

void Settings::migrateLegacySpecies() {
    std::string id = d.findString(keys::species).value_or(kDefaultSpecies);
    if (id == "dog") id = kDefaultSpecies;  // the old id of that breed
    if (!builtInSpecies(id)) id = kDefaultSpecies;
    d.setDictionary(keys::petCounts, PrefDictionary{{id, 1}});
}

std::map<std::string, int> Settings::petCounts() const {
    // The store only yields a dictionary when every value is an integer.
    const auto stored = d.findDictionary(keys::petCounts);
    if (!stored) return defaultCounts();
    std::map<std::string, int> counts;
    for (const auto& [id, n] : *stored) counts.emplace(id, clampToInt(n));
    return counts;
}

int Settings::totalPets() const {
    std::int64_t total = 0;
    for (const auto& [id, n] : petCounts()) total += n;
    return clampToInt(total);
}

void Settings::setCount(int n, const std::string& id) {
    auto counts = petCounts();
    std::int64_t total = 0;
    for (const auto& [key, v] : counts) total += v;
    const auto it = counts.find(id);
    const std::int64_t current = it == counts.end() ? 0 : it->second;
    const std::int64_t room = MAX_PETS - (total - current);
    const std::int64_t value = std::max<std::int64_t>(0, std::min<std::int64_t>(n, room));
    PrefDictionary stored(counts.begin(), counts.end());
    stored[id] = value;
    d.setDictionary(keys::petCounts, std::move(stored));
}

std::vector<CustomPetDef> Settings::customPets() const {
    const auto data = d.findData(keys::customPets);
    if (!data) return {};
    auto list = decodeCustomPetElements(*data);
    return list ? std::move(list->pets) : std::vector<CustomPetDef>{};
}

void Settings::setCustomPets(const std::vector<CustomPetDef>& defs) {
    // The user's designs are never dropped: what cannot be read is carried along
    // (single elements) or copied aside (the whole data) before the list is written.
    std::vector<std::string> kept;
    if (const auto data = d.findData(keys::customPets)) {
        if (auto stored = decodeCustomPetElements(*data)) {
            kept = std::move(stored->unreadable);
        } else if (!data->empty()) {
            keepAside(PrefData{*data});
        }
    } else if (const auto other = d.value(keys::customPets); other && d.has(keys::customPets)) {
        keepAside(*other);  // a hand-edited value of another kind
    }
    if (!kept.empty() && !reportedKeptElements_) {
        reportedKeptElements_ = true;
        report("Custom pets: kept " + std::to_string(kept.size()) +
               " stored element(s) that are not pets at the end of the list");
    }
    const auto text = encodeJson(defs, kept);
    if (!text) {
        report("Custom pets: the list could not be encoded; the stored list was left as it was");
        return;
    }
    d.setData(keys::customPets, *text);
}

void Settings::keepAside(const PrefValue& value) {
    std::string key(keys::customPetsUnreadable);
    for (int n = 2; d.has(key); ++n) key = std::string(keys::customPetsUnreadable) + "-" + std::to_string(n);
    d.setValue(key, value);
    report("Custom pets: the stored list was not readable; kept it under \"" + std::string(key) +
           "\" before writing the list anew");
}

void Settings::report(const std::string& line) {
    if (log_) log_->write(line);
}

void Settings::saveCustomPet(const CustomPetDef& def) {
    auto list = customPets();
    auto same = std::find_if(list.begin(), list.end(), [&](const CustomPetDef& e) { return e.id == def.id; });
    if (same != list.end()) {
        *same = def;
        setCustomPets(list);
        return;
    }
    list.push_back(def);
    const auto key = customPetKey(def.id);
    const auto counts = petCounts();
    const auto entry = counts.find(key);
    if (entry == counts.end() || entry->second == 0) setCount(1, key);
    setCustomPets(list);
}

void Settings::deleteCustomPet(const std::string& id) {
    auto list = customPets();
    std::erase_if(list, [&](const CustomPetDef& e) { return e.id == id; });
    setCustomPets(list);
    auto counts = petCounts();
    counts.erase(customPetKey(id));
    d.setDictionary(keys::petCounts, PrefDictionary(counts.begin(), counts.end()));
}

bool Settings::showFriendPets() const {
    // Not a registered default: an absent key means yes.
    return d.findBoolean(keys::showFriendPets).value_or(true);
}

std::vector<FriendPetEntry> Settings::friendPets() const {
    const auto data = d.findData(keys::friendPetsCache);
    if (!data) return {};
    return decodeFriendPetList(*data).value_or(std::vector<FriendPetEntry>{});
}

void Settings::setFriendPets(const std::vector<FriendPetEntry>& entries) {
    d.setData(keys::friendPetsCache, encodeJson(entries).value_or(""));
}

std::vector<FriendEntry> Settings::friends() const {
    const auto data = d.findData(keys::friendsCache);
    if (!data) return {};
    return decodeFriendList(*data).value_or(std::vector<FriendEntry>{});
}

void Settings::setFriends(const std::vector<FriendEntry>& entries) {
    d.setData(keys::friendsCache, encodeJson(entries).value_or(""));
}

std::int64_t Settings::modeIndex() const { return simple().modeIndex; }

void Settings::onStoreTrouble(std::function<void(const StoreTrouble&)> listener) { d.onTrouble(std::move(listener)); }

bool Settings::petsHidden() const { return simple().petsHidden; }
void Settings::setPetsHidden(bool hidden) { d.setBoolean(keys::petsHidden, hidden); }
bool Settings::followMouse() const { return simple().followMouse; }
void Settings::setFollowMouse(bool follow) { d.setBoolean(keys::followMouse, follow); }
bool Settings::allScreens() const { return simple().allScreens; }
void Settings::setAllScreens(bool on) { d.setBoolean(keys::allScreens, on); }
void Settings::setShowFriendPets(bool show) { d.setBoolean(keys::showFriendPets, show); }

double Settings::greetAwaySeconds() const { return d.real(keys::greetAwaySeconds); }
double Settings::greetCooldownSeconds() const { return d.real(keys::greetCooldownSeconds); }

std::vector<std::string> Settings::pendingDeletions() const { return d.stringArray(keys::deletedPetIds); }

void Settings::addPendingDeletion(const std::string& localId) {
    auto ids = pendingDeletions();
    ids.push_back(localId);
    d.setStringArray(keys::deletedPetIds, std::move(ids));
}

void Settings::forgetPendingDeletion(const std::string& localId) {
    auto ids = pendingDeletions();
    std::erase(ids, localId);
    d.setStringArray(keys::deletedPetIds, std::move(ids));
}

std::optional<std::int64_t> Settings::storedChoice(std::string_view key) const { return d.findInteger(key); }
void Settings::setChoice(std::string_view key, std::int64_t index) { d.setInteger(key, index); }
std::int64_t Settings::lastRandomCount() const { return d.integer(keys::lastRandomCount); }

void Settings::setRandomPack(const std::map<std::string, std::int64_t>& counts, std::int64_t size) {
    d.setDictionary(keys::petCounts, PrefDictionary(counts.begin(), counts.end()));
    d.setInteger(keys::lastRandomCount, size);
}

double Settings::baseSpeed() const { return simple().baseSpeed; }

double Settings::scale() const { return simple().scale; }

double Settings::restMultiplier() const { return simple().restMultiplier; }

const Settings::Simple& Settings::simple() const {
    // The generation first: a write that lands while the values are read
    // leaves a newer one behind, and the next call reads again.
    const std::uint64_t generation = d.generation();
    if (!simple_ || simple_->generation != generation)
        simple_ = Simple{.generation = generation,
                         .petsHidden = d.boolean(keys::petsHidden),
                         .followMouse = d.boolean(keys::followMouse),
                         .allScreens = d.boolean(keys::allScreens),
                         .modeIndex = d.integer(keys::modeIdx),
                         .baseSpeed = pick(BASE_SPEEDS, d.integer(keys::speedIdx)),
                         .scale = pick(PET_SCALES, d.integer(keys::sizeIdx)),
                         .restMultiplier = pick(REST_MULTIPLIERS, d.integer(keys::restIdx))};
    return *simple_;
}

}  // namespace pawlane
