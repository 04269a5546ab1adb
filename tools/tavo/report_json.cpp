/*
 * Turns a compile result into one JSON text for other programs to read. The timelines are rebuilt
 * from the result by build_timelines, then each program, entry and axis profile becomes a nested
 * object, followed by the diagnostics and the totals. One ReportAxes, made from the project,
 * supplies names and units to both axis_json and axes_json. Values that are unset are mostly left
 * out rather than written as null, so a reader has to test for a key before using it.
 */
#include "report_json.h"

#include <nlohmann/json.hpp>

#include "report/timeline.h"

namespace tavo {

using nlohmann::json;
using namespace tavoc;

namespace {

const char* entry_kind(TimelineEntry::Kind k) {
    // The switch has no default, so a compiler that checks enum switches can point out a Kind
    // added later. The empty string after it serves only values outside the enum.
    switch (k) {
        case TimelineEntry::Kind::move:
            return "move";
        case TimelineEntry::Kind::delay:
            return "delay";
        case TimelineEntry::Kind::gap:
            return "gap";
    }
    return "";
}

// Describes one axis of a move: the words of its axis block, the planned phases and the totals of
// the profile. The "name" key appears only when the project names the axis.
json axis_json(int axis, const Profile& p, const ReportAxes& names) {
    const AxisBlock& b = p.block;
    json block = {{"layout", b.scurve ? "s-curve" : "plain"},
                  {"ts", b.ts},
                  {"tl", b.tl},
                  {"a", b.acc},
                  {"v1", b.v1},
                  {"p1", b.p1}};
    // The two layouts carry different keys, so a reader has to look at "layout" first: "vend"
    // exists only for "plain", while "j", "va", "pa", "vb" and "pb" exist only for "s-curve".
    if (b.scurve) {
        block["j"] = b.jerk;
        block["va"] = b.va;
        block["pa"] = b.pa;
        block["vb"] = b.vb;
        block["pb"] = b.pb;
    } else {
        block["vend"] = b.vend;
    }
    json phases = json::array();
    for (const Phase& ph : p.phases)
        phases.push_back({{"kind", phase_name(ph.kind)},
                          {"from_ms", ph.start_ms},
                          {"to_ms", ph.end_ms},
                          {"p0", ph.p0},
                          {"v0", ph.v0},
                          {"a0", ph.a0},
                          {"jerk", ph.jerk},
                          {"p1", ph.p1},
                          {"v1", ph.v1},
                          {"a1", ph.a1}});
    json out = {{"axis", axis},
                {"block", block},
                {"phases", phases},
                {"duration_ms", p.total_ms},
                {"start_position", p.start_position},
                {"end_position", p.end_position},
                {"notes", p.notes}};
    if (!names.name(axis).empty()) out["name"] = names.name(axis);
    return out;
}

// The axes the project file describes: name, user unit and counts per
// unit, travel; an axis it says nothing of is left out.
json axes_json(const ReportAxes& names) {
    json axes = json::array();
    for (int axis = 1; axis <= 4; ++axis) {
        // Axis numbers start at 1. The result is dereferenced at once, so settings has to return a
        // pointer for each of 1 to 4, also when ReportAxes was made from a null project.
        const AxisSettings& a = *names.settings(axis);
        json j = {{"axis", axis}};
        if (a.name) j["name"] = *a.name;
        if (names.has_unit(axis)) {
            j["unit"] = names.unit(axis);
            j["counts_per_unit"] = names.counts_per_unit(axis);
        }
        if (a.min_position) j["min_position"] = *a.min_position;
        if (a.max_position) j["max_position"] = *a.max_position;
        // j starts out with the single key "axis", so a size of 1 means that the project says
        // nothing of this axis and it is dropped.
        if (j.size() > 1) axes.push_back(j);
    }
    return axes;
}

const char* severity(Severity s) {
    // Whatever is neither error nor warning comes out as "fatal", so a new Severity value needs
    // its own case here.
    return s == Severity::error ? "error" : s == Severity::warning ? "warning" : "fatal";
}

}  // namespace

std::string report_json(const CompileResult& r, const std::string& source, bool download_written,
                        const Project* project) {
    const ReportAxes names(project);
    json programs = json::array();
    for (const ProgramTimeline& tl : build_timelines(r)) {
        json entries = json::array();
        for (const TimelineEntry& e : tl.entries) {
            json j = {{"kind", entry_kind(e.kind)}, {"from_ms", e.start_ms}, {"to_ms", e.end_ms}};
            // An entry need not stem from a record; without one it has its kind and times but no
            // source position.
            if (e.record) {
                j["record"] = e.record->address;
                j["file"] = e.record->file;
                j["line"] = e.record->line;
                j["statement"] = e.record->statement;
            }
            if (e.move) j["move"] = e.move;
            if (!e.labels.empty()) j["labels"] = e.labels;
            if (e.kind == TimelineEntry::Kind::move) {
                json axes = json::array();
                // axes and profiles run in parallel: profiles[k] belongs to axis number axes[k],
                // so profiles must be at least as long as axes.
                for (size_t k = 0; k < e.axes.size(); ++k)
                    axes.push_back(axis_json(e.axes[k], e.profiles[k], names));
                j["axes"] = axes;
            }
            entries.push_back(j);
        }
        programs.push_back({{"name", tl.name},
                            {"kind", tl.subroutine ? "subroutine" : "motion program"},
                            {"address", tl.address},
                            {"duration_ms", tl.total_ms},
                            {"axes", tl.axes},
                            {"entries", entries}});
    }
    json diagnostics = json::array();
    for (const Diagnostic& d : r.diagnostics) {
        json j = {{"severity", severity(d.severity)},
                  {"number", d.number},
                  {"file", d.file},
                  {"line", d.line},
                  {"column", d.column},
                  {"text", d.text}};
        // Only a positive record number is written; a diagnostic with 0 or less has no "record"
        // key.
        if (d.record > 0) j["record"] = d.record;
        diagnostics.push_back(j);
    }
    // A nlohmann::json object sorts its keys, so the order written here is not the order in the
    // output. The assumption text describes how build_timelines counts time and has to change
    // together with it.
    json model = {
        {"source", source},
        {"timeline_assumption",
         "through straight-line code a planned linear move starts when the one before it ends, a "
         "delay by a number waits its time, every other statement takes no time; branches, "
         "loops, waits, calls, returns, delays by a variable and moves the controller plans are "
         "gaps of unknown time"},
        {"finished", r.finished},
        {"errors", r.error_count},
        {"warnings", r.warning_count},
        {"download_written", download_written},
        {"axes", axes_json(names)},
        {"programs", programs},
        {"diagnostics", diagnostics},
    };
    // Bytes that are not UTF-8 (the compiler's DOS notes) are replaced.
    return model.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace tavo
