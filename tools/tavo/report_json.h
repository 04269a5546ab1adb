// The report's whole model as JSON (`tavo report --format=json`): the
// outcome, the programs with their timelines (moves with every axis block's
// words decoded and its planned phases, delays, labelled gaps) and the
// diagnostics; the axes named, with their user units and travel, as the
// project file `project` (null: none) gives them.
#pragma once

#include <string>

#include "pipeline/compile.h"

namespace tavo {

std::string report_json(const tavoc::CompileResult& result, const std::string& source,
                        bool download_written, const Project* project);

}  // namespace tavo
