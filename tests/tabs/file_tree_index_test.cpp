// The Recovery tab's compact index of the catalogue's tree: the same tree
// as the engine's directory tree for the same file nodes, clashes included,
// and the search over every entry's item text.

#include "tabs/file_tree_index.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "engine/catalogue/directory_tree.h"

namespace kestrova {
namespace {

using Node = FileTreeIndex::Node;

FileTreeIndex index_of(const std::vector<FileNode>& nodes) {
    FileTreeIndex index;
    for (const FileNode& node : nodes) {
        index.add({node.id, node.is_deleted, node.relative_path, node.source_directory});
    }
    index.finish();
    return index;
}

// Both trees as one text per entry in pre-order: depth, name, and for a
// file its id, source folder, relative path and whether it is deleted.
void describe(const DirectoryTree& level, int depth, std::vector<std::string>& lines) {
    for (const auto& [name, entry] : level) {
        std::string line = std::to_string(depth) + " " + name;
        if (entry.file) {
            line += " = " + std::to_string(entry.file->id) + " " + entry.file->source_directory +
                    " " + entry.file->relative_path + (entry.file->is_deleted ? " deleted" : "");
        }
        lines.push_back(line);
        describe(entry.children, depth + 1, lines);
    }
}

void describe(const FileTreeIndex& index, Node folder, int depth, std::vector<std::string>& lines) {
    for (const Node node : index.children(folder)) {
        std::string line = std::to_string(depth) + " " + std::string(index.name(node));
        if (!FileTreeIndex::is_folder(node)) {
            const FileNode file = index.file_node(node);
            line += " = " + std::to_string(file.id) + " " + file.source_directory + " " +
                    file.relative_path + (file.is_deleted ? " deleted" : "");
        }
        lines.push_back(line);
        describe(index, node, depth + 1, lines);
    }
}

TEST(FileTreeIndexTest, HoldsTheTreeTheEngineBuildsForTheSameNodes) {
    struct Case {
        const char* name;
        std::vector<FileNode> nodes;
    };
    const Case cases[] = {
        {"two source folders, byte order",
         {{1, true, false, "b.txt", "/home/u/docs"},
          {2, true, true, "Sub/a.txt", "/home/u/docs"},
          {3, true, false, "B.txt", "/home/u/docs"},
          {4, true, false, "x/y/z.txt", "/srv/data"}}},
        {"a folder wins over a file of its name, either order",
         {{1, true, false, "a", "/s"},
          {2, true, false, "a/inner.txt", "/s"},
          {3, true, false, "b/inner.txt", "/s"},
          {4, true, false, "b", "/s"}}},
        {"nested source folders: the greater id, then the greater source folder",
         {{5, true, false, "in/f.txt", "/s"},
          {7, true, false, "f.txt", "/s/in"},
          {9, true, false, "g.txt", "/s/in"},
          {9, true, false, "in/g.txt", "/s"}}},
        {"empty and dot components",
         {{1, true, false, "x/./y.txt", "/s"},
          {2, true, false, "x//z.txt", "/s"},
          {3, true, false, "w/", "/s"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirectoryTree tree;
        for (const FileNode& node : c.nodes) {
            add_to_directory_tree(tree, node);
        }
        std::vector<std::string> expected;
        describe(tree, 0, expected);
        std::vector<std::string> actual;
        describe(index_of(c.nodes), FileTreeIndex::kRoot, 0, actual);
        EXPECT_EQ(actual, expected);
    }
}

TEST(FileTreeIndexTest, FindsFilesFoldersAndTheirPaths) {
    const FileTreeIndex index = index_of({{4, true, false, "Sub/a.txt", "/home/u/docs"},
                                          {4, true, false, "Sub/a.txt", "/srv/data"},
                                          {6, true, false, "in/f.txt", "/home/u"},
                                          {7, true, false, "f.txt", "/home/u/in"}});
    EXPECT_EQ(index.source_directories(),
              (std::vector<std::string>{"/home/u", "/home/u/docs", "/home/u/in", "/srv/data"}));
    const auto in_data = index.find_file(4, "/srv/data");
    ASSERT_TRUE(in_data);
    EXPECT_EQ(index.file_node(*in_data).source_directory, "/srv/data");
    EXPECT_EQ(index.components(index.parent(*in_data)),
              (std::vector<std::string>{"/", "srv", "data", "Sub"}));
    EXPECT_FALSE(index.find_file(6, "/home/u")) << "lost its place to id 7";
    EXPECT_FALSE(index.find_file(4, "/elsewhere"));
}

TEST(FileTreeIndexTest, SearchesEveryEntrysWholeTextInPreOrder) {
    const FileTreeIndex index = index_of({{1, true, false, "Reports/q1.txt", "/s"},
                                          {2, true, true, "Reports/old.txt", "/s"},
                                          {3, true, false, "notes.txt", "/s"},
                                          {4, true, false, "deep/er/still/report.md", "/s"}});
    const auto names = [&index](const char* text) {
        QStringList found;
        for (const Node node : index.matches(QString::fromUtf8(text))) {
            found.append(QString::fromUtf8(index.name(node).data(),
                                           static_cast<qsizetype>(index.name(node).size())));
        }
        return found;
    };
    struct Case {
        const char* text;
        QStringList found;
    };
    const Case cases[] = {
        // Lower-cased texts: the caller lowers the search text.
        {"report", {"Reports", "report.md"}},
        {"Report", {}},
        {"txt", {"old.txt", "q1.txt", "notes.txt"}},
        // The marks and " [DELETED]" are part of the text.
        {"[deleted]", {"old.txt"}},
        {"📁 ", {"/", "s", "Reports", "deep", "er", "still"}},
        // No match runs from one entry's text into the next one's.
        {"txt  📄", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(names(c.text), c.found);
    }
}

// A damaged catalogue's name may hold a NUL, which ends an entry's text in
// the search: the entries after it are still found as themselves.
TEST(FileTreeIndexTest, ANameHoldingANulLeavesTheOtherEntriesFoundAsThemselves) {
    const FileTreeIndex index = index_of(
        {{1, true, false, std::string("a\0b.txt", 7), "/s"}, {2, true, false, "c.txt", "/s"}});
    const auto found = index.matches(u"c.txt");
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(index.file_node(found.front()).id, 2);
    EXPECT_EQ(index.matches(u"a?b").size(), 1U);
}

}  // namespace
}  // namespace kestrova
