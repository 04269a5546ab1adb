// The report's whole model as JSON (`tavo report --format=json`): the
// outcome, the programs with their timelines (moves with every axis block's
// words decoded and its planned phases, delays, labelled gaps) and the
// diagnostics.
#pragma once

#include <string>

#include "pipeline/compile.h"

namespace tavo {

std::string report_json(const tavoc::CompileResult& result, const std::string& source,
                        bool download_written);

}  // namespace tavo
