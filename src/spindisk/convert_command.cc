// spindisk convert: a disk from any of the formats the project reads into
// any other, chosen by the output's extension.
#include <string>
#include <vector>

#include "disk/disk_file.h"
#include "spindisk/arguments.h"
#include "spindisk/command.h"
#include "spindisk/disk_writing.h"
#include "spindisk/output_writing.h"

// Runs the convert command: parse_convert_request turns the arguments into a DiskWriteRequest,
// taking the output format from OUT's extension and refusing a lead-in for .65d output, and then
// write_disk_as reads IN, lays it out and writes OUT. Once the write succeeds, run_convert gathers
// warnings (a lead-in shorter than the index pulse, checked only for output that is not .65d, and
// the input's decode problems) and a summary in text or JSON, and add_report attaches both to the
// output. Usage errors return before anything is read, and a failed write returns the failure that
// write_disk_as filled in.
const char CONVERT_USAGE[] =
    "Usage: spindisk convert IN OUT [--force] [--lead-in-us N] [-q] [--json]\n"
    "Writes the disk IN in another format, chosen by OUT's extension:\n"
    "  .65d        the image's track slots\n"
    "  .hfe        an HFE file for a Gotek (FlashFloppy) or HxC floppy emulator\n"
    "  .os5, .os8  an osiemu bit stream of a 5.25-inch or 8-inch disk\n"
    "IN is a .65d image, an HFE file or an osiemu bit stream. A .65d is laid out\n"
    "in time as the drive sends it (the slot's bytes as serial frames a lead-in\n"
    "after the index); an HFE file or bit stream is decoded as the disk\n"
    "controller reads it, and the bytes a track did not give are zero in a .65d;\n"
    "between those two formats the tracks are copied as they stand.\n"
    "\n"
    "Options:\n"
    "  --lead-in-us N  for a .65d IN: time from the index pulse to a track's first\n"
    "                  byte, in microseconds (default 11700 on 5.25-inch, 3200 on 8-inch)\n"
    "  --force         overwrite OUT if it exists\n"
    "  -q, --quiet     no summary, notes or warnings (errors still)\n"
    "  --json          the summary as one JSON object (see docs/spindisk.md)\n"
    "  --help          show this text\n"
    "\n"
    "The summary says which of a .65d's bytes a track did not give: the slot's\n"
    "empty padding past the end of a track's recording, or bytes lost where the\n"
    "recording runs on past the index.\n"
    "Exit status: 0 written, 1 failure (the message says whether anything was\n"
    "written), 2 bad usage.\n";

namespace {

const char COMMAND_NAME[] = "convert";
const char LEAD_IN_OPTION[] = "lead-in-us";

// lay_out prints this on its own line after the loss message. Convert never sets allow_truncation,
// so any loss of non-zero bytes makes convert fail.
const char TRUNCATION_HINT[] = "shorten --lead-in-us, or use 'spindisk hfe --allow-truncation' to drop them";

// The request from the command line; an empty error means it is good.
std::string parse_convert_request(const std::vector<std::string>& args, DiskWriteRequest& request) {
    // lead-in-us is marked true so that it takes a value; the other three are the flag options
    // shared with the other commands.
    const ParsedArguments parsed =
        parse_command_arguments(args, {{LEAD_IN_OPTION, true}, FORCE_OPTION, QUIET_OPTION, JSON_OPTION});
    const std::string error = take_write_request(parsed, "missing IN and OUT", "missing OUT", request);
    if (!error.empty()) return error;
    request.truncation_hint = TRUNCATION_HINT;
    // output_format_for_name fills request.format, so a false return means the extension is not
    // one of the four the usage text lists.
    if (!output_format_for_name(request.out_name, request.format)) {
        return "the extension of " + quoted_name(request.out_name) + " names no disk format: use .65d, .hfe, .os5 or .os8";
    }
    // The value is parsed before the check that it applies, so a malformed number is reported
    // before a misplaced option.
    const std::string lead_in_error = take_lead_in(parsed, request);
    if (!lead_in_error.empty()) return lead_in_error;
    // A .65d output takes the slots as they are, with nothing laid out in time, so a lead-in there
    // would change nothing and is refused as bad usage.
    if (request.has_lead_in && request.format.kind == DiskFileKind::image) {
        return "--lead-in-us applies to writing .hfe, .os5 or .os8";
    }
    return "";
}

// What was written, then what the conversion kept and lost.
std::string convert_summary(const DiskWriteRequest& request, const WrittenDisk& written) {
    // The summary has three shapes: .65d to .65d stops after the first line; .65d to a timed
    // format adds how many bytes fit after the lead-in; a decoded input adds what it was read
    // from, then says the tracks were copied unchanged (timed output) or lists the bytes the
    // tracks did not give (.65d output).
    const DiskFile& disk = written.disk;
    std::string text = "wrote " + output_name_text(request.out_name) + ": " + format_title(request.format.kind) + ", " +
                       disk.geometry->name + ", " + std::to_string(disk.geometry->track_count) + " tracks, " +
                       std::to_string(written.file_size) + " bytes\n";
    if (disk.kind == DiskFileKind::image) {
        if (request.format.kind == DiskFileKind::image) return text;
        return text + lead_in_fit_text(written);
    }
    text += "read from " + quoted_name(request.in_name) + ": " + disk_source_text(disk) + "\n";
    if (request.format.kind != DiskFileKind::image) return text + "tracks copied as they stand\n";
    for (const std::string& line : unfilled_bytes_text(disk)) text += line + "\n";
    return text;
}

}  // namespace

CommandOutput run_convert(const std::vector<std::string>& args) {
    DiskWriteRequest request;
    const std::string error = parse_convert_request(args, request);
    if (!error.empty()) return usage_error(COMMAND_NAME, error);
    WrittenDisk written;
    CommandOutput output;
    if (!write_disk_as(COMMAND_NAME, request, written, output)) return output;
    std::string warnings;
    // short_lead_in_warning also returns nothing unless the input was a .65d, because only then
    // was a lead-in applied.
    if (request.format.kind != DiskFileKind::image) warnings = short_lead_in_warning(written.disk, written.lead_in_us);
    // Decode problems are reported for every input and come after the lead-in warning.
    for (const std::string& problem : disk_decode_problems(written.disk)) {
        warnings += "spindisk: warning: " + quoted_name(request.in_name) + ": " + problem + "\n";
    }
    const std::string summary = request.json ? disk_write_json(request, written) : convert_summary(request, written);
    // The quiet flag goes to add_report, which per the usage text drops the summary and warnings
    // but not errors.
    add_report(output, request.out_name, summary, warnings, request.quiet);
    return output;
}
