#pragma once

// A list of files copied from one folder into another by a few threads that
// each take the next file themselves, so no copy waits for a hand-over. The
// caller takes the results in list order and watches each copy for a stall
// as copy_file_guarded() does; a thread stuck in a stalled copy is left
// behind and another takes its place.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/copy/stall_guarded_copy.h"

namespace kestrova {

// Files whose copy goes below another folder than the list's destination
// folder, by relative path text.
using CopyFolderOverrides = std::unordered_map<std::string, std::filesystem::path>;

class CopyCrew {
public:
    // Starts copying at once: each relative path (as text) from
    // `source_folder` to the same place below `destination_folder`, with the
    // copy settings of `options` (its progress callback and limits are the
    // caller's, given to take_next()); a file of `overrides` goes to the
    // same place below its own folder instead.
    CopyCrew(std::filesystem::path source_folder, std::filesystem::path destination_folder,
             std::vector<std::string> relative_paths, const CopyOptions& options,
             std::size_t threads, CopyFolderOverrides overrides = {});
    // Hands out no further file; a copy under way that was not taken is
    // given up and never lands at its destination.
    ~CopyCrew();
    // What the destructor does, earlier.
    void stop();

    CopyCrew(const CopyCrew&) = delete;
    CopyCrew& operator=(const CopyCrew&) = delete;

    // Waits for the next file's copy, in list order, and answers its result.
    CopyResult take_next(const CopyOptions& options);

    // How many files a thread has taken up so far. After a cancel no thread
    // takes another, so the files from here on were never begun.
    std::size_t started() const;

    // Waits up to `limit` for every thread to end its copy (one stuck in a
    // stalled or abandoned copy aside); true when none is left.
    bool wait_until_idle(std::chrono::milliseconds limit);

private:
    struct Shared;

    static void copy_in_turn(const std::shared_ptr<Shared>& shared);
    void start_thread();

    std::shared_ptr<Shared> shared_;
    std::size_t taken_ = 0;
};

}  // namespace kestrova
