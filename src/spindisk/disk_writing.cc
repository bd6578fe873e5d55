// A disk written as .65d, HFE or osiemu bit stream, and the texts about its layout.
#include "spindisk/disk_writing.h"

#include <cstdio>

#include "format/osi_stream_format.h"
#include "image/geometry.h"
#include "sim/boot_run.h"
#include "report/json_writer.h"
#include "spindisk/output_writing.h"

namespace {

// The index pulse of the drive the simulator models. The loader waits for
// its end, so a sector mark sent before then passes unseen on every revolution.
double index_pulse_us(DiskFormat format) { return default_boot_settings(format).index_us; }

// Implements the write path shared by convert and hfe: write_disk_as loads IN, lay_out checks that
// an osiemu stream extension matches the disk's size and lays the signal out in time, and
// encode_and_write encodes the disk in the requested format and delivers it. Each step stops at
// its first failure and leaves it in the CommandOutput: a mismatched extension or a layout error
// is bad usage, while lost non-zero bytes (without allow_truncation) and encoding or delivery
// errors are command failures. The WrittenDisk filled along the way (disk, lead-in used, loss
// text, file size) feeds the text and JSON summaries and the short lead-in warning built here.
const char* with_article(DiskFormat format) { return format == DiskFormat::full ? "an " : "a "; }

// "" when the output's extension fits the disk; else why not, for bad usage:
// "'x.os8' is an 8-inch bit stream, but 'in.65d' is a 5.25-inch disk: name it .os5".
std::string stream_extension_mismatch(const DiskWriteRequest& request, const DiskFile& disk) {
    // Only osiemu stream outputs name a disk size in their extension, so any other format, or a
    // matching size, has nothing to refuse.
    const DiskFormat named = request.format.stream_disk;
    const DiskFormat actual = disk.geometry->format;
    if (request.format.kind != DiskFileKind::osi_stream || named == actual) return "";
    const OsiStreamType* fitting = osi_stream_type_for(actual);
    return quoted_name(request.out_name) + " is " + with_article(named) + geometry_for(named).name +
           " bit stream, but " + quoted_name(request.in_name) + " is " + with_article(actual) + disk.geometry->name +
           " disk: name it " + (fitting ? fitting->extension : "");
}

// "" when every non-zero byte fit in the revolution; else "N non-zero bytes
// do not fit in a revolution after a lead-in of X us (tracks 3, 4)".
std::string layout_loss(const SignalLayoutReport& report, double lead_in_us) {
    std::string tracks;
    size_t dropped = 0;
    // Sums the dropped counts and lists, in order, each track that dropped any; for example,
    // per-track counts {0, 0, 0, 5, 2} give "7 non-zero bytes ... (tracks 3, 4)".
    for (size_t t = 0; t < report.nonzero_bytes_dropped.size(); t++) {
        if (report.nonzero_bytes_dropped[t] == 0) continue;
        dropped += report.nonzero_bytes_dropped[t];
        tracks += (tracks.empty() ? "" : ", ") + std::to_string(t);
    }
    if (dropped == 0) return "";
    return std::to_string(dropped) + " non-zero bytes do not fit in a revolution after a lead-in of " +
           number_text(lead_in_us) + " us (tracks " + tracks + ")";
}

// The steps of write_disk_as after reading: each either passes or leaves
// its failure.
bool lay_out(const std::string& command, const DiskWriteRequest& request, WrittenDisk& written,
             CommandOutput& failure) {
    DiskFile& disk = written.disk;
    // Null when --lead-in-us was not given, in which case the lead-in recorded below is
    // default_signal_timing's for the disk's format.
    const double* lead_in = request.has_lead_in ? &request.lead_in_us : nullptr;
    std::string error = stream_extension_mismatch(request, disk);
    // Laying out runs only when the extension check passed, so it cannot overwrite the mismatch
    // message; either error becomes bad usage.
    if (error.empty()) lay_out_disk_signal(disk, request.in_name, lead_in, error);
    if (!error.empty()) {
        failure = usage_error(command, error);
        return false;
    }
    // Records the lead-in actually used, given or default, so that the summaries and the short
    // lead-in warning can report it.
    written.lead_in_us = lead_in ? *lead_in : default_signal_timing(disk.geometry->format).lead_in_us;
    // A .65d output takes the slots as they are: nothing is laid out in time.
    if (request.format.kind != DiskFileKind::image) written.loss = layout_loss(disk.layout, written.lead_in_us);
    // loss stays empty for .65d output, so only timed outputs can be refused here; the command's
    // hint follows on its own line.
    if (!written.loss.empty() && !request.allow_truncation) {
        failure = command_error(written.loss);
        failure.err += std::string("spindisk: ") + request.truncation_hint + "\n";
        return false;
    }
    return true;
}

bool encode_and_write(const DiskWriteRequest& request, WrittenDisk& written, CommandOutput& failure) {
    std::vector<uint8_t> bytes;
    std::string error;
    const DiskFile& disk = written.disk;
    // Both the image's slot bytes and the signal that lay_out produced are handed to the encoder,
    // which picks by format kind.
    if (!encode_disk_bytes(request.format.kind, disk.image.data(), disk.image.size(), disk.signal, bytes, error)) {
        failure = command_error("cannot write " + quoted_name(request.in_name) + " as " +
                                format_title(request.format.kind) + ": " + error);
        return false;
    }
    // file_size is set only after delivery succeeds, so on any failure it stays at zero.
    if (!deliver_output(request.out_name, request.force, bytes, failure)) return false;
    written.file_size = bytes.size();
    return true;
}

}  // namespace

bool write_disk_as(const std::string& command, const DiskWriteRequest& request, WrittenDisk& written,
                   CommandOutput& failure) {
    std::string error;
    if (!load_disk_file(request.in_name, written.disk, error)) {
        failure = command_error(error);
        return false;
    }
    // The && short-circuits, so encoding and writing run only after a layout that nothing refused.
    return lay_out(command, request, written, failure) && encode_and_write(request, written, failure);
}

std::string disk_write_json(const DiskWriteRequest& request, const WrittenDisk& written) {
    const DiskFile& disk = written.disk;
    // Turns per-track counts into a JSON array of numbers.
    const auto numbers = [](const std::vector<size_t>& counts) {
        std::vector<std::string> values;
        for (const size_t count : counts) values.push_back(json_number(count));
        return json_array(values);
    };
    // Output to standard output is reported as null rather than by its name.
    std::vector<JsonField> fields = {
        {"output", names_standard_output(request.out_name) ? JSON_NULL : json_string(request.out_name)},
        {"output_format", json_string(format_title(request.format.kind))},
        {"input", json_string(request.in_name)},
        {"input_format", json_string(format_title(disk.kind))},
        {"disk", json_string(disk.geometry->name)},
        {"track_count", json_number(static_cast<uint64_t>(disk.geometry->track_count))},
        {"track_size", json_number(disk.geometry->track_slot_size)},
        {"file_size", json_number(written.file_size)},
    };
    // The lead-in and fitting byte counts appear only when a .65d was laid out in time, as in the
    // text summary.
    if (disk.kind == DiskFileKind::image && request.format.kind != DiskFileKind::image) {
        fields.push_back({"lead_in_us", number_text(written.lead_in_us)});
        fields.push_back({"bytes_fit", numbers(disk.layout.bytes_sent)});
    }
    if (disk.kind != DiskFileKind::image) {
        std::vector<size_t> decoded, unrecorded, lost;
        for (const TrackDecodeReport& track : disk.decoded) {
            decoded.push_back(track.bytes);
            // The bytes a track did not give are split by cut_off: a cut-off recording counts them
            // as lost past the index, otherwise as unrecorded padding. For example, a 2304-byte
            // slot that decoded 2200 bytes puts 104 in one list and 0 in the other.
            const size_t missing = disk.geometry->track_slot_size - track.bytes;
            unrecorded.push_back(track.cut_off ? 0 : missing);
            lost.push_back(track.cut_off ? missing : 0);
        }
        fields.push_back({"decoded_bytes", numbers(decoded)});
        fields.push_back({"unrecorded_bytes", numbers(unrecorded)});
        fields.push_back({"lost_bytes", numbers(lost)});
    }
    return json_report(fields);
}

std::string take_write_request(const ParsedArguments& parsed, const char* missing_both, const char* missing_out,
                               DiskWriteRequest& request) {
    if (!parsed.error.empty()) return parsed.error;
    // No positionals give missing_both, and exactly one gives missing_out.
    if (parsed.positional.size() < 2) return parsed.positional.empty() ? missing_both : missing_out;
    if (parsed.positional.size() > 2) return "unexpected argument " + quoted_name(parsed.positional[2]);
    request.in_name = parsed.positional[0];
    request.out_name = parsed.positional[1];
    request.force = parsed.has(FORCE_OPTION.name);
    request.quiet = parsed.has(QUIET_OPTION.name);
    request.json = parsed.has(JSON_OPTION.name);
    return "";
}

std::string take_lead_in(const ParsedArguments& parsed, DiskWriteRequest& request) {
    // This must match the name the command registered with parse_command_arguments, or has() and
    // values.at() will not find it.
    static const char LEAD_IN_OPTION[] = "lead-in-us";
    request.has_lead_in = parsed.has(LEAD_IN_OPTION);
    // values.at is reached only when the option is present, so the lookup cannot throw for a
    // missing key.
    if (request.has_lead_in && !parse_decimal(parsed.values.at(LEAD_IN_OPTION), request.lead_in_us)) {
        return "--lead-in-us needs a number of microseconds, not " + quoted_name(parsed.values.at(LEAD_IN_OPTION));
    }
    return "";
}

std::string lead_in_fit_text(const WrittenDisk& written) {
    const DiskFile& disk = written.disk;
    // The per-track counts of bytes that fit are summarised as a range by count_range_text.
    return "lead-in " + number_text(written.lead_in_us) + " us: " + count_range_text(disk.layout.bytes_sent) +
           " of each track's " + std::to_string(disk.geometry->track_slot_size) + " bytes fit in the revolution\n";
}

std::string number_text(double value) {
    char buffer[64];
    // Prints three decimals, then strips trailing zeros and a bare point: 11700.000 becomes 11700,
    // and 5.500 becomes 5.5.
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    std::string text = buffer;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

std::string short_lead_in_warning(const DiskFile& disk, double lead_in_us) {
    const double index_us = index_pulse_us(disk.geometry->format);
    // Only a .65d input had a lead-in applied; a lead-in exactly equal to the index pulse gives no
    // warning.
    if (disk.kind != DiskFileKind::image || lead_in_us >= index_us) return "";
    return "spindisk: warning: the lead-in of " + number_text(lead_in_us) + " us is shorter than the index pulse (" +
           number_text(index_us) + " us): the sector mark passes during the index pulse and the disk will not boot\n";
}
