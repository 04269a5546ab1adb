// Controller options read from a registry export: encodings, value types,
// the 10-byte query limit and what reads as 0.
#include "core/options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "compile/pass_context.h"

namespace tavoc {
namespace {

class OptionsFile : public ::testing::Test {
  protected:
    OptionsFile() {
        char name[] = "/tmp/tavoc-registry-XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        ctx_.options_file = name;
    }
    ~OptionsFile() override { remove(ctx_.options_file.c_str()); }

    void write(const std::string& bytes) {
        FILE* f = fopen(ctx_.options_file.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    int32_t option(const char* name) const { return read_controller_option(ctx_, name); }

    PassContext ctx_;
};

const char kHeader5[] = "Windows Registry Editor Version 5.00\n\n";
const char kKey[] = "[HKEY_CURRENT_USER\\SOFTWARE\\ORVIK]\n";

std::string crlf(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string utf16le(const std::string& s) {
    std::string out = "\xFF\xFE";
    for (char c : s) {
        out += c;
        out += '\0';
    }
    return out;
}

TEST_F(OptionsFile, EveryEncodingReadsTheSame) {
    const std::string text = std::string(kHeader5) + "[HKEY_CURRENT_USER\\SOFTWARE]\n\n" + kKey +
                             "\"Acc4\"=dword:00000001\n\"IOExp\"=dword:0000000a\n";
    const std::string forms[] = {
        text,
        crlf(text),
        "\xEF\xBB\xBF" + crlf(text),
        utf16le(crlf(text)),
        utf16le(text),
        "REGEDIT4\n\n" + std::string(kKey) + "\"Acc4\"=dword:00000001\n\"IOExp\"=dword:0000000a",
    };
    for (const std::string& form : forms) {
        write(form);
        EXPECT_EQ(option("Acc4"), 1);
        EXPECT_EQ(option("IOExp"), 10);
        EXPECT_TRUE(acc4_enabled(ctx_));
        EXPECT_TRUE(ioexp_enabled(ctx_));
        EXPECT_EQ(ioexp_count(ctx_), 10);
    }
}

TEST_F(OptionsFile, ValueTypesAndTheQueryLimit) {
    struct Case {
        const char* line;
        int32_t value;
    };
    const Case cases[] = {
        {"\"IOExp\"=dword:ffffffff", -1},
        {"\"ioexp\"=DWORD:0000002A", 42},  // names and type words ignore case
        // Text: its bytes and a NUL, read as the first four bytes.
        {"\"IOExp\"=\"1\"", 0x31},
        {"\"IOExp\"=\"abcdefghi\"", 0x64636261},  // 10 bytes with the NUL
        {"\"IOExp\"=\"abcdefghij\"", 0},          // 11 bytes: unreadable
        {"\"IOExp\"=\"\\\"\\\\\"", 0x5C22},
        {"\"IOExp\"=hex:01,02", 0x0201},
        {"\"IOExp\"=hex:", 0},
        {"\"IOExp\"=hex(b):03,00,00,00,00,00,00,00", 3},
        {"\"IOExp\"=hex(0):05", 5},
        {"\"IOExp\"=hex:01,02,03,04,05,06,07,08,09,\\\n  0a", 0x04030201},
        {"\"IOExp\"=hex:01,02,03,04,05,06,07,08,09,\\\n  0a,0b", 0},
        // Lines that cannot be parsed read as 0.
        {"\"IOExp\"=dword:xyz", 0},
        {"\"IOExp\"=dword:123456789", 0},
        {"\"IOExp\"=hex:1,2,zz", 0},
        {"\"IOExp\"=-", 0},
        {"\"IOExp\"=\"open", 0},
        // The last definition counts, as an import would leave it.
        {"\"IOExp\"=dword:00000001\n\"IOExp\"=dword:00000002", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        write(std::string(kHeader5) + kKey + "\"Acc4\"=dword:00000007\n" + c.line + "\n");
        EXPECT_EQ(option("IOExp"), c.value);
        EXPECT_EQ(option("Acc4"), 7);
    }
}

TEST_F(OptionsFile, MissingFileKeyOrValueReadsZero) {
    const std::string file = ctx_.options_file;
    ctx_.options_file = "/nonexistent/dir/registry.reg";
    EXPECT_EQ(option("IOExp"), 0);
    ctx_.options_file.clear();
    EXPECT_EQ(option("IOExp"), 0);
    ctx_.options_file = file;
    const std::string texts[] = {
        "",
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\ORVIK\\Sub]\n\"IOExp\"=dword:00000003\n",
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORVIK]\n\"IOExp\"=dword:00000003\n",
        "REGEDIT4\n\n\"IOExp\"=dword:00000003\n",
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\ORVIK]\n\"Other\"=dword:00000003\n",
        std::string("\xFF\xFE", 2),
        std::string("\xFF\xFE\x5B", 3),
    };
    for (const std::string& t : texts) {
        write(t);
        EXPECT_EQ(option("IOExp"), 0) << t;
    }
    // The key in another case and a value after a sub-key's section.
    write(
        "REGEDIT4\n\n[hkey_current_user\\Software\\Orvik]\n\"IOExp\"=dword:00000004\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\ORVIK\\Sub]\n\"IOExp\"=dword:00000009\n");
    EXPECT_EQ(option("IOExp"), 4);
}

// The file is read afresh by every query, but a run reads it once: an
// export changed between the passes must not change a statement's shape.
TEST_F(OptionsFile, ReadAfreshByEveryQueryOnceByARun) {
    write(std::string(kHeader5) + kKey + "\"IOExp\"=dword:00000001\n");
    EXPECT_EQ(ioexp_count(ctx_), 1);
    EXPECT_EQ(controller_options(ctx_).ioexp, 1);
    write(std::string(kHeader5) + kKey + "\"IOExp\"=dword:00000002\n");
    EXPECT_EQ(ioexp_count(ctx_), 2);
    EXPECT_EQ(controller_options(ctx_).ioexp, 1);
}

}  // namespace
}  // namespace tavoc
