/*
 * Settles each compile setting by precedence: the caller's value, then the project file's, then a
 * default. resolve_build loads the project first, since the later choices consult it, then merges
 * the check settings and fills the request. Relative lookups go through the request's file system,
 * or a disk one when it has none.
 */
#include "pipeline/resolve.h"

#include "base/paths.h"
#include "core/options.h"

namespace tavoc {

std::string default_macro_library(FileSystem& fs, const std::string& source,
                                  const std::string& installed) {
    size_t slash = source.rfind('/');
    // A bare file name skips this step, as its own directory is the one tried below.
    if (slash != std::string::npos) {
        std::string beside = fs.resolve_case(source.substr(0, slash + 1) + "hll");
        std::string library = fs.resolve_case(beside + "/system.lib");
        if (fs.kind(library) == FileKind::regular) return library;
    }
    std::string below = "hll/system.lib";
    // The installed library wins only when it exists and the one below does not. Otherwise the
    // relative name is returned even if no such file exists, so callers cannot take the result as
    // proof of one.
    if (!installed.empty() && fs.kind(fs.resolve_case(below)) != FileKind::regular &&
        fs.kind(installed) == FileKind::regular)
        return installed;
    return below;
}

namespace {

// The project file's levels and machine limits where the command line set
// none (the command line wins).
void take_project_checks(const tavo::Project& project, checks::Settings& s) {
    for (const auto& [name, level] : project.checks) {
        std::optional<checks::Rule> rule = checks::rule_by_name(name);
        if (!rule) continue;  // the project file's reader refuses unknown rules
        std::optional<checks::Level>& set = s.levels[static_cast<size_t>(*rule)];
        // Presence counts, not value: a rule already set to allow stays so when the project says
        // error.
        if (set) continue;
        set = level == tavo::RuleLevel::allow  ? checks::Level::allow
              : level == tavo::RuleLevel::warn ? checks::Level::warning
                                               : checks::Level::error;
    }
    // Axes are paired by index, up to the shorter list.
    for (size_t k = 0; k < project.axes.size() && k < s.axes.size(); ++k) {
        const tavo::AxisSettings& from = project.axes[k];
        checks::AxisLimits& to = s.axes[k];
        // Each field is filled separately, so a minimum already set can stand beside the project's
        // maximum.
        if (to.name.empty() && from.name) to.name = *from.name;
        if (!to.min_position) to.min_position = from.min_position;
        if (!to.max_position) to.max_position = from.max_position;
        if (!to.max_velocity) to.max_velocity = from.max_velocity;
        if (!to.max_acceleration) to.max_acceleration = from.max_acceleration;
        if (!to.max_jerk) to.max_jerk = from.max_jerk;
    }
}

}  // namespace

bool resolve_build(const BuildSettings& settings, CompileRequest& req, tavo::ProjectError& error,
                   checks::Settings* checks) {
    std::shared_ptr<FileSystem> fs = req.files ? req.files : std::make_shared<DiskFileSystem>();
    std::shared_ptr<tavo::Project> project;
    if (!settings.no_project) {
        std::string file = settings.project_file;
        if (file.empty()) file = tavo::find_project_file(*fs, parent_dir(req.source));
        if (!file.empty()) {
            project = std::make_shared<tavo::Project>();
            // Failure returns before the request or the check settings are touched.
            if (!tavo::load_project(*fs, file, *project, error)) return false;
        }
    }
    req.project = project;
    if (checks) {
        if (project) take_project_checks(*project, *checks);
        // The request keeps only the pointer, so the settings must outlive its use.
        req.checks = checks;
    }
    req.installed_library = settings.installed_library;

    req.include_dirs = settings.include_dirs;
    if (project)
        req.include_dirs.insert(req.include_dirs.end(), project->include.begin(),
                                project->include.end());
    if (settings.macro_library)
        req.macro_library = *settings.macro_library;
    else if (project && project->library)
        req.macro_library = *project->library;
    else
        req.macro_library = default_macro_library(*fs, req.source, settings.installed_library);
    if (settings.options_file)
        req.options_file = *settings.options_file;
    else if (project && project->options)
        req.options_file = *project->options;
    else
        req.options_file = default_options_file();
    // An explicit false beats a project's true; with neither set, turbo is off.
    req.turbo = settings.turbo ? *settings.turbo : project && project->turbo.value_or(false);
    // With no directory from either, the request's own value stays.
    if (settings.output_dir)
        req.output_dir = *settings.output_dir;
    else if (project && project->output)
        req.output_dir = *project->output;
    return true;
}

}  // namespace tavoc
