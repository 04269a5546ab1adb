// libFuzzer target of the formatter: each input (the layout of
// fuzz_input.h: a source, an include file, the controller options and a
// macro library) is formatted, and the two properties of the formatter are
// checked from outside: the formatted text compiles to the same download
// file and diagnostics as the original in plain and turbo mode, with and
// without the library, wherever the original compiles to its end; and
// formatting the result again changes nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/files.h"
#include "fmt/format.h"
#include "fmt/guarantee_check.h"
#include "fuzz/fuzz_input.h"

namespace {

[[noreturn]] void fail(const std::string& what) {
    fprintf(stderr, "tavo_fmt_fuzz: %s\n", what.c_str());
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tavoc::fuzz::FuzzFiles f = tavoc::fuzz::split_fuzz_input(data, size);
    auto files = std::make_shared<tavoc::MemoryFileSystem>();
    files->add("prog.hll", f.source);
    if (f.has_include) files->add("inc.hll", f.include);
    if (f.has_options) files->add("registry.reg", f.options);
    if (f.has_library) files->add("hll/system.lib", f.library);
    const std::string options = f.has_options ? "registry.reg" : "";

    tavoc::fmt::CheckSetup setup;
    setup.source = "prog.hll";
    setup.files = files;
    setup.options_file = options;
    setup.threads = 1;
    tavoc::fmt::FormatResult once = tavoc::fmt::format_source(f.source, setup);
    if (!once.changed) return 0;
    std::string broken =
        tavoc::test::guarantee_broken(files, "prog.hll", f.source, once.text, options);
    if (!broken.empty()) fail(broken);
    tavoc::fmt::FormatResult twice = tavoc::fmt::format_source(once.text, setup);
    if (twice.text != once.text) fail("formatting the formatted text changed it again");
    return 0;
}
