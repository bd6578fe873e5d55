// spindisk list: what is on a disk, for a person or (--json) for a script.
#include "spindisk/arguments.h"
#include "spindisk/command.h"
#include "disk/disk_file.h"
#include "base/text.h"
#include "report/json_writer.h"
#include "report/listing.h"
#include "spindisk/output_writing.h"

// Implements the list command. Each IMAGE is loaded and its facts rendered as text or JSON, one
// after another, into a single CommandOutput. If an image cannot be read, or has error findings
// under --strict, the failure status is set and a message goes to standard error, but the loop
// continues with the remaining images. The final status is therefore failure if any image failed.
const char LIST_USAGE[] =
    "Usage: spindisk list [--json] [--strict] IMAGE...\n"
    "Shows what is on a disk: its format, the boot track (SpinLoad's loader,\n"
    "raw boot code or unknown code), the data tracks as the loader reads them,\n"
    "the program's size and addresses, the directory label, and warnings about\n"
    "anything that would keep the disk from booting or the program from\n"
    "loading intact. IMAGE is a .65d image, an HFE file or an osiemu bit\n"
    "stream (.os5/.os8); the tracks of the last two are decoded as the disk\n"
    "controller reads them, and the listing says how many bytes each gave and\n"
    "which had parity or framing errors. With SpinLoad's loader it also gives\n"
    "the slowest CPU clock at which the loader keeps up with the disk.\n"
    "Several images are listed in order: in text one block each, headed by its\n"
    "name; with --json one object per line, each naming its image. An image\n"
    "that cannot be read is reported (with --json as an object with \"error\")\n"
    "and the others are still listed.\n"
    "\n"
    "Options:\n"
    "  --json     print the same facts as JSON, one object per image (see docs/spindisk.md)\n"
    "  --strict   exit with 1 when any finding is an error\n"
    "  --help     show this text\n"
    "\n"
    "Exit status: 0 listed, 1 an image could not be read (or, with --strict, has\n"
    "an error), 2 bad usage.\n";

namespace {

// Only --json and --strict are accepted; any other option is a usage error from
// parse_command_arguments.
const std::vector<OptionSpec> LIST_OPTIONS = {JSON_OPTION, {"strict", false}};

// One image's listing (and its failure or --strict error) into output.
void list_one(const std::string& name, bool json, bool strict, bool headed, CommandOutput& output) {
    DiskFile disk;
    std::string error;
    // Headings appear only with several images and only in text. A blank line separates blocks, so
    // the first heading has none before it.
    if (headed && !json) output.out += (output.out.empty() ? "" : "\n") + quoted_name(name) + ":\n";
    if (!load_disk_file(name, disk, error)) {
        output.err += "spindisk: " + error + "\n";
        // With --json, a failed image still gets its own object line, so a script sees one line
        // per image, in order.
        if (json) output.out += json_report({{"image", json_string(name)}, {"error", json_string(error)}});
        output.status = STATUS_FAILURE;
        return;
    }
    output.out += json ? listing_json(disk.facts, &disk, name) : listing_text(disk.facts, &disk);
    const size_t errors = error_count(disk.facts);
    // Only error findings trigger the --strict failure; an image with warnings alone leaves the
    // status as it was.
    if (strict && errors > 0) {
        output.err += "spindisk: " + quoted_name(name) + " has " + count_text(errors, "error") + " (--strict)\n";
        output.status = STATUS_FAILURE;
    }
}

}  // namespace

CommandOutput run_list(const std::vector<std::string>& args) {
    const ParsedArguments parsed = parse_command_arguments(args, LIST_OPTIONS);
    if (!parsed.error.empty()) return usage_error("list", parsed.error);
    if (parsed.positional.empty()) return usage_error("list", "missing IMAGE");
    CommandOutput output;
    // Headings depend on the number of names given, not on how many load: with two names, one
    // unreadable, both are headed.
    const bool headed = parsed.positional.size() > 1;
    for (const std::string& name : parsed.positional) {
        list_one(name, parsed.has(JSON_OPTION.name), parsed.has("strict"), headed, output);
    }
    return output;
}
