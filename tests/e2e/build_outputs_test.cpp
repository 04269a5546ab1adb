// What a build writes, under hostile conditions: builds of same-named
// programs into one directory at once, outputs aimed at the build's own
// inputs or at device nodes, and builds killed at random moments. Nothing a
// build touches may be lost or corrupted, and nothing may be left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/workdir.h"

namespace tavoc::test {
namespace {

namespace fs = std::filesystem;

// A program of `n` motion statements whose records depend on `seed`.
std::string program(int n, int seed) {
    std::string s = "plc_program:\n  var1 = 1\nend\nprog1:\n";
    for (int i = 0; i < n; ++i) s += "  delay(" + std::to_string(1 + (i * seed) % 500) + ")\n";
    return s + "end\n";
}

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        out.push_back(fs::relative(e.path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

// The header of a download file matches its records: whole, not a mix.
bool whole_download_file(const std::string& lod) {
    if (lod.size() < 50) return false;
    uint32_t records = 0;
    size_t p = 50;
    while (p + 2 <= lod.size()) {
        p += 2 + 2 * static_cast<uint8_t>(lod[p + 1]);
        ++records;
    }
    return p == lod.size() && header_u32(lod, 8) == records;
}

TEST(BuildOutputs, SameNamedProgramsBuiltAtOnceEachLeaveAWholeFile) {
    WorkDir dir;
    fs::create_directories(dir.path() + "/a");
    fs::create_directories(dir.path() + "/b");
    dir.write("a/prog.hll", program(30000, 7));
    dir.write("b/prog.hll", program(20000, 11));
    const std::string tavo = tavo_command();
    std::string expected[2];
    for (int k = 0; k < 2; ++k) {
        std::string src = k == 0 ? "a/prog.hll" : "b/prog.hll";
        ASSERT_EQ(dir.run(tavo + " build " + src + " -o ref" + std::to_string(k)).status, 0);
        expected[k] = dir.read("ref" + std::to_string(k) + "/prog.LOD");
    }
    // Two different programs and two identical builds, all at once.
    dir.write("race.sh", "t=" + tavo +
                             "\n$t build a/prog.hll -o out & $t build b/prog.hll -o out &\n"
                             "$t build a/prog.hll -o same & $t build a/prog.hll -o same &\n"
                             "s=0; for j in 1 2 3 4; do wait -n || s=1; done; exit $s\n");
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        Outcome r = dir.run("bash race.sh");
        EXPECT_EQ(r.status, 0) << r.err;
        std::string lod = dir.read("out/prog.LOD");
        EXPECT_TRUE(lod == expected[0] || lod == expected[1]);
        EXPECT_TRUE(whole_download_file(lod));
        EXPECT_TRUE(dir.read("same/prog.LOD") == expected[0]);
        EXPECT_EQ(names_in(dir.path() + "/out"),
                  (std::vector<std::string>{"prog.LOD", "prog.LST"}));
        EXPECT_EQ(names_in(dir.path() + "/same"),
                  (std::vector<std::string>{"prog.LOD", "prog.LST"}));
    }
}

// Every output option aimed at every input of the build, by its name or
// through a hard link: refused with status 2, and nothing is written.
TEST(BuildOutputs, OutputsThatNameAnInputAreRefused) {
    WorkDir dir;
    fs::create_directories(dir.path() + "/hll");
    dir.write("prog.hll", "#include \"inc.hll\"\nplc_program:\n  m(3)\nend\n");
    dir.write("inc.hll", "  offset(4)\n");
    dir.write("hll/system.lib", "#start_macro\nm(amount)\n  var2 = amount\n#end_macro\n");
    dir.write("opts.reg", "REGEDIT4\n");
    fs::create_hard_link(dir.path() + "/inc.hll", dir.path() + "/twin.hll");
    const std::vector<std::string> inputs = {"prog.hll", "inc.hll", "twin.hll", "hll/system.lib",
                                             "opts.reg"};
    const std::vector<std::string> options = {"--log", "--depfile", "--report"};
    const std::string build = tavo_command() + " build --options opts.reg prog.hll ";
    std::vector<std::string> commands;
    for (const std::string& option : options)
        for (const std::string& input : inputs) commands.push_back(build + option + " " + input);
    for (const std::string& input : inputs)
        commands.push_back(tavo_command() + " report --options opts.reg prog.hll -o " + input);
    // Two outputs of one build that are one file.
    commands.push_back(build + "--log x.txt --depfile x.txt");
    commands.push_back(build + "--report prog.LOD");
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        std::vector<std::string> before = names_in(dir.path());
        std::string texts[] = {dir.read("prog.hll"), dir.read("inc.hll"),
                               dir.read("hll/system.lib"), dir.read("opts.reg")};
        Outcome r = dir.run(command);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(names_in(dir.path()), before);
        EXPECT_EQ(dir.read("prog.hll"), texts[0]);
        EXPECT_EQ(dir.read("inc.hll"), texts[1]);
        EXPECT_EQ(dir.read("hll/system.lib"), texts[2]);
        EXPECT_EQ(dir.read("opts.reg"), texts[3]);
    }
}

// The names a command creates, renames or removes in `dir` while it runs.
std::set<std::string> names_touched(const WorkDir& dir, const std::string& command) {
    std::set<std::string> names;
    int fd = inotify_init1(IN_NONBLOCK);
    if (fd < 0) return names;
    inotify_add_watch(fd, dir.path().c_str(),
                      IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_CLOSE_WRITE);
    dir.run(command);
    alignas(inotify_event) char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) {
        for (char* p = buf; p < buf + n;) {
            auto* e = reinterpret_cast<inotify_event*>(p);
            if (e->len > 0) names.insert(e->name);
            p += sizeof(inotify_event) + e->len;
        }
    }
    close(fd);
    return names;
}

// A run owns its documented files only: beside the source, a file of every
// name a run creates or passes through (seen while one runs) and of the
// names such files could plausibly have is left as it was, and the run
// still succeeds.
TEST(BuildOutputs, FilesARunDoesNotOwnAreLeftAlone) {
    const std::vector<std::string> tavoc_files = {"prog.LOD",     "prog.LST",     "prog.TMP",
                                                  "prog.TM1",     "prog.TRB",     "WINDOWS.TXT",
                                                  "TAVOCERR.TMP", "TAVOCWRN.TMP", "TAVOCOK.TMP"};
    struct Case {
        std::string command;
        std::vector<std::string> owned;  // what the run may write
    };
    const Case cases[] = {
        {tavoc_command() + " prog", tavoc_files},
        {tavoc_command() + " prog /turbo", tavoc_files},
        {tavo_command() + " build prog.hll", {"prog.LOD", "prog.LST"}},
    };
    auto setup = [](const WorkDir& dir) {
        fs::create_directories(dir.path() + "/hll");
        // Long enough for the preparation chain to pass a file on.
        dir.write("prog.hll",
                  "#include \"inc.hll\"\n" + program(2000, 3) + "prog2:\n  m(3)\nend\n");
        dir.write("inc.hll", "  offset(4)\n");
        dir.write("hll/system.lib", "#start_macro\nm(amount)\n  var2 = amount\n#end_macro\n");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::set<std::string> names;
        {
            WorkDir seen;
            setup(seen);
            names = names_touched(seen, c.command);
            EXPECT_TRUE(seen.exists("prog.LOD"));
        }
        for (const std::string& owned : tavoc_files) {
            for (const char* form : {"%s.part", ".%s.part", "%s.tmp", "%s~"}) {
                char name[64];
                snprintf(name, sizeof name, form, owned.c_str());
                names.insert(name);
            }
            names.insert(owned);
        }
        for (const std::string& owned : c.owned) names.erase(owned);
        WorkDir dir;
        setup(dir);
        std::map<std::string, std::string> before;
        for (const std::string& name : names) {
            if (name == "prog.hll" || name == "inc.hll") continue;
            dir.write(name, "a file of the user's: " + name + "\n");
        }
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            if (e.is_regular_file())
                before[fs::relative(e.path(), dir.path()).string()] =
                    dir.read(fs::relative(e.path(), dir.path()).string());
        Outcome r = dir.run(c.command);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(dir.exists("prog.LOD"));
        for (const auto& [name, text] : before) {
            if (std::find(c.owned.begin(), c.owned.end(), name) != c.owned.end()) continue;
            EXPECT_TRUE(dir.exists(name)) << name;
            if (dir.exists(name)) {
                EXPECT_EQ(dir.read(name), text) << name;
            }
        }
    }
}

// Old outputs written over: they keep their permissions, and a second name
// of the old download file goes on naming the file the compiler writes:
// tavoc writes that file itself (its other names see the new content), a
// build puts a new file in its place (the other name keeps the old one).
TEST(BuildOutputs, OldOutputsKeepTheirPermissions) {
    struct Case {
        std::string command;
        bool twin_follows;
    };
    const Case cases[] = {{tavoc_command() + " prog", true},
                          {tavo_command() + " build prog.hll", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        WorkDir dir;
        dir.write("prog.hll", program(3000, 3));
        ASSERT_EQ(dir.run(c.command).status, 0);
        const std::string lod = dir.read("prog.LOD"), lst = dir.read("prog.LST");
        dir.write("prog.hll", program(3000, 5));
        chmod((dir.path() + "/prog.LST").c_str(), 0600);
        chmod((dir.path() + "/prog.LOD").c_str(), 0640);
        fs::create_hard_link(dir.path() + "/prog.LOD", dir.path() + "/twin.LOD");
        std::vector<std::string> before = names_in(dir.path());
        Outcome r = dir.run(c.command);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(dir.read("prog.LOD"), lod);
        EXPECT_TRUE(whole_download_file(dir.read("prog.LOD")));
        EXPECT_EQ(dir.read("twin.LOD"), c.twin_follows ? dir.read("prog.LOD") : lod);
        EXPECT_NE(dir.read("prog.LST"), lst);
        EXPECT_EQ(fs::status(dir.path() + "/prog.LST").permissions(),
                  fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(fs::status(dir.path() + "/prog.LOD").permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        EXPECT_EQ(names_in(dir.path()), before);
    }
}

// Device nodes of the build's own (the null and the full device) and a FIFO
// as outputs: written through, never replaced by a regular file. A device
// that cannot take the output fails the build with the reason, and then
// nothing else lands either.
TEST(BuildOutputs, OutputsThatAreNoRegularFileAreWrittenThrough) {
    if (geteuid() != 0) GTEST_SKIP() << "making device nodes needs root";
    WorkDir dir;
    dir.write("prog.hll", program(10, 3));
    const std::string null_dev = dir.path() + "/null", full_dev = dir.path() + "/full";
    if (mknod(null_dev.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        mknod(full_dev.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "no device nodes here";
    fs::create_directories(dir.path() + "/devout");
    ASSERT_EQ(mknod((dir.path() + "/devout/prog.LOD").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    const std::string tavo = tavo_command();
    struct Case {
        std::string args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"build prog.hll --depfile null --log null --report null", 0, ""},
        {"build prog.hll -o devout", 0, ""},
        {"report prog.hll -o null", 0, ""},
        {"build prog.hll --report full", 2,
         "full: cannot write the output: No space left on device"},
        {"report prog.hll -o full", 2, "full: cannot write the output: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        fs::remove(dir.path() + "/prog.LOD");
        Outcome r = dir.run(tavo + " " + c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        for (const std::string& dev : {null_dev, full_dev, dir.path() + "/devout/prog.LOD"})
            EXPECT_TRUE(fs::is_character_file(dev)) << dev;
        // A failed build lands nothing: no fresh download file.
        EXPECT_EQ(dir.exists("prog.LOD"), c.status == 0 &&
                                              c.args.rfind("build prog.hll ", 0) == 0 &&
                                              c.args.find("-o") == std::string::npos);
    }
    // A FIFO with a reader takes the depfile.
    ASSERT_EQ(mkfifo((dir.path() + "/dep.fifo").c_str(), 0644), 0);
    Outcome r = dir.run("true; (cat dep.fifo > dep.txt &); timeout 20 " + tavo +
                        " build prog.hll --depfile dep.fifo");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_fifo(dir.path() + "/dep.fifo"));
    for (int i = 0; i < 100 && dir.read("dep.txt").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(dir.read("dep.txt").rfind("prog.LOD prog.LST: prog.hll", 0), 0u)
        << dir.read("dep.txt");
}

// Builds and checks killed at random moments, with a private TMPDIR: no
// working file is left there, and the output directory holds nothing but
// whole outputs (SIGKILL) or nothing new at all.
TEST(BuildOutputs, KilledBuildsLeaveNothingBehind) {
    WorkDir dir;
    dir.write("prog.hll", program(200000, 5));
    fs::create_directories(dir.path() + "/tmp");
    fs::create_directories(dir.path() + "/out");
    std::mt19937 rng(42);
    const std::string tavo = TAVO_BINARY;
    int killed = 0;
    for (int round = 0; round < 16; ++round) {
        const bool check = round % 4 == 3;
        const int sig = round % 2 == 0 ? SIGKILL : SIGTERM;
        SCOPED_TRACE(std::to_string(round) + (sig == SIGKILL ? " SIGKILL" : " SIGTERM"));
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("TMPDIR", (dir.path() + "/tmp").c_str(), 1);
            if (chdir(dir.path().c_str()) != 0) _exit(127);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 2);
            if (check)
                execl(tavo.c_str(), tavo.c_str(), "check", "prog.hll", nullptr);
            else
                execl(tavo.c_str(), tavo.c_str(), "build", "prog.hll", "-o", "out", "--depfile",
                      "out/prog.d", "--log", "out/prog.log", "--report", "out/prog.html", nullptr);
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + rng() % 200));
        kill(pid, sig);
        int st = 0;
        waitpid(pid, &st, 0);
        if (WIFSIGNALED(st)) ++killed;
        EXPECT_EQ(names_in(dir.path() + "/tmp"), std::vector<std::string>{});
        std::vector<std::string> out = names_in(dir.path() + "/out");
        for (const std::string& name : out) {
            EXPECT_EQ(name.find(".part"), std::string::npos) << name;
            EXPECT_NE(name[0], '.') << name;
        }
        if (dir.exists("out/prog.LOD")) {
            EXPECT_TRUE(whole_download_file(dir.read("out/prog.LOD")));
        }
        fs::remove_all(dir.path() + "/out");
        fs::create_directories(dir.path() + "/out");
    }
    EXPECT_GT(killed, 4);  // most rounds met a running build
}

}  // namespace
}  // namespace tavoc::test
