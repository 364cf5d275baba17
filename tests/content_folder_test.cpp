// The textbook folder on the command line: entered before anything else, and
// taken off the arguments that Qt then reads.
#include "platform/files/content_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A command line as main() receives it: argv[argc] is a null pointer.
struct CommandLine {
    // The pointers lead into the buffers of the strings member, so that vector must not change
    // after this, and a copied CommandLine would still point into the original.
    explicit CommandLine(std::vector<std::string> arguments) : strings(std::move(arguments))
    {
        for (auto& s : strings)
            pointers.push_back(s.data());
        pointers.push_back(nullptr);
        argc = static_cast<int>(strings.size());
    }

    // Reads through the pointers and argc, which the call under test may change; strings keeps the
    // command line as first given.
    std::vector<std::string> left() const { return {pointers.begin(), pointers.begin() + argc}; }

    std::vector<std::string> strings;
    std::vector<char*> pointers;
    int argc;
};

// The working directory belongs to the whole process, so it is saved before each test and restored
// after it. The process id keeps parallel runs out of each other's folders.
class ContentFolder : public testing::Test {
protected:
    void SetUp() override
    {
        start = fs::current_path();
        root = fs::temp_directory_path() / ("pelomi-folder-" + std::to_string(getpid()));
        fs::create_directories(root / "课本 3B");
        std::ofstream(root / "page.JPG") << "not a folder";
    }

    void TearDown() override
    {
        // Leave the folder before deleting it: otherwise the process would stand in a removed
        // directory and the next current_path() would fail.
        fs::current_path(start);
        fs::remove_all(root);
    }

    fs::path start;
    fs::path root;
};

TEST_F(ContentFolder, ArgumentsWithoutAFolderAreLeftAsTheyAre)
{
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"pelomi"},
             {"pelomi", "-platform", "xcb"}, {"pelomi", "--no-such-option"}}) {
        CommandLine line(arguments);
        // No value means no error, whether or not a folder was given; the working directory tells
        // the two apart.
        EXPECT_EQ(enterContentFolder(line.argc, line.pointers.data()), std::nullopt);
        EXPECT_EQ(line.left(), arguments);
        EXPECT_EQ(line.pointers[line.argc], nullptr);
        EXPECT_EQ(fs::current_path(), start);
    }
}

TEST_F(ContentFolder, AFolderBecomesTheWorkingDirectoryAndLeavesTheRestForQt)
{
    const std::string folder = (root / "课本 3B").string();
    CommandLine line({"pelomi", folder, "-platform", "xcb"});
    EXPECT_EQ(enterContentFolder(line.argc, line.pointers.data()), std::nullopt);
    EXPECT_EQ(fs::current_path(), fs::path(folder));
    // Taking the folder out lowers argc from 4 to 3 and closes the gap, with the null pointer
    // moved up behind the last argument.
    EXPECT_EQ(line.left(), (std::vector<std::string>{"pelomi", "-platform", "xcb"}));
    EXPECT_EQ(line.pointers[line.argc], nullptr);
}

TEST_F(ContentFolder, AFolderThatCannotBeEnteredIsNamedInOneLine)
{
    struct Case {
        std::string folder;
        std::string reason;
    };
    // An empty argument counts as a folder that cannot be found; it is not skipped.
    for (const Case& c : {Case{(root / "missing").string(), "No such file or directory"},
             Case{(root / "page.JPG").string(), "Not a directory"}, Case{"", "No such file or directory"}}) {
        CommandLine line({"pelomi", c.folder});
        const auto message = enterContentFolder(line.argc, line.pointers.data());
        ASSERT_TRUE(message) << c.folder;
        EXPECT_NE(message->find('"' + c.folder + '"'), std::string::npos) << *message;
        EXPECT_NE(message->find(c.reason), std::string::npos) << *message;
        EXPECT_EQ(message->find('\n'), std::string::npos) << *message;
        // A failed attempt must leave the process where it started.
        EXPECT_EQ(fs::current_path(), start);
    }
}

} // namespace
