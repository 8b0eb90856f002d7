#pragma once
// Typed access to the preferences: the pack composition, the custom pets, the cached
// friend data and the values the behaviour code derives from the simple keys.
// Every setter writes through. The simple values the world reads on every tick
// are kept until the store changes; every other getter reads the store. Bad
// stored data reads as the default. Main thread only.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "custom/custom_pet_def.h"
#include "platform/log.h"
#include "platform/preferences_store.h"
#include "settings/friend_entries.h"
#include "settings/keys.h"

namespace pawlane {

// The most pets of the user's own in the pack, counted over "petCounts".
inline constexpr int MAX_PETS = 10;

// Indexed by "speedIdx", "sizeIdx" and "restIdx" (clamped to 0...2).
inline constexpr double BASE_SPEEDS[3] = {55, 95, 170};
inline constexpr double PET_SCALES[3] = {2, 3, 4};
inline constexpr double REST_MULTIPLIERS[3] = {0.45, 1.0, 2.5};

// The pack key of a custom pet: "custom:" + its id.
std::string customPetKey(const std::string& defId);

class Settings {
public:
    // Registers the volatile defaults and migrates the legacy "species" key when
    // "petCounts" holds no dictionary. Whatever of the user's it has to keep aside
    // is reported to `log`.
    explicit Settings(PreferencesStore& store, SystemLog* log = nullptr);
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // The app's instance over the preferences file, created on first use.
    static Settings& shared();

    // The store's first problem of this process (a file it cannot read or write).
    void onStoreTrouble(std::function<void(const StoreTrouble&)> listener);

    // "petCounts", or {"shiba": 1} when absent or when any value is not an integer.
    std::map<std::string, int> petCounts() const;
    int totalPets() const;
    // Sets one entry, clamped to [0, room left by the other entries].
    void setCount(int n, const std::string& id);

    // Read element by element: an element that is no record is skipped here and
    // kept in the stored list by every write. Empty when absent or not a JSON array.
    std::vector<CustomPetDef> customPets() const;
    // Stores the list followed by the stored elements that are no records. A stored
    // value that is no JSON array is first copied to "customPetsUnreadable".
    // When the list cannot be encoded the stored data stays as it is.
    void setCustomPets(const std::vector<CustomPetDef>& defs);
    // Replaces the first pet with the same id in place, or appends and gives it a
    // pack count of 1 when there is room (0 when the pack is full).
    void saveCustomPet(const CustomPetDef& def);
    // Removes every pet with this id and its pack entry.
    void deleteCustomPet(const std::string& id);

    bool petsHidden() const;
    void setPetsHidden(bool hidden);
    bool followMouse() const;
    void setFollowMouse(bool follow);
    // One strip across every screen, left to right, instead of the primary one only.
    bool allScreens() const;
    void setAllScreens(bool on);
    bool showFriendPets() const;
    void setShowFriendPets(bool show);

    // Developer overrides of the greeting's away threshold and cooldown; 0 when unset.
    double greetAwaySeconds() const;
    double greetCooldownSeconds() const;

    // Custom pets deleted here whose cloud copies are still to be deleted.
    std::vector<std::string> pendingDeletions() const;
    void addPendingDeletion(const std::string& localId);
    // Every copy of it.
    void forgetPendingDeletion(const std::string& localId);

    // The four menu choices ("modeIdx", "sizeIdx", "speedIdx", "restIdx"): the raw
    // stored index, nothing when none is stored.
    std::optional<std::int64_t> storedChoice(std::string_view key) const;
    void setChoice(std::string_view key, std::int64_t index);
    // The size of the last random pack, for "Shuffle Again".
    std::int64_t lastRandomCount() const;
    // A random pack: the whole "petCounts" and its size.
    void setRandomPack(const std::map<std::string, std::int64_t>& counts, std::int64_t size);
    std::vector<FriendPetEntry> friendPets() const;
    void setFriendPets(const std::vector<FriendPetEntry>& entries);
    std::vector<FriendEntry> friends() const;
    void setFriends(const std::vector<FriendEntry>& entries);

    // "modeIdx" as stored; the behaviour side clamps it into its table.
    std::int64_t modeIndex() const;
    double baseSpeed() const;
    double scale() const;
    double restMultiplier() const;

private:
    PreferencesStore& d;

    // Read thirty times a second for every pet: looked up again only after a
    // change to the store, whoever made it.
    struct Simple {
        std::uint64_t generation = 0;
        bool petsHidden = false;
        bool followMouse = false;
        bool allScreens = false;
        std::int64_t modeIndex = 0;
        double baseSpeed = 0;
        double scale = 0;
        double restMultiplier = 0;
    };
    const Simple& simple() const;
    mutable std::optional<Simple> simple_;

    void migrateLegacySpecies();
    void keepAside(const PrefValue& value);
    void report(const std::string& line);

    SystemLog* log_;
    bool reportedKeptElements_ = false;
};

}  // namespace pawlane
