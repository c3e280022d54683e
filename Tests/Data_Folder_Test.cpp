/*
 * Tests that Find_Data_Folder picks the right folder and refuses when it should. Each case builds
 * three folders under a fresh temporary root and makes the working one current. It calls the
 * search with the named folder or an empty string, plus the installed folder. The current
 * directory is put back before any check. The test then asserts which folder was found, or that
 * the refusal message names every folder searched.
 */
#include "Data_Folder.h"
#include "Test_Pictures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Three folders with or without a module in them, and a working directory
// that is one of them; the installed folder is passed in, so the machine's own
// install never takes part.
struct Places {
    // Each flag decides whether that folder gets a tekno.xm file; every folder gets a texture
    // subfolder either way.
    bool named_holds = false, working_holds = false, installed_holds = false;
};

struct Search_Case {
    const char* about;
    Places places;
    bool named;          // --data given
    const char* chosen;  // "named", "working", "installed", or null: refused
};

const Search_Case Cases[] = {
    {"named folder wins over the others", {true, true, true}, true, "named"},
    {"named folder without data is refused, not passed over", {false, true, true}, true, nullptr},
    {"working directory before the installed folder", {false, true, true}, false, "working"},
    {"installed folder when the working directory lacks the data", {false, false, true}, false, "installed"},
    {"nowhere", {false, false, false}, false, nullptr},
};

void Make_Folder(const std::filesystem::path& folder, bool holds_data) {
    // Every folder gets texture, so the only difference between cases is whether the module file
    // is there.
    std::filesystem::create_directories(folder / "texture");
    if (holds_data)
        std::ofstream(folder / "tekno.xm") << "module";
}

}

TEST(Data_Folder, FollowsTheSearchOrder) {
    for (const Search_Case& c : Cases) {
        SCOPED_TRACE(c.about);
        Temp_Dir root;
        const std::filesystem::path named = root.path / "named", working = root.path / "working",
                                    installed = root.path / "installed";
        Make_Folder(named, c.places.named_holds);
        Make_Folder(working, c.places.working_holds);
        Make_Folder(installed, c.places.installed_holds);
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(working);
        std::optional<std::filesystem::path> found;
        std::string refusal;
        try {
            // An empty string means --data was not given.
            found = Find_Data_Folder(c.named ? named.string() : "", installed);
        } catch (const std::runtime_error& failure) {
            refusal = failure.what();
        }
        // This runs before any assertion and before root is removed, so a failing ASSERT_TRUE
        // never leaves the process inside a deleted directory.
        std::filesystem::current_path(previous);
        if (c.chosen == nullptr) {
            // The streamed *found is only evaluated when the check fails, which is exactly when
            // found holds a value.
            EXPECT_FALSE(found) << *found;
            // The refusal names every place it looked in.
            if (c.named) {
                EXPECT_NE(refusal.find(named.string()), std::string::npos) << refusal;
            } else {
                EXPECT_NE(refusal.find(working.string()), std::string::npos) << refusal;
                EXPECT_NE(refusal.find(installed.string()), std::string::npos) << refusal;
            }
            continue;
        }
        ASSERT_TRUE(found) << refusal;
        const std::string chosen = c.chosen;
        const std::filesystem::path expected = chosen == "named" ? named : chosen == "working" ? working : installed;
        // A relative result is resolved against the working directory that was current during the
        // search; an absolute one passes through the / operator unchanged.
        EXPECT_TRUE(std::filesystem::equivalent(working / *found, expected)) << *found;
    }
}

// A folder named tekno.xm is not the module.
TEST(Data_Folder, WantsTheModuleToBeAFile) {
    Temp_Dir root;
    std::filesystem::create_directories(root.path / "named" / "tekno.xm");
    // The named folder holds tekno.xm only as a directory, so the search must refuse it.
    EXPECT_THROW(Find_Data_Folder((root.path / "named").string(), root.path / "installed"), std::runtime_error);
}
