// spindisk hfe: writes a disk as an HFE file for a Gotek (FlashFloppy) or
// HxC floppy emulator, laying a .65d's tracks out in time as the drive sends them.
#include <string>
#include <vector>

#include "disk/disk_file.h"
#include "format/hfe_writer.h"
#include "spindisk/arguments.h"
#include "spindisk/command.h"
#include "spindisk/disk_writing.h"
#include "report/json_writer.h"
#include "spindisk/output_writing.h"

// Implements the hfe command as a fixed-format case of disk writing. parse_hfe_request fills a
// DiskWriteRequest whose kind is always HFE, and write_disk_as loads the input and writes the
// file. The summary and warnings are then assembled from the WrittenDisk it returns. The text
// summary recomputes the HFE layout from the written disk's signal to report revolution length,
// bit rate and rpm. For a .65d source it adds how the lead-in fit; for an HFE or stream source it
// says what the tracks came from.
const char HFE_USAGE[] =
    "Usage: spindisk hfe IMAGE OUT.hfe [--lead-in-us N] [--allow-truncation] [--force] [-q] [--json]\n"
    "Writes an OSI disk image (.65d) as an HFE file for a Gotek (FlashFloppy) or\n"
    "HxC floppy emulator. Each track is one revolution: the slot's bytes as serial\n"
    "frames, starting a lead-in after the index pulse, idle elsewhere; side 1 is blank.\n"
    "IMAGE may also be an HFE file or an osiemu bit stream, whose tracks are\n"
    "written as they stand. This is 'spindisk convert IMAGE OUT.hfe', with\n"
    "--allow-truncation besides.\n"
    "\n"
    "Options:\n"
    "  --lead-in-us N       time from the index pulse to a track's first byte, in\n"
    "                       microseconds (default 11700 on 5.25-inch, 3200 on 8-inch);\n"
    "                       shorter than the index pulse (5500 / 3000) will not boot\n"
    "  --allow-truncation   write even when non-zero bytes do not fit in a revolution\n"
    "  --force              overwrite OUT.hfe if it exists\n"
    "  -q, --quiet          no summary, notes or warnings (errors still)\n"
    "  --json               the summary as one JSON object (see docs/spindisk.md)\n"
    "  -h, --help           show this help\n"
    "\n"
    "OUT.hfe may be '-' (standard output); the summary then goes to standard error.\n"
    "Exit status: 0 written, 1 failure (the message says whether anything was\n"
    "written), 2 bad usage.\n";

namespace {

const char COMMAND_NAME[] = "hfe";
const char LEAD_IN_OPTION[] = "lead-in-us";
const char ALLOW_TRUNCATION_OPTION[] = "allow-truncation";

// Converts the signal's bit rate into the kbit/s shown in the summary: 250000 becomes 250.
constexpr double BITS_PER_KBIT = 1000.0;

// This text is stored as the request's truncation_hint. It names the two ways out when a track's
// non-zero bytes overrun a revolution.
const char TRUNCATION_HINT[] = "shorten --lead-in-us, or give --allow-truncation to write the file without them";

// The request from the command line; an empty error means it is good.
std::string parse_hfe_request(const std::vector<std::string>& args, DiskWriteRequest& request) {
    const ParsedArguments parsed = parse_command_arguments(
        args, {{LEAD_IN_OPTION, true}, {ALLOW_TRUNCATION_OPTION, false}, FORCE_OPTION, QUIET_OPTION, JSON_OPTION});
    // take_write_request reads IMAGE, OUT and the shared options. The two strings are its messages
    // for no positional and for a missing OUT.
    const std::string error = take_write_request(parsed, "missing IMAGE and OUT.hfe", "missing OUT.hfe", request);
    if (!error.empty()) return error;
    // The kind is HFE whatever OUT's extension says.
    request.format = {DiskFileKind::hfe, DiskFormat::mini};
    request.allow_truncation = parsed.has(ALLOW_TRUNCATION_OPTION);
    request.truncation_hint = TRUNCATION_HINT;
    // The lead-in is read last, so its error, if any, is the result. An empty string means the
    // request is complete.
    return take_lead_in(parsed, request);
}

// What was written: the file, each track's timing, and what fit.
std::string hfe_summary(const DiskWriteRequest& request, const WrittenDisk& written) {
    const DiskFile& disk = written.disk;
    HfeLayout layout;
    std::string error;
    // The layout's fields supply the track count, revolution length, rpm and per-side byte count
    // printed below.
    hfe_layout_for(disk.signal, layout, error);  // the file was written from this layout
    std::string text = "wrote " + output_name_text(request.out_name) + ": " + disk.geometry->name + ", " +
                       std::to_string(layout.track_count) + " tracks, " + std::to_string(written.file_size) +
                       " bytes\n";
    text += "each track: one revolution of " + std::to_string(layout.bits_per_revolution) + " bit times at " +
            number_text(disk.signal.bit_rate / BITS_PER_KBIT) + " kbit/s and " + std::to_string(layout.rpm) +
            " rpm, " + std::to_string(layout.side_bytes) + " HFE bytes per side (header: " +
            std::to_string(layout.bit_rate_kbps) + " kbit/s)\n";
    // An HFE or stream input keeps its tracks as they stand, so there is no lead-in fit to report;
    // the source is described instead.
    if (disk.kind != DiskFileKind::image) {
        return text + "tracks as " + quoted_name(request.in_name) + " holds them: " + disk_source_text(disk) + "\n";
    }
    return text + lead_in_fit_text(written);
}

}  // namespace

CommandOutput run_hfe(const std::vector<std::string>& args) {
    DiskWriteRequest request;
    const std::string error = parse_hfe_request(args, request);
    if (!error.empty()) return usage_error(COMMAND_NAME, error);
    WrittenDisk written;
    CommandOutput output;
    if (!write_disk_as(COMMAND_NAME, request, written, output)) return output;
    // The short-lead-in warning comes first. The note about left-out bytes follows only when
    // written.loss is non-empty.
    std::string warnings = short_lead_in_warning(written.disk, written.lead_in_us);
    if (!written.loss.empty()) warnings += "spindisk: warning: " + written.loss + " and are left out\n";
    // --json replaces only the summary; the warnings are the same in both forms.
    const std::string summary =
        request.json ? disk_write_json(request, written) : hfe_summary(request, written);
    add_report(output, request.out_name, summary, warnings, request.quiet);
    return output;
}
