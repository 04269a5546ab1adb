// The formatter's guarantee checked from outside: a file and its formatted
// text compiled in plain and turbo mode, with the macro library and without
// it, give the same download file and the same diagnostic numbers wherever
// the original compiles to its end. Shared by the corpus test and the fuzz
// target.
#pragma once

#include <memory>
#include <string>

#include "base/files.h"
#include "pipeline/compile.h"

namespace tavoc::test {

struct Compiled {
    bool finished = false;
    std::string download;
    std::string numbers;  // "E16 W3 ..." in order
};

inline Compiled compile_with(const std::shared_ptr<FileSystem>& files, const std::string& source,
                             const std::string& text, bool turbo, bool library,
                             const std::string& options_file) {
    auto overlay = std::make_shared<OverlayFileSystem>(files);
    overlay->memory().add(source, text);
    CompileRequest req;
    req.source = source;
    req.turbo = turbo;
    req.files = overlay;
    req.write_outputs = false;
    req.options_file = options_file;
    if (!library) req.macro_library = source + "/.none/system.lib";
    CompileResult res = compile(req);
    Compiled c;
    c.finished = res.finished;
    c.download = std::move(res.download);
    for (const Diagnostic& d : res.diagnostics)
        c.numbers += (d.severity == Severity::warning ? " W" : " E") + std::to_string(d.number);
    return c;
}

// "" when the guarantee holds, else what differs.
inline std::string guarantee_broken(const std::shared_ptr<FileSystem>& files,
                                    const std::string& source, const std::string& original,
                                    const std::string& formatted,
                                    const std::string& options_file = "") {
    for (bool turbo : {false, true}) {
        for (bool library : {true, false}) {
            Compiled a = compile_with(files, source, original, turbo, library, options_file);
            if (!a.finished) continue;
            Compiled b = compile_with(files, source, formatted, turbo, library, options_file);
            std::string mode = std::string(turbo ? "turbo" : "plain") +
                               (library ? " with the library" : " without the library");
            if (!b.finished) return mode + ": the formatted text does not compile to its end";
            if (a.download != b.download) return mode + ": the download files differ";
            if (a.numbers != b.numbers)
                return mode + ": diagnostics" + a.numbers + " became" + b.numbers;
        }
    }
    return "";
}

}  // namespace tavoc::test
