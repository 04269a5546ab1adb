// Speed of tavo fmt: the layout alone, and the whole format with its
// guarantee check next to the compilation `tavo check` makes of the same
// file.
//
//     tavo_fmt_bench FILE [RUNS]
//
// Prints the median of RUNS (default 5) for each, in the working directory
// of FILE's include files (run it in FILE's directory).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/options.h"
#include "fmt/format.h"
#include "fmt/layout.h"
#include "pipeline/compile.h"

namespace {

template <typename F>
double median_seconds(int runs, F f) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        f();
        t.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: tavo_fmt_bench FILE [RUNS]\n");
        return 2;
    }
    const std::string file = argv[1];
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    const double mb = static_cast<double>(text.size()) / 1e6;

    size_t changed = 0;
    double layout = median_seconds(runs, [&] {
        tavoc::fmt::Layout l = tavoc::fmt::lay_out(text, {});
        changed = 0;
        for (const auto& line : l.lines) changed += line.changed ? 1 : 0;
    });

    tavoc::fmt::CheckSetup setup;
    setup.source = file;
    setup.options_file = tavoc::default_options_file();
    tavoc::fmt::FormatResult res;
    double format = median_seconds(runs, [&] { res = tavoc::fmt::format_source(text, setup); });

    // What `tavo check FILE` compiles.
    double check = median_seconds(runs, [&] {
        tavoc::CompileRequest req;
        req.source = file;
        req.options_file = setup.options_file;
        req.write_outputs = false;
        req.return_outputs = false;
        tavoc::compile(req);
    });

    printf("%s: %.1f MB, %zu lines to change, %d kept as written, %u processors\n", file.c_str(),
           mb, changed, res.kept_lines, std::thread::hardware_concurrency());
    printf("  layout              %8.4f s  %7.1f MB/s\n", layout, mb / layout);
    printf("  format with check   %8.4f s  (%.2f x tavo check)\n", format, format / check);
    printf("  tavo check          %8.4f s\n", check);
    return 0;
}
