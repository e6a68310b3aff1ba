#include "engine/copy/copy_crew.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

#include "tests/support/eventually.h"
#include "tests/support/test_environment.h"

namespace kestrova {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Every name below `folder`, relative, sorted; temporary copies included.
std::vector<std::string> tree_of(const fs::path& folder) {
    std::vector<std::string> names;
    // Files come and go while this looks: nothing here may throw for one
    // that is gone.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // With an error code, a file that has just vanished simply counts as not regular and is
        // skipped.
        std::error_code gone;
        if (entry.is_regular_file(gone)) {
            names.push_back(entry.path().lexically_relative(folder).string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Waits until `folder` holds exactly `expected`: a thread left behind in a
// copy cleans up when that copy ends.
bool tree_settles_to(const fs::path& folder, const std::vector<std::string>& expected) {
    // tree_of sorts its names and the lists are compared as they are, so `expected` has to be
    // sorted too.
    return test::eventually([&] { return tree_of(folder) == expected; });
}

// Ten polls of 20 ms fit into the stall timeout of 200 ms, so a hanging copy is given up quickly.
// The tests create no subfolders in the destination, so sub and d/e have to be made during the
// copy, below the folder set here.
CopyOptions quick_stall_options(const fs::path& destination) {
    CopyOptions options;
    options.stall_timeout = 200ms;
    options.poll_interval = 20ms;
    options.create_folders_below = destination;
    return options;
}

TEST(CopyCrewTest, AStalledThreadIsReplacedAndEveryOtherFileLandsInOrder) {
    // One thread is the hardest case: hangs.bin is third in the list, so the three files after it
    // can land only if the stuck thread is replaced.
    for (const std::size_t threads : {1u, 2u, 3u}) {
        SCOPED_TRACE(threads);
        const fs::path source = test::make_scratch_dir("source");
        const fs::path destination = test::make_scratch_dir("destination");
        const std::vector<std::string> paths = {"a.txt",     "sub/b.txt", "sub/hangs.bin",
                                                "sub/c.txt", "d/e/f.txt", "g.txt"};
        for (const auto& path : paths) {
            // The size marks the file that hangs: "stall" has 5 bytes, while even the shortest
            // other content, "content of a.txt", has 16.
            test::write_file(source / path,
                             path == "sub/hangs.bin" ? "stall" : "content of " + path);
        }

        // The copy of hangs.bin (5 bytes) stops until the test ends it.
        std::promise<void> release;
        // Each copy of the lambda holds its own shared_future, so a thread left behind can still
        // wait on it after the crew is gone.
        std::shared_future<void> released = release.get_future().share();
        CopyOptions options = quick_stall_options(destination);
        options.copy_primitive = [released](const CopyStreams& streams, std::string* digest) {
            if (streams.source_size == 5) {
                released.wait();
                return std::string("released");
            }
            return copy_bytes(streams, digest);
        };

        {
            CopyCrew crew(source, destination, paths, options, threads);
            for (const auto& path : paths) {
                SCOPED_TRACE(path);
                // Results are taken one per path in list order, although with several threads the
                // copies may finish in another order.
                const CopyResult result = crew.take_next(options);
                if (path == "sub/hangs.bin") {
                    EXPECT_TRUE(result.stalled);
                    EXPECT_FALSE(result.copied);
                } else {
                    EXPECT_TRUE(result.copied) << result.error;
                    EXPECT_EQ(test::read_file(destination / path), "content of " + path);
                }
            }
        }
        // Set only after the crew's scope has closed: if the destructor waited for the stuck
        // thread, the test would hang before this line.
        release.set_value();

        std::vector<std::string> landed;
        std::copy_if(paths.begin(), paths.end(), std::back_inserter(landed),
                     [](const std::string& path) { return path != "sub/hangs.bin"; });
        std::sort(landed.begin(), landed.end());
        EXPECT_TRUE(tree_settles_to(destination, landed));
    }
}

TEST(CopyCrewTest, CopiesNotTakenWhenTheCrewEndsNeverLand) {
    const fs::path source = test::make_scratch_dir("source");
    const fs::path destination = test::make_scratch_dir("destination");
    const std::vector<std::string> paths = {"one.txt", "two.txt", "three.txt", "four.txt"};
    for (const auto& path : paths) {
        test::write_file(source / path, path);
    }
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    CopyOptions options = quick_stall_options(destination);
    options.copy_primitive = [released](const CopyStreams& streams, std::string* digest) {
        // Every copy blocks here, so no file can be finished before the crew ends.
        released.wait();
        return copy_bytes(streams, digest);
    };

    {
        // take_next is never called. With two threads and four files, two copies are under way and
        // the others have not begun when the crew ends.
        CopyCrew crew(source, destination, paths, options, 2);
        // Both threads are inside a copy before the crew ends.
        // Their temporary files.
        ASSERT_TRUE(test::eventually([&] { return tree_of(destination).size() == 2; }));
    }
    // Both threads now go on and copy their bytes, but nobody wants the results any more, so the
    // tree has to become empty.
    release.set_value();
    EXPECT_TRUE(tree_settles_to(destination, {}));
}

// After a cancel no thread takes another file; the copies under way stop and
// remove their files, and the crew says how far it got.
TEST(CopyCrewTest, ACancelStopsTheCrewAfterTheCopiesUnderWay) {
    const fs::path source = test::make_scratch_dir("source");
    const fs::path destination = test::make_scratch_dir("destination");
    std::vector<std::string> paths;
    for (int i = 0; i < 20; ++i) {
        paths.push_back("file" + std::to_string(i) + ".txt");
        test::write_file(source / paths.back(), paths.back());
    }
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    CopyOptions options = quick_stall_options(destination);
    options.stall_timeout = 600s;
    options.copy_primitive = [released](const CopyStreams& streams, std::string* digest) {
        released.wait();
        return copy_bytes(streams, digest);
    };

    CopyCrew crew(source, destination, paths, options, 2);
    ASSERT_TRUE(test::eventually([&] { return tree_of(destination).size() == 2; }));
    options.cancel.request();
    release.set_value();
    for (int i = 0; i < 2; ++i) {
        const CopyResult result = crew.take_next(options);
        EXPECT_TRUE(result.cancelled) << result.copied << " " << result.error;
    }
    EXPECT_EQ(crew.started(), 2u);
    crew.stop();
    EXPECT_TRUE(crew.wait_until_idle(10s));
    EXPECT_EQ(crew.started(), 2u) << "no file begun after the cancel";
    EXPECT_TRUE(tree_settles_to(destination, {}));
}

}  // namespace
}  // namespace kestrova
