// The checks on tavo's command line: the level options, --checks and
// --format, and the findings as text (as clang prints its flags), JSON and
// SARIF 2.1.0.
#pragma once

#include <cstdio>
#include <string>

#include "checks/checks.h"
#include "core/terminal.h"
#include "pipeline/compile.h"

namespace tavo {

enum class OutputFormat { text, json, sarif };

struct ChecksOptions {
    tavoc::checks::Settings settings;
    OutputFormat format = OutputFormat::text;
};

// One of the options: "-W" with its argument (RULE, no-RULE, error=RULE),
// "--checks=all|none", "--format=text|json|sarif". False with `error` set.
bool checks_level_option(ChecksOptions& o, const char* arg, std::string& error);
bool checks_enable_option(ChecksOptions& o, const char* arg, std::string& error);
bool checks_format_option(ChecksOptions& o, const char* arg, std::string& error);

// Writes the compilation's diagnostics and findings in `format` (JSON and
// SARIF to `out`, text to standard error with the summary line, counting
// `program_errors` of the compiler's errors).
void write_results(const tavoc::CompileResult& res, OutputFormat format,
                   const tavoc::RenderOptions& render, int program_errors, FILE* out);

// The JSON and SARIF documents.
std::string results_json(const tavoc::CompileResult& res);
std::string results_sarif(const tavoc::CompileResult& res, const std::string& tool_version);

}  // namespace tavo
