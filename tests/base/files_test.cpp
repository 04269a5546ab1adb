// Writing over old files on disk: a file of one name is replaced by a new
// one (which keeps its permissions, owner and group), every other kind is
// written as truncation would write it, and nothing is left beside them.
#include "base/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/workdir.h"

namespace tavoc::test {
namespace {

namespace fs = std::filesystem;

struct stat stat_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

bool write_through(FileSystem& files, const std::string& name, const std::string& text,
                   const char* mode = "w") {
    FILE* f = files.open(name, mode);
    if (!f) return false;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    return fclose(f) == 0 && ok;
}

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(DiskFiles, WritingOverAnOldFileLooksLikeTruncatingIt) {
    // Larger than what is freed at once, so a helper thread frees it.
    const std::string old_text(3 << 20, 'o');
    const std::string new_text = "new content\n";
    struct Case {
        const char* what;
        // Makes "out" (and more); a reason when it cannot here.
        std::function<std::string(const WorkDir&)> make;
        bool replaced;                   // a new file, or the old one truncated
        std::vector<std::string> names;  // the directory afterwards
        std::string shared;              // another name that sees the new content
    };
    auto plain = [&](mode_t mode) {
        return [&, mode](const WorkDir& d) {
            d.write("out", old_text);
            chmod((d.path() + "/out").c_str(), mode);
            return std::string();
        };
    };
    const Case cases[] = {
        {"one name, private", plain(0640), true, {"out"}, ""},
        {"one name, read-only", plain(0444), true, {"out"}, ""},
        {"a second name",
         [&](const WorkDir& d) {
             d.write("out", old_text);
             fs::create_hard_link(d.path() + "/out", d.path() + "/twin");
             return std::string();
         },
         false,
         {"out", "twin"},
         "twin"},
        {"an extended attribute",
         [&](const WorkDir& d) {
             d.write("out", old_text);
             return setxattr((d.path() + "/out").c_str(), "user.tavo", "1", 1, 0) == 0
                        ? ""
                        : "no extended attributes here";
         },
         false,
         {"out"},
         ""},
        {"a symbolic link",
         [&](const WorkDir& d) {
             d.write("target", old_text);
             fs::create_symlink("target", d.path() + "/out");
             return std::string();
         },
         false,
         {"out", "target"},
         "target"},
        {"another owner and group",
         [&](const WorkDir& d) {
             d.write("out", old_text);
             return chown((d.path() + "/out").c_str(), 1234, 4321) == 0
                        ? ""
                        : "giving a file away needs root";
         },
         true,
         {"out"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        std::string cannot = c.make(dir);
        if (!cannot.empty()) {
            std::printf("skipped (%s): %s\n", c.what, cannot.c_str());
            continue;
        }
        const std::string out = dir.path() + "/out";
        struct stat link_before = stat_of(out), before{};
        ASSERT_EQ(stat(out.c_str(), &before), 0);
        DiskFileSystem files(dir.path());
        if (geteuid() != 0 && !(before.st_mode & S_IWUSR)) {
            // Not written, as truncation would not be.
            EXPECT_FALSE(write_through(files, "out", new_text));
            EXPECT_EQ(dir.read("out"), old_text);
            continue;
        }
        // A reader of the old file goes on reading it when it was replaced,
        // and reads the new content where it was truncated.
        int reader = open(out.c_str(), O_RDONLY);
        ASSERT_TRUE(write_through(files, "out", new_text));
        EXPECT_EQ(dir.read("out"), new_text);
        if (!c.shared.empty()) {
            EXPECT_EQ(dir.read(c.shared), new_text);
        }
        struct stat link_after = stat_of(out), after{};
        ASSERT_EQ(stat(out.c_str(), &after), 0);
        EXPECT_EQ(S_ISLNK(link_after.st_mode), S_ISLNK(link_before.st_mode));
        EXPECT_EQ(after.st_ino != before.st_ino, c.replaced);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(names_in(dir.path()), c.names);
        char first = 0;
        EXPECT_EQ(pread(reader, &first, 1, 0), 1);
        EXPECT_EQ(first, c.replaced ? 'o' : 'n');
        close(reader);
    }
}

TEST(DiskFiles, AFileMadeAnewCanBeReadBack) {
    WorkDir dir;
    dir.write("out", "old content that is longer\n");
    DiskFileSystem files(dir.path());
    FILE* f = files.open("out", "w+");
    ASSERT_NE(f, nullptr);
    fputs("fresh\n", f);
    rewind(f);
    char line[64] = {};
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "fresh\n");
    fclose(f);
    // A name that is not there is created as ever, an exclusive one not twice.
    EXPECT_TRUE(write_through(files, "other", "x"));
    EXPECT_FALSE(write_through(files, "other", "y", "wx"));
    EXPECT_EQ(dir.read("other"), "x");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"other", "out"}));
}

// The file systems that keep a table of names open them as fopen does:
// reading wants the file, "x" refuses one that is there, "w" gives the name a
// new file (another name of the old one keeps its content), "a" adds to it.
// A name is found again as it was written, however its slashes are doubled.
TEST(NamedFiles, OpenAsFopenDoes) {
    WorkDir dir;
    MemoryFileSystem memory;
    AnonymousFileSystem anonymous(dir.path());
    for (FileSystem* files :
         {static_cast<FileSystem*>(&memory), static_cast<FileSystem*>(&anonymous)}) {
        SCOPED_TRACE(files == &memory ? "memory" : "anonymous");
        std::string text;
        errno = 0;
        EXPECT_EQ(files->open("none", "r"), nullptr);
        EXPECT_EQ(errno, ENOENT);
        ASSERT_TRUE(write_through(*files, "a", "one"));
        EXPECT_FALSE(write_through(*files, "a", "two", "wx"));
        EXPECT_EQ(errno, EEXIST);
        ASSERT_TRUE(files->link("a", "b"));
        ASSERT_TRUE(write_through(*files, "a", "new"));
        ASSERT_TRUE(write_through(*files, "a", "+", "a"));
        ASSERT_TRUE(files->read_all("a", text));
        EXPECT_EQ(text, "new+");
        ASSERT_TRUE(files->read_all("b", text));
        EXPECT_EQ(text, "one");
        ASSERT_TRUE(write_through(*files, "d//./f", "deep"));
        ASSERT_TRUE(files->read_all("d//./f", text));
        EXPECT_EQ(text, "deep");
        ASSERT_TRUE(files->read_all("d/f", text));
        EXPECT_EQ(text, "deep");
    }
    // In memory, a name with files below it is a directory.
    errno = 0;
    EXPECT_EQ(memory.open("d", "r"), nullptr);
    EXPECT_EQ(errno, EISDIR);
}

// Putting a finished output in the place of an old one: the old file's
// permissions stay, another name of it keeps the old content (the name was
// given a new file), and a directory in the place is left alone.
TEST(DiskFiles, APublishedFileTakesThePlaceOfTheOldOne) {
    WorkDir dir;
    dir.write("out", std::string(2 << 20, 'o'));
    chmod((dir.path() + "/out").c_str(), 0600);
    fs::create_hard_link(dir.path() + "/out", dir.path() + "/twin");
    dir.write("taken/kept", "a file of the user's\n");
    AnonymousFileSystem held(dir.path());
    ASSERT_TRUE(write_through(held, "a", "new content\n"));
    ASSERT_TRUE(write_through(held, "b", "other content\n"));
    ASSERT_TRUE(held.publish("a", dir.path() + "/out"));
    EXPECT_EQ(dir.read("out"), "new content\n");
    EXPECT_EQ(stat_of(dir.path() + "/out").st_mode & 07777, 0600u);
    EXPECT_EQ(dir.read("twin"), std::string(2 << 20, 'o'));
    EXPECT_FALSE(held.publish("b", dir.path() + "/taken"));
    EXPECT_TRUE(fs::is_directory(dir.path() + "/taken"));
    EXPECT_EQ(dir.read("taken/kept"), "a file of the user's\n");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"out", "taken", "twin"}));
}

}  // namespace
}  // namespace tavoc::test
