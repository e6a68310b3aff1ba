#pragma once

// Where the program finds its images (the window and tray icon, the splash
// image), and how the desktop entries that it writes name its icon.
//
//   installed      {prefix}/bin/kestrova with its images in
//                  {prefix}/share/kestrova; the icon theme holds the
//                  application's icon by its name
//   build folder   the images beside the executable, and no icon in any
//                  theme, so the entries name the image by its path
//
// An executable whose {prefix}/share/kestrova holds the icon image counts
// as installed; any other stands in a build folder.

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrova::platform {

// The image that the desktop entries of a build folder name as their icon.
inline constexpr std::string_view kIconImageFileName = "kvx_icon.png";

// The application's icon in the icon theme (share/icons/hicolor/*/apps), the
// desktop's id of the application.
inline constexpr std::string_view kApplicationIconName = "app.kestrova.Kestrova";

struct ResourceFolder {
    std::filesystem::path folder;
    bool installed = false;
};

// The folder of the images of the executable in `executable_folder`.
ResourceFolder resource_folder_of(const std::filesystem::path& executable_folder);

// The icon that a desktop entry starting `executable` names: the icon
// theme's name when installed, the image's path otherwise.
std::string desktop_icon_of(const std::filesystem::path& executable);

}  // namespace kestrova::platform
