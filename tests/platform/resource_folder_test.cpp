// The images' folder of an installed program and of one in a build folder,
// in folder trees of the test's own.

#include "platform/resource_folder.h"

#include <gtest/gtest.h>

#include "platform/path_text.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

TEST(ResourceFolder, InstalledImagesAreInShareKestrovaElseBesideTheExecutable) {
    const fs::path root = test::make_scratch_dir("layouts");
    const fs::path installed = root / "usr" / "share" / "kestrova";
    test::write_file(installed / "kvx_icon.png", "image");
    fs::create_directories(root / "usr" / "bin");
    test::write_file(root / "build" / "bin" / "kvx_icon.png", "image");
    // A share/kestrova without the image is no installation of ours.
    fs::create_directories(root / "other" / "share" / "kestrova");
    test::write_file(root / "other" / "bin" / "kvx_icon.png", "image");

    struct Case {
        fs::path executable_folder;
        fs::path folder;
        bool installed;
    };
    const Case cases[] = {
        {root / "usr" / "bin", installed, true},
        {root / "usr" / "bin" / "", installed, true},
        {root / "build" / "bin", root / "build" / "bin", false},
        {root / "other" / "bin", root / "other" / "bin", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(path_to_utf8(c.executable_folder));
        const ResourceFolder found = resource_folder_of(c.executable_folder);
        EXPECT_EQ(found.folder, c.folder);
        EXPECT_EQ(found.installed, c.installed);
    }

    // Installed, the entries name the icon theme's icon; in the build
    // folder, the image beside the executable.
    EXPECT_EQ(desktop_icon_of(root / "usr" / "bin" / "kestrova"), "app.kestrova.Kestrova");
    EXPECT_EQ(desktop_icon_of(root / "build" / "bin" / "kestrova"),
              path_to_utf8(root / "build" / "bin" / "kvx_icon.png"));
}

}  // namespace
}  // namespace kestrova::platform
