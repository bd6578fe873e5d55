// The listing of an image's facts: text for people, one JSON object for scripts.
#include "report/listing.h"

#include <cstdio>

#include "base/text.h"
#include "base/units.h"
#include "disk/loader_speed.h"
#include "format/signal_encoder.h"
#include "signal/serial_frame.h"
#include "report/json_writer.h"

namespace {

// Every level other than error reads as "warning".
const char* level_name(WarningLevel level) { return level == WarningLevel::error ? "error" : "warning"; }

const char* label_state_name(LabelState state) {
    switch (state) {
        case LabelState::intact: return "intact";
        case LabelState::shares_terminator: return "shares_terminator";
        case LabelState::overwritten: return "overwritten";
        case LabelState::missing: return "missing";
    }
    // Reached only for a value outside the enum's four names.
    return "missing";
}

// A loader boot names the fast or plain loader; a raw boot track gives the pages, byte count and
// load address; an unknown boot is named "none" only when track 0 is blank on an OS-65D disk, and
// otherwise falls through to the header bytes.
std::string boot_text(const ImageFacts& facts) {
    const BootFacts& boot = facts.boot;
    switch (boot.mode) {
        case BootMode::loader:
            if (boot.loader == LoaderKind::fast) {
                return "Boot: SpinLoad's fast boot loader, starts the program at " + format_address(boot.exec_address) +
                       "\n";
            }
            return "Boot: SpinLoad's boot loader, starts the program at " + format_address(boot.exec_address) + "\n";
        case BootMode::raw_boot_track: {
            std::string text = "Boot: raw boot code: the boot ROM loads " + count_text(boot.page_count, "page") +
                               " (" + std::to_string(boot.code_size) + " bytes from the track) at " +
                               format_address(boot.load_address) + " and starts it there\n";
            // A nonzero min_input_size means several input lengths give the same page count, so
            // the range is printed; zero means no input length SpinLoad -t takes gives that count.
            if (boot.min_input_size > 0) {
                text += "  The image does not record the code's exact length: SpinLoad -t writes " +
                        count_text(boot.page_count, "page") + " for " + std::to_string(boot.min_input_size) +
                        " to " + std::to_string(boot.max_input_size) + " bytes.\n";
            } else {
                text += "  SpinLoad -t never writes " + count_text(boot.page_count, "page") + ".\n";
            }
            return text;
        }
        case BootMode::unknown:
            if (boot.blank && facts.label.os65d) return "Boot: none, track 0 is blank (an OS-65D data disk boots nothing)\n";
            break;
    }
    return "Boot: unknown boot code (boot header " + boot_header_text(boot) + ")\n";
}

// One row per data track; a chunk length not derived from the next track's address gets an
// asterisk, and the footnote is added once, after the table, if any row had one.
std::string tracks_text(const ImageFacts& facts) {
    if (facts.tracks.empty()) return "Data tracks: none\n";
    std::string text = "Data tracks, as the loader reads them:\n  Track  Pages  Chunk        Bytes  Stored by the loader\n";
    bool any_not_derived = false;
    for (const DataTrackFacts& data : facts.tracks) {
        char row[96];
        std::snprintf(row, sizeof row, "  %5d  %5d  %s  %5zu%s %s\n", data.track, data.page_count,
                      format_range(data.load_address, data.chunk_size).c_str(), data.chunk_size,
                      data.chunk_derived ? " " : "*", format_range(data.load_address, data.stored_size).c_str());
        text += row;
        any_not_derived = any_not_derived || !data.chunk_derived;
    }
    if (any_not_derived) {
        text += "  * the length does not follow from the next track's address: the bytes the loader stores\n";
    }
    return text;
}

// The terminator's page count is shown only when nonzero; a program of zero bytes prints "Program:
// none" with no addresses.
std::string program_text(const ImageFacts& facts) {
    std::string text;
    const TerminatorFacts& end = facts.terminator;
    if (end.present) {
        text += "Terminator: track " + std::to_string(end.track) + ", address " + format_address(end.address);
        if (end.page_count != 0) text += " (page count " + std::to_string(end.page_count) + ")";
        text += "\n";
    } else {
        text += "Terminator: none, see the errors below\n";
    }
    const ProgramFacts& program = facts.program;
    if (program.size == 0) return text + "Program: none\n";
    return text + "Program: " + std::to_string(program.size) + " bytes, " + format_address(program.load_address) +
           "-" + format_address(program.end_address) + "\n";
}

// The slowest clock the loader keeps up at, and why; plainly when a 1 MHz
// machine is too slow for the disk.
std::string clock_text(const ImageFacts& facts) {
    const DiskFormat format = facts.geometry->format;
    const uint64_t hz = min_cpu_hz(facts.boot, format);
    const LoaderInfo* speed = boot_track_loader(facts.boot);
    // With no minimum clock or no known loader the listing has no Clock line at all.
    if (hz == 0 || !speed) return "";
    // The time for one serial byte: frame bits times a million over the bit rate; 10 bits at
    // 125000 bit/s, for example, give 80 us.
    const double byte_us = SERIAL_FRAME_BITS * MICROSECONDS_PER_SECOND / default_signal_timing(format).bit_rate;
    char why[128];
    // A loader with its own cost per page is described with both costs; otherwise the per-byte
    // cost already covers page ends.
    if (speed->cycles_per_page > 0) {
        std::snprintf(why, sizeof why, "the loader takes up to %u cycles a byte and %u more a page, and a byte comes every %g us",
                      static_cast<unsigned>(speed->cycles_per_byte), static_cast<unsigned>(speed->cycles_per_page), byte_us);
    } else {
        std::snprintf(why, sizeof why, "the loader takes up to %u cycles a byte, page ends included, and a byte comes every %g us",
                      static_cast<unsigned>(speed->cycles_per_byte), byte_us);
    }
    std::string text = "Clock: at least " + std::to_string(hz) + " Hz; " + why + "\n";
    // The extra line appears only when the needed clock is above the 1 MHz machine's, e.g. a need
    // of 1100000 Hz against 1000000.
    if (hz > ONE_MHZ_MACHINE_HZ) {
        text += "  A 1 MHz machine (" + std::to_string(ONE_MHZ_MACHINE_HZ) +
                " Hz) will not load this disk: it loses bytes on every track.\n";
    }
    return text;
}

// An OS-65D directory is reported by its file count alone; an overwritten or missing label returns
// at once; the other two states build a heading and then list the label's lines, or "(no entries)"
// when it has none.
std::string label_text(const LabelFacts& label) {
    const std::string where = "directory track " + std::to_string(label.track);
    if (label.os65d) {
        return "OS-65D file system: " + std::to_string(label.os65d_files) +
               (label.os65d_files == 1 ? " file" : " files") + " (spindisk dir)\n";
    }
    std::string text;
    switch (label.state) {
        case LabelState::overwritten:
            return "Label: none, " + where + " was overwritten by program data\n";
        case LabelState::missing:
            return "Label: none, " + where + " holds no directory\n";
        case LabelState::shares_terminator:
            text = "Label on " + where + " (" + (label.is_default ? "SpinLoad's default; " : "") +
                   "the terminator's header lies over its first three characters):\n";
            break;
        case LabelState::intact:
            text = "Label on " + where + (label.is_default ? " (SpinLoad's default):\n" : ":\n");
            break;
    }
    if (label.lines.empty()) text += "  (no entries)\n";
    for (const std::string& line : label.lines) text += "  " + printable_text(line) + "\n";
    return text;
}

// Each warning carries the level its code maps to, so errors and warnings share one list.
std::string warnings_text(const ImageFacts& facts) {
    if (facts.warnings.empty()) return "Warnings: none\n";
    std::string text = "Warnings:\n";
    for (const ImageWarning& warning : facts.warnings) {
        text += std::string("  ") + level_name(warning_level(warning.code)) + ": " + warning.message + "\n";
    }
    return text;
}

}  // namespace

// The three header bytes in order: the load address's high byte, its low byte, then the page
// count; load address $2200 with 8 pages gives 22, 00 and 08.
std::string boot_header_text(const BootFacts& boot) {
    return hex_byte(boot.load_address >> 8) + " " + hex_byte(boot.load_address & 0xFF) + " " + hex_byte(boot.page_count);
}

// Sections always come in this order; the source lines and decode problems appear only for a disk
// read from a stream or HFE, and the track table and program only for a loader boot.
std::string listing_text(const ImageFacts& facts, const DiskFile* source) {
    const DiskGeometry& g = *facts.geometry;
    std::string text = "Image: " + std::string(g.name) + ", " + std::to_string(facts.image_size) + " bytes (" +
                       std::to_string(g.track_count) + " tracks of " + std::to_string(g.track_slot_size) + " bytes)\n";
    if (source && source->kind != DiskFileKind::image) {
        text += "Read from: " + disk_source_text(*source) + "\n";
        for (const std::string& problem : disk_decode_problems(*source)) text += "  " + problem + "\n";
    }
    text += boot_text(facts);
    if (facts.boot.mode == BootMode::loader) text += tracks_text(facts) + program_text(facts);
    text += clock_text(facts);
    return text + label_text(facts.label) + warnings_text(facts);
}

namespace {

const char* boot_mode_name(const BootFacts& boot) {
    switch (boot.mode) {
        // Scripts see three names for the two loader kinds and the raw mode, plus "unknown".
        case BootMode::loader: return boot.loader == LoaderKind::fast ? "fast_loader" : "loader";
        case BootMode::raw_boot_track: return "raw";
        case BootMode::unknown: return "unknown";
    }
    return "unknown";
}

// exec_address is written only for a loader boot, code_bytes and input_size_range only for a raw
// one; the range is null when the page count pins the length down.
std::string boot_json(const BootFacts& boot) {
    std::vector<JsonField> fields = {
        {"mode", json_string(boot_mode_name(boot))},
        {"load_address", json_number(boot.load_address)},
        {"page_count", json_number(boot.page_count)},
    };
    if (boot.mode == BootMode::loader) fields.push_back({"exec_address", json_number(boot.exec_address)});
    if (boot.mode == BootMode::raw_boot_track) {
        fields.push_back({"code_bytes", json_number(boot.code_size)});
        fields.push_back({"input_size_range",
                          boot.min_input_size > 0 ? json_array({json_number(boot.min_input_size),
                                                                json_number(boot.max_input_size)})
                                                  : JSON_NULL});
    }
    return json_object(fields);
}

std::string track_json(const DataTrackFacts& data) {
    // The last address is the load address plus the length less one, cut to 16 bits so it wraps
    // past $FFFF: load $FF00 with $200 bytes gives $00FF.
    const auto last = [&](size_t length) { return json_number(static_cast<uint16_t>(data.load_address + length - 1)); };
    return json_object({
        {"track", json_number(static_cast<uint64_t>(data.track))},
        {"page_count", json_number(data.page_count)},
        {"load_address", json_number(data.load_address)},
        {"end_address", last(data.chunk_size)},
        {"bytes", json_number(data.chunk_size)},
        {"bytes_derived", json_bool(data.chunk_derived)},
        {"stored_end_address", last(data.stored_size)},
        {"stored_bytes", json_number(data.stored_size)},
        {"sector_offset", json_number(data.sector_offset)},
    });
}

// Where a decoded disk came from and what each track gave, in track order.
std::string source_json(const DiskFile& disk) {
    // Three parallel arrays, one entry per decoded track in the same order, so index i in each
    // refers to the same track.
    std::vector<std::string> bytes, parity, framing;
    for (const TrackDecodeReport& track : disk.decoded) {
        bytes.push_back(json_number(track.bytes));
        parity.push_back(json_number(track.parity_errors));
        framing.push_back(json_number(track.framing_errors));
    }
    // Any kind but hfe is named osi_stream; the callers pass only disks not read as plain images.
    return json_object({
        {"kind", json_string(disk.kind == DiskFileKind::hfe ? "hfe" : "osi_stream")},
        {"decoded_bytes", json_array(bytes)},
        {"parity_errors", json_array(parity)},
        {"framing_errors", json_array(framing)},
    });
}

}  // namespace

// Built in the same order as the text listing, with null standing in wherever the text would say
// "none".
std::string listing_json(const ImageFacts& facts, const DiskFile* source, const std::string& image_name) {
    const DiskGeometry& g = *facts.geometry;
    const bool loader = facts.boot.mode == BootMode::loader;
    std::vector<std::string> tracks;
    for (const DataTrackFacts& data : facts.tracks) tracks.push_back(track_json(data));
    const TerminatorFacts& end = facts.terminator;
    const std::string terminator = !end.present ? JSON_NULL
                                                : json_object({
                                                      {"track", json_number(static_cast<uint64_t>(end.track))},
                                                      {"page_count", json_number(end.page_count)},
                                                      {"address", json_number(end.address)},
                                                  });
    const ProgramFacts& p = facts.program;
    // The program is null for any boot that is not the loader; with the loader but zero bytes its
    // size is 0 and both addresses are null.
    const std::string program = !loader ? JSON_NULL
                                        : json_object({
                                              {"size", json_number(p.size)},
                                              {"load_address", p.size ? json_number(p.load_address) : JSON_NULL},
                                              {"end_address", p.size ? json_number(p.end_address) : JSON_NULL},
                                          });
    std::vector<std::string> lines;
    for (const std::string& line : facts.label.lines) lines.push_back(json_string(line));
    std::vector<JsonField> label_fields = {
        {"track", json_number(static_cast<uint64_t>(facts.label.track))},
        {"state", json_string(label_state_name(facts.label.state))},
        {"default", json_bool(facts.label.is_default)},
        {"lines", json_array(lines)},
    };
    // Only an OS-65D directory has files to count.
    if (facts.label.os65d) label_fields.push_back({"os65d_files", json_number(facts.label.os65d_files)});
    const std::string label = json_object(label_fields);
    // A minimum of 0 means no figure is known and is written as null.
    const uint64_t hz = min_cpu_hz(facts.boot, g.format);
    std::vector<std::string> warnings;
    for (const ImageWarning& w : facts.warnings) {
        warnings.push_back(json_object({
            {"code", json_string(warning_code_name(w.code))},
            {"level", json_string(level_name(warning_level(w.code)))},
            {"track", w.track == NO_TRACK ? JSON_NULL : json_number(static_cast<uint64_t>(w.track))},
            {"message", json_string(w.message)},
        }));
    }
    std::vector<JsonField> fields;
    // The image name, when given, is the first field after json_version; an empty name leaves the
    // field out.
    if (!image_name.empty()) fields.push_back({"image", json_string(image_name)});
    fields.insert(fields.end(), {
        {"format", json_string(g.name)},
        {"image_size", json_number(facts.image_size)},
        {"track_count", json_number(static_cast<uint64_t>(g.track_count))},
        {"track_size", json_number(g.track_slot_size)},
        {"boot", boot_json(facts.boot)},
        {"tracks", json_array(tracks)},
        {"terminator", terminator},
        {"program", program},
        {"min_cpu_hz", hz ? json_number(hz) : JSON_NULL},
        {"label", label},
        {"warnings", json_array(warnings)},
    });
    // The source object comes last and only for a decoded disk, as in the text listing.
    if (source && source->kind != DiskFileKind::image) fields.push_back({"source", source_json(*source)});
    return json_report(fields);
}

// Counts only warnings whose code maps to the error level; plain warnings are not counted.
size_t error_count(const ImageFacts& facts) {
    size_t errors = 0;
    for (const ImageWarning& w : facts.warnings) {
        if (warning_level(w.code) == WarningLevel::error) errors++;
    }
    return errors;
}
