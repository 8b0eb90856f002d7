// libFuzzer entry for the preferences file: any bytes found on disk at start
// must be survivable, read through the store and the settings, and written back.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "behaviour/modes.h"
#include "fuzz_entries.h"
#include "settings/json_file_store.h"
#include "settings/settings.h"

namespace pawlane::fuzz {

namespace {

class NoLog final : public SystemLog {
public:
    void write(std::string_view) override {}
};

const std::filesystem::path& folder() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "pawlane-fuzz-prefs-XXXXXX").string();
        return std::filesystem::path(::mkdtemp(pattern.data()));
    }();
    return dir;
}

}  // namespace

void preferencesFile(const std::uint8_t* data, std::size_t size) {
    const auto file = folder() / "preferences.json";
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                 static_cast<std::streamsize>(size));
    {
        NoLog log;
        JsonFileStore store(file, log);
        Settings settings(store, &log);
        (void)settings.totalPets();
        (void)settings.friendPets();
        (void)settings.friends();
        (void)currentMode(settings);
        (void)settings.scale();
        const auto pets = settings.customPets();
        // A save rewrites the list with whatever it could not read, and the file with everything.
        CustomPetDef def;
        def.id = pets.empty() ? "FUZZ" : pets.front().id;
        settings.saveCustomPet(def);
        settings.deleteCustomPet("FUZZ");
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder(), ec)) std::filesystem::remove(entry.path(), ec);
}

}  // namespace pawlane::fuzz

#ifdef PAWLANE_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pawlane::fuzz::preferencesFile(data, size);
    return 0;
}
#endif
