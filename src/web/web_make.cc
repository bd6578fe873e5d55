// Making a disk in the page: spindisk make's whole road (make_disk) with
// the page's fields for its options, and its findings, summary and boot
// report for the page to show.
#include <string>
#include <vector>

#include "disk/boot_verdict.h"
#include "loader/loader_kind.h"
#include "make/make_disk.h"
#include "make/output_format.h"
#include "program/hex_text.h"
#include "program/program_input.h"
#include "report/boot_report.h"
#include "report/json_writer.h"
#include "report/listing.h"
#include "report/make_summary.h"
#include "web/web_api.h"
#include "web/web_result.h"

namespace {

// The only two disk sizes the page may send; read_fields refuses any other value, so 3 or 0 never
// reaches make_disk.
constexpr int MINI_INCHES = 5;
constexpr int FULL_INCHES = 8;
// Chosen in the loader field in place of a loader name; it sets raw_boot_track and skips the
// loader lookup.
constexpr char BOOT_TRACK_CHOICE[] = "boot-track";

// The page's fields, as the page gives them.
struct Fields {
    const char* input_name;
    const char* input_format;
    // load and start are hex text; an empty string means the address was not given, and the option
    // is left as it was.
    const char* load;
    const char* start;
    int disk_inches;
    const char* label;
    const char* loader;
    // Comes from web_make_disk's int argument, where any nonzero value is true.
    bool allow_errors;
    const char* output_format;
};

// What is wrong with the fields, and which field it is ("" when none is at fault).
struct FieldError {
    std::string field;
    std::string text;
};

// Returns true when the text is empty or parses. has takes the parse result, so a bad address also
// clears it, and the refusal names the field so the page can point at it.
bool address_field(const char* field, const char* what, const std::string& text, bool& has, uint16_t& address,
                   FieldError& error) {
    if (text.empty()) return true;
    has = parse_address(text, address);
    if (!has) error = {field, std::string("the ") + what + " wants one to four hex digits ($0300, 0x0300, 0300), not '" + text + "'"};
    return has;
}

bool label_field(const std::string& text, MakeOptions& options, FieldError& error) {
    // has_label follows the text before the parse, so an empty label counts as no label. Any
    // failure of label_from_text is reported as the length limit.
    options.has_label = !text.empty();
    if (label_from_text(text, options.label)) return true;
    error = {"label", "the label holds at most " + std::to_string(LABEL_MAX_CHARACTERS) + " characters"};
    return false;
}

bool output_field(const std::string& name, DiskFileKind& kind, FieldError& error) {
    // Leaves error.field empty, so the refusal carries no "field" key for a bad output format.
    if (output_kind_from_name(name, kind)) return true;
    error.text = "no output format '" + name + "'";
    return false;
}

// A loader by the name --loader takes ("standard", "fast"), or
// "boot-track" for code that is the boot track itself (--boot-track).
bool loader_field(const std::string& name, MakeOptions& options, FieldError& error) {
    // Set first, so a named loader also clears an earlier raw boot track choice; with
    // "boot-track", options.loader keeps whatever it held.
    options.raw_boot_track = name == BOOT_TRACK_CHOICE;
    if (options.raw_boot_track) return true;
    const LoaderInfo* loader = loader_named(name.c_str());
    // options.loader changes only when the name is found; an unknown name leaves it and fails with
    // no field named.
    if (loader) options.loader = loader->kind;
    else error.text = "no loader '" + name + "'";
    return loader != nullptr;
}

// The fields as make's options; false with what is wrong with one.
bool read_fields(const Fields& fields, MakeOptions& options, FieldError& error) {
    options.input_name = fields.input_name;
    options.allow_errors = fields.allow_errors;
    // Checked before the input format, so a bad size is the error reported even when the input
    // format is bad too; neither check names a field.
    if (fields.disk_inches != MINI_INCHES && fields.disk_inches != FULL_INCHES) {
        error.text = "the disk is 5 or 8 inches";
        return false;
    }
    options.disk = fields.disk_inches == FULL_INCHES ? DiskFormat::full : DiskFormat::mini;
    if (!input_format_from_name(fields.input_format, options.input_format)) {
        error.text = std::string("no input format '") + fields.input_format + "'";
        return false;
    }
    // The && chain runs load, start, label, loader, output in that order and stops at the first
    // failure. For example, a bad load and a bad label report only the load, and the later options
    // stay unset.
    return address_field("load", "load address", fields.load, options.has_load, options.load_address, error) &&
           address_field("start", "start address", fields.start, options.has_start, options.start_address, error) &&
           label_field(fields.label, options, error) && loader_field(fields.loader, options, error) &&
           output_field(fields.output_format, options.output_kind, error);
}

const char* level_name(FindingLevel level) {
    switch (level) {
        case FindingLevel::note: return "note";
        case FindingLevel::warning: return "warning";
        case FindingLevel::error: return "error";
    }
    // Reached only for a value outside the three cases, which is then shown as "error".
    return "error";
}

// One object per finding, in the order make_disk gave them, each with level, code and message.
std::string findings_json(const MakeResult& result) {
    std::vector<std::string> findings;
    for (const MakeFinding& finding : result.findings) {
        findings.push_back(json_object({{"level", json_string(level_name(finding.level))},
                                        {"code", json_string(finding.code)},
                                        {"message", json_string(finding.message)}}));
    }
    return json_array(findings);
}

std::string result_json(const MakeResult& result, const MakeOptions& options) {
    const bool ok = result.status == MakeStatus::ok;
    // Worked out from the input name, output kind and disk size even when the make failed, so the
    // page always gets a name to show.
    const std::string output_name = default_output_name(options.input_name, options.output_kind, options.disk);
    // Keys go out in a fixed order. "error" is added only when the make failed and "summary" only
    // when it succeeded; the listing needs a geometry, and the boot text and check need a boot
    // that either verified or was refused.
    std::vector<JsonField> fields = {{"ok", json_bool(ok)}};
    if (!ok) fields.push_back({"error", json_string(make_error_text(result))});
    if (result.refused_findings) fields.push_back({"refused_findings", json_bool(true)});
    fields.push_back({"findings", findings_json(result)});
    fields.push_back({"input_format", json_string(input_format_description(result.input_format))});
    fields.push_back({"output_name", json_string(output_name)});
    if (ok) fields.push_back({"summary", json_string(make_summary(result, output_name, options.output_kind))});
    if (result.facts.geometry) fields.push_back({"listing", listing_json(result.facts)});
    if (result.verified || result.refused_boot) {
        ReportExtras extras;
        extras.program_range = program_range(result.facts);
        // extras points into result, so the report text is built at once while result is alive.
        extras.program = &result.check;
        fields.push_back({"boot_text", json_string(boot_report_text(result.boot, extras))});
        const BootSettings& settings = result.boot.settings;
        fields.push_back({"check", json_object({{"machine", json_string(settings.bench.machine.name)},
                                                {"cpu_hz", json_number(settings.cpu_hz)},
                                                {"seconds", std::to_string(report_seconds(result.boot, result.boot.end_cycle))}})});
    }
    return json_object(fields);
}

}  // namespace

// The page's entry point. Fields are checked before make_disk runs. A refusal returns no bytes, ok
// false, the error, an empty findings list and, when known, the field at fault. Otherwise the made
// disk's bytes go back with the JSON, and the page frees the result with web_result_free.
WebResult* web_make_disk(const uint8_t* input, size_t size, const char* input_name, const char* input_format,
                         const char* load, const char* start, int disk_inches, const char* label, const char* loader,
                         int allow_errors, const char* output_format) {
    const Fields fields{input_name, input_format, load, start, disk_inches, label, loader, allow_errors != 0,
                        output_format};
    MakeOptions options;
    FieldError error;
    if (!read_fields(fields, options, error)) {
        std::vector<JsonField> refusal = {{"ok", json_bool(false)}, {"error", json_string(error.text)},
                                          {"findings", json_array({})}};
        if (!error.field.empty()) refusal.push_back({"field", json_string(error.field)});
        return web_result_new({}, json_object(refusal));
    }
    MakeResult result = make_disk(input, size, options);
    // The JSON is built from result before its output bytes are moved into the returned result.
    std::string json = result_json(result, options);
    return web_result_new(std::move(result.output), std::move(json));
}
