#pragma once

// Shared by the systems' set-ups of the test world.

#include <filesystem>

namespace kestrova::test {

// Records the root of this process's temporary world.
void set_isolated_root(const std::filesystem::path& root);

}  // namespace kestrova::test
