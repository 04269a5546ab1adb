// Runs of the compiler on hostile inputs and in hostile working directories,
// and on the inputs the fuzzer found faults with: each shows the outcome
// (log message, markers, exit code) and that the run ends in an orderly way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "compile/pass_context.h"
#include "core/context.h"
#include "core/output.h"
#include "fuzz/fuzz_input.h"
#include "support/workdir.h"

namespace tavoc::test {
namespace {

namespace fs = std::filesystem;

const char kEmptyLogTail[] =
    "\n ***ERROR: PLC program missing\n"
    "\n    0 lines of TAVO instructions\n    0 Warnings\n    1 Errors\n"
    "\n\n Program size = 3 words\n Program checksum = 10022h\n";

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The run got through both passes: the log closes with the summary.
bool has_summary(const std::string& log) {
    return log.find(" Program checksum = ") != std::string::npos;
}

TEST(Hostile, BinarySourceEndsWithErrors) {
    WorkDir dir;
    std::mt19937 rng(7);
    std::string bytes(64 * 1024, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    dir.write("prog.hll", bytes);
    int code = dir.compile("prog");
    EXPECT_TRUE(code == 0 || code == 255) << code;
    EXPECT_EQ(dir.markers(), "EO");
    EXPECT_TRUE(has_summary(dir.read("WINDOWS.TXT")));
    EXPECT_FALSE(dir.exists("prog.TMP"));
}

TEST(Hostile, NulBytesInLines) {
    WorkDir dir;
    dir.write("prog.hll", std::string("\0\0\0\nplc\0_program:\n\0", 20));
    EXPECT_EQ(dir.compile("prog"), 0);
    EXPECT_TRUE(has_summary(dir.read("WINDOWS.TXT")));
    EXPECT_EQ(dir.markers(), "EO");
    EXPECT_FALSE(dir.exists("prog.TMP"));
}

TEST(Hostile, TenMegabyteLines) {
    const std::string big(10 * 1024 * 1024, ' ');
    {
        // Blank pieces of a long line hold nothing: same run as an empty source.
        WorkDir dir;
        dir.write("prog.hll", big + "\n");
        EXPECT_EQ(dir.compile("prog"), 0);
        EXPECT_TRUE(ends_with(dir.read("WINDOWS.TXT"), kEmptyLogTail));
        EXPECT_EQ(dir.markers(), "EO");
    }
    {
        // A line of one endless word: errors, and at worst the error limit.
        WorkDir dir;
        dir.write("prog.hll", std::string(big.size(), 'q') + "\n");
        int code = dir.compile("prog");
        EXPECT_TRUE(code == 0 || code == 255) << code;
        EXPECT_EQ(dir.markers(), "EO");
        EXPECT_TRUE(has_summary(dir.read("WINDOWS.TXT")));
    }
}

// Sources that exist but are no regular file are not read (a directory opens
// but cannot be read, a FIFO or device would block or never end).
TEST(Hostile, SourceThatIsNoRegularFileIsNotFound) {
    struct Case {
        const char* what;
        void (*make)(const WorkDir&);
    };
    const Case cases[] = {
        {"directory", [](const WorkDir& d) { fs::create_directory(d.path() + "/prog.hll"); }},
        {"fifo",
         [](const WorkDir& d) { ASSERT_EQ(mkfifo((d.path() + "/prog.hll").c_str(), 0644), 0); }},
        {"device",
         [](const WorkDir& d) { fs::create_symlink("/dev/zero", d.path() + "/prog.hll"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        c.make(dir);
        EXPECT_EQ(dir.compile("prog"), 0);
        EXPECT_TRUE(ends_with(dir.read("WINDOWS.TXT"), "\n ERROR: prog.HLL file not found!\n\n"));
        EXPECT_EQ(dir.markers(), "EO");
        EXPECT_FALSE(dir.exists("prog.LST"));
    }
}

TEST(Hostile, UnreadableSourceIsNotFound) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
    WorkDir dir;
    dir.write("prog.hll", "plc_program:\nend\n");
    ASSERT_EQ(chmod((dir.path() + "/prog.hll").c_str(), 0), 0);
    EXPECT_EQ(dir.compile("prog"), 0);
    EXPECT_TRUE(ends_with(dir.read("WINDOWS.TXT"), "\n ERROR: prog.HLL file not found!\n\n"));
    EXPECT_EQ(dir.markers(), "EO");
}

// Source names that are hostile in themselves: printf directives, a name
// longer than the language allows, a path that runs through a missing
// directory. None of them is found; the name is logged as typed.
TEST(Hostile, StrangeSourceNames) {
    const std::string names[] = {"%s%n%x.hll", std::string(300, 'n') + ".hll",
                                 "no/such/dir/prog.hll"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        WorkDir dir;
        EXPECT_EQ(dir.compile(name), 0);
        EXPECT_TRUE(
            ends_with(dir.read("WINDOWS.TXT"), "\n ERROR: " + name + " file not found!\n\n"));
        EXPECT_EQ(dir.markers(), "EO");
    }
}

// Output files that cannot be created: a directory stands in their place
// (this holds for root too).
TEST(Hostile, OutputsThatCannotBeCreated) {
    struct Case {
        const char* blocked;
        const char* message;
    };
    const Case cases[] = {
        {"prog.LST", "\n ERROR: Cannot open prog.LST as listing file!\n\n"},
        {"prog.LOD", "\n ERROR: Cannot open prog.LOD as download file!\n\n"},
        {"prog.TMP", "\n\n ERROR: Unable to create temporary file!\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocked);
        WorkDir dir;
        dir.write("prog.hll", "plc_program:\nend\n");
        fs::create_directory(dir.path() + "/" + c.blocked);
        EXPECT_EQ(dir.compile("prog"), 0);
        EXPECT_TRUE(ends_with(dir.read("WINDOWS.TXT"), c.message)) << dir.read("WINDOWS.TXT");
        EXPECT_EQ(dir.markers(), "EO");
        EXPECT_EQ(dir.read("prog.hll"), "plc_program:\nend\n");
    }
}

// Without a log nothing can be reported in the working directory: one line
// on standard error, no markers, exit status 255. A directory in the log's
// place blocks it for root too; a read-only directory only for other users.
TEST(Hostile, LogThatCannotBeCreatedEndsWithAbortStatus) {
    const bool root = geteuid() == 0;
    for (bool read_only_dir : {false, true}) {
        if (read_only_dir && root) continue;
        SCOPED_TRACE(read_only_dir ? "read-only directory" : "directory named like the log");
        WorkDir dir;
        dir.write("prog.hll", "");
        if (read_only_dir)
            ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
        else
            fs::create_directory(dir.path() + "/WINDOWS.TXT");
        testing::internal::CaptureStderr();
        EXPECT_EQ(dir.compile("prog"), 255);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("WINDOWS.TXT"), std::string::npos);
        EXPECT_EQ(dir.markers(), "");
        EXPECT_FALSE(dir.exists("prog.LOD"));
    }
}

// A full disk under the download file: the run must not end as a clean
// compilation with a download file that is not there.
TEST(Hostile, FullDiskUnderDownloadFileIsAnError) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    WorkDir dir;
    dir.write("prog.hll", "");
    fs::create_symlink("/dev/full", dir.path() + "/prog.LOD");
    EXPECT_EQ(dir.compile("prog"), 0);
    std::string log = dir.read("WINDOWS.TXT");
    EXPECT_NE(log.find("\n ERROR: Cannot write prog.LOD completely!\n\n"), std::string::npos)
        << log;
    EXPECT_TRUE(ends_with(log,
                          "    0 lines of TAVO instructions\n    0 Warnings\n    2 Errors\n"
                          "\n\n Program size = 3 words\n Program checksum = 10022h\n"))
        << log;
    EXPECT_EQ(dir.markers(), "EO");
}

// A source named like one of the run's working files would be truncated
// before it is read: the run refuses it and leaves it as it was.
TEST(Hostile, SourceNamedLikeAWorkingFileIsRefused) {
    for (const char* name : {"prog.TMP", "prog.LST", "prog.LOD", "prog.TRB", "prog.TM1"}) {
        SCOPED_TRACE(name);
        WorkDir dir;
        const std::string text = "plc_program:\nend\n";
        dir.write(name, text);
        EXPECT_EQ(dir.compile(std::string(name) + " /turbo"), 0);
        EXPECT_TRUE(ends_with(dir.read("WINDOWS.TXT"), std::string("\n ERROR: ") + name +
                                                           " is the compiler's working file " +
                                                           name + " and would be overwritten!\n\n"))
            << dir.read("WINDOWS.TXT");
        EXPECT_EQ(dir.markers(), "EO");
        EXPECT_EQ(dir.read(name), text);
    }
}

// A handler that leaves a word count outside 0..99 must not corrupt the
// download file: the count byte always matches the words that follow it.
TEST(Hostile, RecordWithCountOutsideTheRecordStaysConsistent) {
    struct Case {
        int count;
        int written;
    };
    for (Case c : {Case{150, 99}, Case{256, 99}, Case{-3, 0}}) {
        SCOPED_TRACE(c.count);
        auto ctx = std::make_unique<PassContext>();
        ctx->download = tmpfile();
        ASSERT_NE(ctx->download, nullptr);
        ctx->cur.hllcode = 5;
        ctx->cur.set_arg_count(c.count);
        for (int k = 1; k <= kMaxArgs; ++k) ctx->cur.set(k, k);
        write_record(*ctx);
        std::string bytes(static_cast<size_t>(ftell(ctx->download)), '\0');
        rewind(ctx->download);
        ASSERT_EQ(fread(bytes.data(), 1, bytes.size(), ctx->download), bytes.size());
        ASSERT_EQ(bytes.size(), static_cast<size_t>(2 + 2 * c.written));
        EXPECT_EQ(static_cast<uint8_t>(bytes[1]), c.written);
        EXPECT_EQ(ctx->download_out.program_size, c.written + 2);
        EXPECT_EQ(ctx->download_out.checksum,
                  static_cast<uint32_t>(5 + c.written * (c.written + 1) / 2));
        ctx->close_all();
    }
}

TEST(Hostile, HundredThousandNestedIfsStopAtTheStackLimit) {
    WorkDir dir;
    std::string src = "plc_program:\n";
    for (int i = 0; i < 100000; ++i) src += "if (var1 > 0)\n";
    dir.write("prog.hll", src);
    EXPECT_EQ(dir.compile("prog"), 255);
    EXPECT_TRUE(ends_with(dir.read("WINDOWS.TXT"), " \n\n FATAL ERROR!(\nIF stack overflow)\n"));
    EXPECT_EQ(dir.markers(), "");  // a fatal stop leaves no marker
}

TEST(Hostile, FileThatIncludesItselfStops) {
    WorkDir dir;
    dir.write("prog.hll", "#include \"prog.hll\"\n");
    EXPECT_EQ(dir.compile("prog"), 0);
    EXPECT_EQ(dir.markers(), "EO");
    EXPECT_FALSE(has_summary(dir.read("WINDOWS.TXT")));
}

// The inputs the fuzzer once found faults with (tests/fuzz/regressions), cut
// into their files as the fuzz target cuts them: each compiles to an
// orderly end (exit code 0 or 255) with consistent markers.
TEST(Hostile, RegressionInputsEndInAnOrderlyWay) {
    const fs::path dir = fs::path(TAVOC_SOURCE_DIR) / "tests" / "fuzz" / "regressions";
    int replayed = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().filename().string().front() == '.') continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto files = tavoc::fuzz::split_fuzz_input(reinterpret_cast<const uint8_t*>(data.data()),
                                                   data.size());
        for (const char* command_line : {"prog", "prog /turbo"}) {
            WorkDir work;
            tavoc::fuzz::write_fuzz_files(work.path(), files);
            int code = work.compile(command_line);
            EXPECT_TRUE(code == 0 || code == 255) << command_line << ": exit code " << code;
            EXPECT_TRUE(tavoc::fuzz::markers_sane(work.path()))
                << command_line << ": markers " << work.markers();
        }
        ++replayed;
    }
    EXPECT_GT(replayed, 0) << "no regression inputs in " << dir;
}

}  // namespace
}  // namespace tavoc::test
