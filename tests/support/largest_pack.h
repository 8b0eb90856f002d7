#pragma once
// Ten own pets and ten friends' pets: the largest pack there is, for runs
// that measure a tick at its heaviest.
#include <string>
#include <vector>

#include "platform/preferences_store.h"
#include "settings/settings.h"

namespace pawlane {

inline void fillLargestPack(PreferencesStore& store, Settings& settings) {
    store.setDictionary(keys::petCounts, {{"shiba", 2}, {"corgi", 1}, {"husky", 1}, {"cat", 2},
                                          {"fox", 1}, {"rabbit", 1}, {"penguin", 1}, {"chicken", 1}});
    std::vector<FriendPetEntry> friends;
    for (int i = 0; i < 10; ++i) {
        FriendPetEntry e;
        e.petName = "Visitor" + std::to_string(i);
        e.ownerName = "Friend" + std::to_string(i);
        e.ownerId = "00000000-0000-0000-0000-00000000000" + std::to_string(i);
        e.def.shape = i % 2 ? "cat" : "dog";
        e.def.name = e.petName;
        friends.push_back(e);
    }
    settings.setFriendPets(friends);
}

}  // namespace pawlane
