// The steps of spindisk make, each returning what the next one needs.
#include "make/make_disk.h"

#include <cstdio>

#include "base/text.h"
#include "base/units.h"
#include "base/utf8.h"
#include "disk/boot_disk_facts.h"
#include "disk/disk_file.h"
#include "disk/loader_speed.h"
#include "format/signal_encoder.h"
#include "image/disk_image.h"
#include "image/image_builder.h"
#include "make/output_format.h"

namespace {

// "1.41 s": when the boot started the program.
std::string fixed_seconds(const BootReport& boot) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", report_seconds(boot, boot.end_cycle));
    return text;
}

// Records why nothing is written; false, for the step that failed to return.
bool refuse(MakeResult& result, MakeStatus status, const std::string& error) {
    result.status = status;
    result.error = error;
    return false;
}

// Options that cannot go together, whatever the file holds.
std::string choice_conflict(const MakeOptions& options) {
    if (options.raw_boot_track) {
        if (options.input_format != InputFormat::automatic && options.input_format != InputFormat::raw) {
            return "--boot-track takes the boot track's raw code, not --input-format " +
                   std::string(input_format_name(options.input_format));
        }
        if (options.has_load && options.load_address != BOOT_TRACK_ADDRESS) {
            return "--boot-track code loads at $2200, not " + format_address(options.load_address);
        }
        if (options.has_start) return "--boot-track code starts at $2200; --start does not apply";
        if (options.loader != LoaderKind::standard) {
            return "--boot-track puts the code itself on track 0; --loader " +
                   std::string(loader_info(options.loader).name) + " does not apply";
        }
    }
    return "";
}

// The format to read: as given; raw for boot track code; else by content,
// even with --load, so that a HEX file given a load address by mistake is
// refused rather than written as text.
InputFormat input_format_for(const uint8_t* bytes, size_t size, const MakeOptions& options) {
    if (options.input_format != InputFormat::automatic) return options.input_format;
    if (options.raw_boot_track) return InputFormat::raw;
    return detect_input_format(bytes, size);
}

// --start, else the file's own start, else the load address; but monitor
// text is run by its G, and without one the person loading it started it by hand.
bool choose_start(const MakeOptions& options, const std::string& name, MakeResult& result) {
    const Program& program = result.program;
    if (options.has_start) {
        result.start_address = options.start_address;
    } else if (program.has_start) {
        result.start_address = program.start_address;
    } else if (result.input_format == InputFormat::os65v) {
        return refuse(result, MakeStatus::failed, name + " names no start address (no G): give one with --start");
    } else {
        result.start_address = program.load_address;
    }
    return true;
}

bool read_input_program(const uint8_t* bytes, size_t size, const MakeOptions& options, MakeResult& result) {
    const std::string name = quoted_name(options.input_name);
    result.input_format = input_format_for(bytes, size, options);
    if (size == 0) {
        return refuse(result, MakeStatus::failed, name + " is empty");
    }
    const bool raw = result.input_format == InputFormat::raw;
    if (raw && !options.has_load && !options.raw_boot_track) {
        return refuse(result, MakeStatus::bad_usage, name + " is a raw program: give its load address with --load");
    }
    if (!raw && options.has_load) {
        const std::string hint = options.input_format == InputFormat::automatic ? " (--input-format raw reads it as bytes)" : "";
        return refuse(result, MakeStatus::bad_usage, "--load is for raw input; " + name + " is " +
                                                          input_format_description(result.input_format) +
                                                          ", which names its own addresses" + hint);
    }
    const uint16_t load = options.raw_boot_track ? BOOT_TRACK_ADDRESS : options.load_address;
    const ProgramRead read = read_program(bytes, size, result.input_format, load);
    if (!read.ok) {
        const std::string where = read.error.line > 0 ? " line " + std::to_string(read.error.line) : "";
        return refuse(result, MakeStatus::failed, name + where + ": " + read.error.message);
    }
    for (const std::string& note : read.notes) {
        result.findings.push_back({FindingLevel::note, "input", name + ": " + note});
    }
    result.program = read.program;
    return choose_start(options, name, result);
}

// The image's description: the one place make's choices become ImageOptions.
ImageOptions image_options_for(const MakeOptions& options, const MakeResult& result) {
    ImageOptions image;
    image.format = options.disk;
    image.raw_boot_track = options.raw_boot_track;
    image.loader = options.loader;
    image.load_address = result.program.load_address;
    image.has_exec = !options.raw_boot_track;
    image.exec_address = result.start_address;
    if (options.has_label) image.label = options.label;
    return image;
}

bool check_size(const MakeOptions& options, const DiskGeometry& geometry, MakeResult& result) {
    const size_t size = result.program.bytes.size();
    const size_t limit = options.raw_boot_track ? max_input_raw(geometry) : max_input_loader(geometry);
    if (size <= limit) return true;
    return refuse(result, MakeStatus::failed,
                  std::string(options.raw_boot_track ? "boot track code" : "the program") + " is " + std::to_string(size) +
                      " bytes; a " + geometry.name + " disk holds at most " + std::to_string(limit));
}

void add_reader_findings(const MakeOptions& options, MakeResult& result) {
    for (const ImageWarning& warning : result.facts.warnings) {
        const bool error = warning_level(warning.code) == WarningLevel::error;
        const FindingLevel level = error && !options.allow_errors ? FindingLevel::error : FindingLevel::warning;
        result.findings.push_back({level, warning_code_name(warning.code), warning.message});
    }
}

void add_label_finding(const MakeOptions& options, const DiskGeometry& geometry, MakeResult& result) {
    if (!options.has_label || options.raw_boot_track) return;
    const std::string track = "track " + std::to_string(geometry.directory_track);
    const std::string keep = "a program of at most " + std::to_string(largest_program_keeping_label(geometry)) +
                             " bytes keeps it whole";
    if (result.facts.label.state == LabelState::shares_terminator) {
        result.findings.push_back({FindingLevel::warning, "label",
                                   "the label is cut: the terminator's header on " + track +
                                       " covers the first three characters of its first entry; " + keep});
    } else if (result.facts.label.state == LabelState::overwritten) {
        result.findings.push_back({FindingLevel::warning, "label",
                                   "the label is lost: program data replaces the directory on " + track + "; " + keep});
    }
}

void add_start_finding(const MakeOptions& options, MakeResult& result) {
    if (options.raw_boot_track) return;
    const uint32_t offset = static_cast<uint16_t>(result.start_address - result.program.load_address);
    if (offset < result.program.bytes.size()) return;
    result.findings.push_back({FindingLevel::warning, "start",
                               "the start address " + format_address(result.start_address) +
                                   " lies outside the program (" +
                                   format_range(result.program.load_address, result.program.bytes.size()) + ")"});
}

bool has_error_finding(const MakeResult& result) {
    for (const MakeFinding& finding : result.findings) {
        if (finding.level == FindingLevel::error) return true;
    }
    return false;
}

// The disk as the drive delivers it, with the timing spindisk hfe and the
// osiemu writer use by default; false when a byte would not fit.
bool disk_signal(const DiskGeometry& geometry, const DiskImage& image, DiskSignal& signal, std::string& error) {
    SignalLayoutReport layout;
    signal = image_to_signal(geometry, image.bytes.get(), default_signal_timing(geometry.format), layout);
    for (size_t dropped : layout.nonzero_bytes_dropped) {
        if (dropped > 0) {
            error = "the image's bytes do not fit in a revolution";
            return false;
        }
    }
    return true;
}

// The machine the user named, else the disk's own; a fast loader disk is
// meant for a 1 MHz machine, on 8-inch too, so unless a machine is named it
// boots at that clock. The program runs on after its start.
BootSettings verify_settings(const DiskSignal& signal, const ImageOptions& image, const MakeOptions& options) {
    BootSettings settings = default_boot_settings(signal.format);
    if (options.machine) {
        settings.bench.machine = *options.machine;
        settings.cpu_hz = options.machine->cpu_hz;
    } else if (!image.raw_boot_track && image.loader == LoaderKind::fast) {
        settings.cpu_hz = ONE_MHZ_MACHINE_HZ;
    }
    settings.bench.ram_kb = options.ram_kb;
    settings.run_ms = MAKE_RUN_ON_MS;
    return settings;
}

// --load written as bare decimal digits ("512") is read as hex ($0512);
// when the program then crashes, that is the likely cause. A leading zero
// ("0300") is how hex addresses are padded, not how decimal is written.
void add_decimal_load_note(const MakeOptions& options, MakeResult& result) {
    const std::string& text = options.load_text;
    if (!options.has_load || text.empty() || text.size() > 5 || text[0] == '0') return;
    unsigned long decimal = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return;
        decimal = decimal * 10 + static_cast<unsigned long>(c - '0');
    }
    if (decimal > ADDRESS_SPACE - 1 || decimal == options.load_address) return;
    result.findings.push_back({FindingLevel::note, "cause",
                               "--load " + text + " was read as hex " + format_address(options.load_address) +
                                   "; decimal " + text + " is " + format_address(static_cast<unsigned>(decimal))});
}

// A program that crashes as it runs on is not written (--allow-errors
// writes it, with the crash as a warning); the causes the tools can tell
// come with it.
bool judge_run_on(const MakeOptions& options, MakeResult& result) {
    if (!program_crashed(result.boot)) return true;
    const FindingLevel level = options.allow_errors ? FindingLevel::warning : FindingLevel::error;
    result.findings.push_back({level, "crash",
                               "the program starts after " + fixed_seconds(result.boot) + ", then " +
                                   program_crash_text(result.boot).substr(std::string("the program ").size())});
    for (const std::string& cause : crash_causes(result.boot)) {
        result.findings.push_back({FindingLevel::note, "cause", cause});
    }
    add_decimal_load_note(options, result);
    if (options.allow_errors) {
        result.crashed = true;
        return true;
    }
    result.refused_crash = true;
    return refuse(result, MakeStatus::failed, "the program crashed on the simulated machine");
}

bool verify_boot(const DiskSignal& signal, const MakeOptions& options, MakeResult& result) {
    result.boot = simulate_boot(signal, verify_settings(signal, result.image_options, options));
    result.check = check_program(result.boot, result.program.bytes);
    result.verified = boot_succeeded(result.boot, program_range(result.facts)) && result.check.intact;
    if (result.verified) return judge_run_on(options, result);
    result.refused_boot = true;
    return refuse(result, MakeStatus::failed, "");
}

bool encode_output(DiskFileKind kind, const DiskImage& image, const DiskSignal& signal, MakeResult& result) {
    std::string error;
    if (encode_disk_bytes(kind, image.bytes.get(), image.size, signal, result.output, error)) return true;
    return refuse(result, MakeStatus::failed,
                  std::string("cannot write the ") + format_title(kind) + ": " + error);
}

// Each step either hands on to the next or records why nothing is written.
bool make_steps(const uint8_t* bytes, size_t size, const MakeOptions& options, MakeResult& result) {
    const std::string conflict = choice_conflict(options);
    if (!conflict.empty()) return refuse(result, MakeStatus::bad_usage, conflict);
    if (!read_input_program(bytes, size, options, result)) return false;
    const DiskGeometry& geometry = geometry_for(options.disk);
    if (!check_size(options, geometry, result)) return false;

    result.image_options = image_options_for(options, result);
    DiskImage image;
    if (!allocate_image(geometry, image)) return refuse(result, MakeStatus::failed, "cannot allocate the image");
    build_image(result.image_options, geometry, result.program.bytes, image);

    result.facts = read_image(image.bytes.get(), image.size);
    add_reader_findings(options, result);
    add_label_finding(options, geometry, result);
    add_start_finding(options, result);
    if (has_error_finding(result)) {
        result.refused_findings = true;
        return refuse(result, MakeStatus::failed, "the disk would not boot or would not load the program intact");
    }

    DiskSignal signal;
    std::string error;
    const bool needs_signal = options.verify || options.output_kind != DiskFileKind::image;
    if (needs_signal && !disk_signal(geometry, image, signal, error)) return refuse(result, MakeStatus::failed, error);
    if (options.verify && !verify_boot(signal, options, result)) return false;
    return encode_output(options.output_kind, image, signal, result);
}

}  // namespace

size_t largest_program_keeping_label(const DiskGeometry& geometry) {
    return static_cast<size_t>(geometry.directory_track - 2) * geometry.track_payload;
}

bool label_from_text(const std::string& text, std::vector<uint8_t>& label) {
    const std::vector<uint32_t> characters = decode_utf8_lenient(text);
    if (characters.size() > LABEL_MAX_CHARACTERS) return false;
    label.clear();
    for (uint32_t character : characters) label.push_back(static_cast<uint8_t>(character & 0xFF));
    return true;
}

MakeResult make_disk(const uint8_t* bytes, size_t size, const MakeOptions& options) {
    MakeResult result;
    if (make_steps(bytes, size, options, result)) result.status = MakeStatus::ok;
    return result;
}
