#pragma once

// A world of its own for a benchmark driver, so that the tab it drives
// never touches the user's settings or folders.

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace kestrova::bench {

// Points HOME, the XDG folders, APPDATA and TMPDIR at a new folder in /tmp,
// makes the shutdown command harmless and the Qt platform offscreen (unless
// one is chosen); returns the folder, which the caller removes at the end.
inline std::filesystem::path isolate() {
    char folder[] = "/tmp/kestrova-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                             "XDG_RUNTIME_DIR", "APPDATA", "TMPDIR"}) {
        setenv(name, folder, 1);
    }
    setenv("KESTROVA_SHUTDOWN_COMMAND", "true", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return folder;
}

}  // namespace kestrova::bench
