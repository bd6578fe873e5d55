// spindisk boot: boots an image on the simulated OSI machine and reports how
// the boot went, optionally checking the program and showing the screen.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/units.h"
#include "disk/finding_advice.h"
#include "spindisk/arguments.h"
#include "spindisk/command.h"
#include "disk/boot_disk_facts.h"
#include "disk/disk_file.h"
#include "fileio/input_file.h"
#include "base/text.h"
#include "program/hex_text.h"
#include "report/boot_report.h"
#include "make/output_format.h"
#include "spindisk/output_writing.h"
#include "fileio/paths.h"
#include "sim/boot_run.h"
#include "sim/machine_profile.h"
#include "sim/session_script.h"
#include "sim/typing.h"
#include "program/program_input.h"
#include "spindisk/machine_options.h"

const char BOOT_USAGE[] =
    "Usage: spindisk boot IMAGE [OPTIONS]\n"
    "Boots IMAGE (a .65d image, an HFE file or an osiemu bit stream) from\n"
    "reset on a simulated OSI machine (6502, 6821 PIA, 6850 ACIA, a drive that\n"
    "turns in emulated time) and reports whether the\n"
    "program started, when, and for each track read: the pages and addresses\n"
    "stored, the revolutions it took, bytes lost to overruns and read-back\n"
    "errors.\n"
    "\n"
    "Options:\n"
    "  --expect PROGRAM  compare memory at the start with PROGRAM (raw, 65V, cc65,\n"
    "                    HEX or S-records; raw at the disk's load address)\n"
    "  --machine NAME    c1p (default for 5.25-inch), c1p-2mhz, c4p, c3 (default\n"
    "                    for 8-inch), 400, c2-serial or c3-serial: clock, memory\n"
    "                    map, video and keyboard of that machine; its drive takes\n"
    "                    the disk's size (only the C3's board never had 5.25-inch)\n"
    "  --ram KB          RAM from $0000, 1 to 48 KB (default 48, or all there is\n"
    "                    below the lowest --rom)\n"
    "  --rom FILE[@ADDR] boot with the user's ROM (whole pages, 256 bytes to 16 KB)\n"
    "                    at ADDR (hex), or ending at $FFFF; may be given more than\n"
    "                    once (a monitor and a BASIC); not over $C000-$DFFF; RAM\n"
    "                    ends below the lowest ROM; keys and a script then run\n"
    "                    from reset\n"
    "  --keys TEXT       once the program has started, type TEXT: \\r is Return,\n"
    "                    \\e Escape, \\\\ a backslash (any ASCII on the 400 and the\n"
    "                    serial machines)\n"
    "  --keys-file FILE  type the text in FILE (a newline is Return)\n"
    "  --key-ms N        a key goes down at the program's first read of the\n"
    "                    keyboard once it is due (a write is no read), stays down\n"
    "                    until the program has seen it and N ms have passed, and\n"
    "                    the next is due N ms later (default 50)\n"
    "  --shift-lock up|down  the latching shift lock (default down: upper case)\n"
    "  --script FILE     run a session: one step a line, wait TEXT [MS], type TEXT,\n"
    "                    pause MS, expect TEXT, screen; # comments (not with --keys)\n"
    "  --until TEXT      run on until video memory shows TEXT on one row (may be\n"
    "                    given more than once: all must appear); fail if not\n"
    "  --screen[=all]    show the monitor's window of the screen (all: the whole\n"
    "                    video memory; a serial machine's terminal, 80 x 24) when\n"
    "                    the run ends\n"
    "  --run-ms N        how long the program runs on after its start, in ms, at\n"
    "                    most 600000 (default 100; 60000 with --keys, --until or\n"
    "                    --script); a crash in that time fails the run\n"
    "  --cpu-hz N        CPU clock (default the machine's: 983040 or 1966080)\n"
    "  --index-us N      index pulse length (default 5500 or 3000)\n"
    "  --lead-in-us N    time from the index to a track's first byte (default 11700 or 3200)\n"
    "  --max-seconds S   emulated time to give up after (default 30)\n"
    "  --write-protect   the disk's write-protect notch is covered: the drive\n"
    "                    says so and records nothing\n"
    "  --save-disk OUT   when the run ends, write the disk as the program left it\n"
    "                    to OUT, in the format its extension names (.65d, .hfe,\n"
    "                    .os5, .os8); IMAGE itself is never changed\n"
    "  --force           let --save-disk replace an existing OUT\n"
    "  --json            print the report as one JSON object\n"
    "  --help            show this text\n"
    "\n"
    "The work is bounded: --cpu-hz times (--max-seconds plus --run-ms) may be\n"
    "at most 10000000000 emulated cycles: at most about a minute of CPU time on a\n"
    "PC (24 s measured on a 2-core build machine).\n"
    "8-inch disks with SpinLoad's standard loader need a 2 MHz machine: at about\n"
    "1 MHz it loses bytes (the fast loader of spindisk make --loader fast does not).\n"
    "A program that meets an undocumented opcode or fetches code where there is\n"
    "no RAM or ROM while it runs on has crashed (it is running data).\n"
    "Exit status: 0 a good boot and no crash (and an intact program with\n"
    "--expect, every --until text seen, every script step done), 1 a failed\n"
    "boot, a crash, a text that did not appear, a script step that failed, an\n"
    "unreadable file or a disk that could not be saved, 2 bad usage.\n";

namespace {

const char COMMAND_NAME[] = "boot";
const std::vector<OptionSpec> BOOT_OPTIONS = {
    {"expect", true},  {"screen", false, 0, true}, {"run-ms", true},      {"cpu-hz", true},
    {"index-us", true}, {"lead-in-us", true},   {"max-seconds", true}, {"json", false},
    MACHINE_OPTION_SPECS[0], MACHINE_OPTION_SPECS[1], {"rom", true},     {"keys", true},
    {"keys-file", true}, {"key-ms", true},      {"shift-lock", true},  {"until", true},
    {"script", true},
    {"write-protect", false}, {"save-disk", true}, {"force", false},
};

constexpr uint64_t MAX_PROGRAM_FILE = 1u << 20;   // above the largest program (227106 bytes)
constexpr unsigned long long MIN_CPU_HZ = 100000;
constexpr unsigned long long MAX_CPU_HZ = 100000000;  // far past any OSI board
constexpr double MAX_SECONDS = 3600.0;
constexpr double MAX_RUN_MS = 600000.0;            // ten minutes of the machine's time
constexpr double DEFAULT_RUN_MS = 100.0;           // the program runs on this long: a crash at once shows
constexpr double DEFAULT_BENCH_RUN_MS = 60000.0;   // with --keys, --until or --script
constexpr double DEFAULT_KEY_MS = 50.0;            // seen by a program polling every few ms, below auto-repeat
constexpr double MIN_KEY_MS = 1.0;
constexpr double MAX_KEY_MS = 10000.0;
constexpr uint64_t MAX_KEYS_FILE = 1u << 20;
constexpr uint64_t MAX_SCRIPT_FILE = 1u << 20;
constexpr uint64_t MAX_ROM_FILE = MAX_ROM_BYTES;
constexpr char ROM_ADDRESS_MARK = '@';  // FILE@ADDR
const char SCREEN_ALL[] = "all";
const char SHIFT_LOCK_UP[] = "up";
const char SHIFT_LOCK_DOWN[] = "down";

// The machine and the test: what to type, what to wait for, what to show.
struct BenchOptions {
    const MachineProfile* machine = nullptr;  // nullptr: the disk's default
    unsigned ram_kb = MAX_RAM_KB;
    bool has_ram = false;
    struct RomOption {
        std::string path;
        bool has_address = false;
        uint16_t address = 0;
    };
    std::vector<RomOption> roms;
    std::string script_file;
    std::vector<KeyStroke> keys;  // from --keys; --keys-file's are read with the other files
    std::string keys_file;
    bool has_keys = false;
    bool has_key_ms = false;
    double key_ms = DEFAULT_KEY_MS;
    bool shift_lock_down = true;
    std::vector<std::string> until;
    bool screen_all = false;
};

// 1e10 cycles took 24 s of CPU time here (a disk that never boots, 100 MHz
// for 100 s) and 49 s on a slower PC: the help promises at most about a
// minute, an upper bound that faster cores only make truer. 100 MHz for
// 3600 s would take some 40 minutes. The largest default (8-inch, 1966080 Hz
// for 3600 s) stays within it.
constexpr double MAX_EMULATED_CYCLES = 1e10;

// The settings the command line may change; unset ones take the disk's defaults.
struct BootOptions {
    std::string image_path;
    std::string expect_path;
    bool screen = false;
    bool json = false;
    bool has_cpu_hz = false, has_index_us = false, has_lead_in_us = false, has_run_ms = false;
    uint64_t cpu_hz = 0;
    double index_us = 0, lead_in_us = 0, run_ms = 0, max_seconds = 0;
    bool has_max_seconds = false;
    BenchOptions bench;
    bool write_protect = false;
    std::string save_path;  // empty: the disk is not kept
    OutputFormat save_format{};
    bool force = false;
};

// Reads --NAME as a decimal number within [low, high]; false with a message otherwise.
bool decimal_option(const ParsedArguments& parsed, const char* name, double low, double high, bool& has,
                    double& value, std::string& error) {
    if (!parsed.has(name)) return true;
    const std::string& text = parsed.values.at(name);
    if (!parse_decimal(text, value) || value < low || value > high) {
        error = "--" + std::string(name) + " wants a number from " + std::to_string(static_cast<long long>(low)) +
                " to " + std::to_string(static_cast<long long>(high)) + ", not '" + text + "'";
        return false;
    }
    has = true;
    return true;
}

// Reads --NAME as a whole number within [low, high] into value when it is
// given; false with a message ("--NAME wants a WHAT from LOW to HIGH") otherwise.
bool whole_option(const ParsedArguments& parsed, const char* name, const char* what, unsigned long long low,
                  unsigned long long high, unsigned long long& value, std::string& error) {
    if (!parsed.has(name)) return true;
    const std::string& text = parsed.values.at(name);
    if (!parse_unsigned(text, high, value) || value < low) {
        error = "--" + std::string(name) + " wants a " + what + " from " + std::to_string(low) + " to " +
                std::to_string(high) + ", not '" + text + "'";
        return false;
    }
    return true;
}

bool parse_screen_option(const ParsedArguments& parsed, BootOptions& options, std::string& error) {
    options.screen = parsed.has("screen");
    const std::string value = options.screen ? parsed.values.at("screen") : std::string();
    if (!value.empty() && value != SCREEN_ALL) {
        error = "--screen takes no value or '" + std::string(SCREEN_ALL) + "', not '" + value + "'";
        return false;
    }
    options.bench.screen_all = value == SCREEN_ALL;
    return true;
}

// A text that can appear on the screen: not empty, printable ASCII.
bool check_until_texts(BenchOptions& bench, std::string& error) {
    for (const std::string& text : bench.until) {
        bool printable = !text.empty();
        for (char c : text) printable = printable && is_printable_ascii(static_cast<unsigned char>(c));
        if (!printable) {
            error = "--until wants printable ASCII text that can appear on the screen, not '" + text + "'";
            return false;
        }
    }
    return true;
}

// The keyboard sends codes (ASCII or a terminal's), so any ASCII character
// can be typed; the machines a disk boots on by default have the matrix.
bool sends_codes(const BenchOptions& bench) { return bench.machine && !keyboard_is_matrix(bench.machine->keyboard); }

// Each --rom FILE[@ADDR]: the file, and where it starts when ADDR is given.
// The last '@' splits, so a file name may hold one when an ADDR follows.
bool parse_rom_options(const std::vector<std::string>& values, BenchOptions& bench, std::string& error) {
    for (const std::string& value : values) {
        BenchOptions::RomOption rom;
        const size_t mark = value.rfind(ROM_ADDRESS_MARK);
        rom.path = mark == std::string::npos ? value : value.substr(0, mark);
        if (mark != std::string::npos) {
            rom.has_address = true;
            if (rom.path.empty() || !parse_address(value.substr(mark + 1), rom.address)) {
                error = "--rom wants FILE or FILE@ADDR with one to four hex digits ($A000, 0xA000, A000), not '" +
                        value + "'";
                return false;
            }
        }
        bench.roms.push_back(rom);
    }
    return true;
}

// --machine, --ram, --rom, --keys, --keys-file, --key-ms, --shift-lock, --until, --script.
bool parse_bench_options(const ParsedArguments& parsed, BootOptions& options, std::string& error) {
    BenchOptions& bench = options.bench;
    MachineChoice choice;
    if (!parse_machine_choice(parsed, choice, error)) return false;
    bench.machine = choice.machine;
    bench.ram_kb = choice.ram_kb;
    bench.has_ram = parsed.has("ram");
    if (parsed.has("rom") && !parse_rom_options(parsed.every.at("rom"), bench, error)) return false;
    if (parsed.has("keys") && parsed.has("keys-file")) {
        error = "give --keys or --keys-file, not both";
        return false;
    }
    if (parsed.has("script") && (parsed.has("keys") || parsed.has("keys-file"))) {
        error = "give --script or --keys (--keys-file), not both: a script types with its type steps";
        return false;
    }
    if (parsed.has("script")) bench.script_file = parsed.values.at("script");
    bench.has_keys = parsed.has("keys") || parsed.has("keys-file");
    if (parsed.has("keys") && !parse_typed_text(parsed.values.at("keys"), bench.keys, error, sends_codes(bench))) {
        error = "--keys: " + error;
        return false;
    }
    if (parsed.has("keys-file")) bench.keys_file = parsed.values.at("keys-file");
    if (!decimal_option(parsed, "key-ms", MIN_KEY_MS, MAX_KEY_MS, bench.has_key_ms, bench.key_ms, error)) return false;
    if (parsed.has("shift-lock")) {
        const std::string& position = parsed.values.at("shift-lock");
        if (position != SHIFT_LOCK_UP && position != SHIFT_LOCK_DOWN) {
            error = "--shift-lock wants up or down, not '" + position + "'";
            return false;
        }
        bench.shift_lock_down = position == SHIFT_LOCK_DOWN;
    }
    if (parsed.has("until")) bench.until = parsed.every.at("until");
    return check_until_texts(bench, error) && parse_screen_option(parsed, options, error);
}

// --write-protect, --save-disk OUT (by its extension, as convert) and --force.
bool parse_save_options(const ParsedArguments& parsed, BootOptions& options, std::string& error) {
    options.write_protect = parsed.has("write-protect");
    options.force = parsed.has("force");
    if (!parsed.has("save-disk")) {
        if (options.force) error = "--force goes with --save-disk";
        return error.empty();
    }
    options.save_path = parsed.values.at("save-disk");
    if (!output_format_for_name(options.save_path, options.save_format)) {
        error = "the extension of " + quoted_name(options.save_path) +
                " names no disk format: use .65d, .hfe, .os5 or .os8";
        return false;
    }
    std::error_code same_error;
    if (std::filesystem::equivalent(path_from_argument(options.image_path), path_from_argument(options.save_path),
                                    same_error)) {
        error = "--save-disk " + quoted_name(options.save_path) +
                " is the disk being booted, which is never changed: name another file";
        return false;
    }
    return true;
}

// "" when the disk can be saved in the format --save-disk names; else why not:
// "'x.os8' is an 8-inch bit stream, but 'in.65d' is a 5.25-inch disk".
std::string save_format_mismatch(const BootOptions& options, const DiskFile& disk) {
    const OutputFormat& format = options.save_format;
    if (options.save_path.empty() || format.kind != DiskFileKind::osi_stream) return "";
    if (format.stream_disk == disk.geometry->format) return "";
    const auto article = [](DiskFormat f) { return f == DiskFormat::full ? "an " : "a "; };
    return "--save-disk " + quoted_name(options.save_path) + " is " + article(format.stream_disk) +
           geometry_for(format.stream_disk).name + " bit stream, but " + quoted_name(options.image_path) + " is " +
           article(disk.geometry->format) + disk.geometry->name + " disk: name it " +
           output_extension(DiskFileKind::osi_stream, disk.geometry->format);
}

// Writes the disk as the run left it to --save-disk's file; "" when written
// (with a warning line in warning when its directory could not be synced).
std::string save_disk(const BootOptions& options, const DiskFile& disk, const BootReport& report,
                      std::string& warning) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!encode_disk_after_run(options.save_format.kind, disk, report.disk_after, report.tracks_written, bytes,
                               error)) {
        return "cannot save the disk as " + quoted_name(options.save_path) + ": " + error;
    }
    return write_output_file(options.save_path, options.force, bytes, warning);
}

bool parse_boot_options(const std::vector<std::string>& args, BootOptions& options, std::string& error) {
    const ParsedArguments parsed = parse_command_arguments(args, BOOT_OPTIONS);
    if (!parsed.error.empty()) {
        error = parsed.error;
        return false;
    }
    if (parsed.positional.size() != 1) {
        error = parsed.positional.empty() ? "no image given" : "one image at a time";
        return false;
    }
    options.image_path = parsed.positional[0];
    if (!parse_bench_options(parsed, options, error) || !parse_save_options(parsed, options, error)) return false;
    options.json = parsed.has("json");
    if (parsed.has("expect")) options.expect_path = parsed.values.at("expect");
    unsigned long long hz = 0;
    if (!whole_option(parsed, "cpu-hz", "whole number", MIN_CPU_HZ, MAX_CPU_HZ, hz, error)) return false;
    options.has_cpu_hz = parsed.has("cpu-hz");
    options.cpu_hz = hz;
    const double no_limit = MICROSECONDS_PER_SECOND;  // checked against the revolution later
    return decimal_option(parsed, "index-us", 0, no_limit, options.has_index_us, options.index_us, error) &&
           decimal_option(parsed, "lead-in-us", 0, no_limit, options.has_lead_in_us, options.lead_in_us, error) &&
           decimal_option(parsed, "run-ms", 0, MAX_RUN_MS, options.has_run_ms, options.run_ms, error) &&
           decimal_option(parsed, "max-seconds", 0, MAX_SECONDS, options.has_max_seconds, options.max_seconds, error);
}

// Keys, texts to wait for or a script: the program is being tested.
bool uses_bench(const BenchOptions& bench) {
    return bench.has_keys || !bench.until.empty() || !bench.script_file.empty();
}

// What the program is run on for when --run-ms is not given.
double default_run_ms(const BootOptions& options) {
    return uses_bench(options.bench) ? DEFAULT_BENCH_RUN_MS : DEFAULT_RUN_MS;
}

// Emulated time costs real time in proportion to the clock: refuse runs
// that would take minutes.
bool within_work_bound(const BootSettings& settings, std::string& error) {
    const double seconds = settings.max_seconds + settings.run_ms / MILLISECONDS_PER_SECOND;
    const double cycles = static_cast<double>(settings.cpu_hz) * seconds;
    if (cycles <= MAX_EMULATED_CYCLES) return true;
    char text[160];
    std::snprintf(text, sizeof text, "--cpu-hz %llu for %g emulated seconds is %.0f cycles; the most is %.0f",
                  static_cast<unsigned long long>(settings.cpu_hz), seconds, cycles, MAX_EMULATED_CYCLES);
    error = std::string(text) + " (lower --cpu-hz, --max-seconds or --run-ms)";
    return false;
}

// The disk's machine, changed where the command line says so.
bool boot_settings(const BootOptions& options, const DiskSignal& signal, BootSettings& settings, std::string& error) {
    settings = default_boot_settings(signal.format);
    MachineChoice choice;
    choice.machine = options.bench.machine;
    if (!check_machine_takes_disk(choice, signal.format, quoted_name(options.image_path), error)) return false;
    if (options.bench.machine) {
        settings.bench.machine = *options.bench.machine;
        settings.cpu_hz = settings.bench.machine.cpu_hz;
    }
    settings.bench.ram_kb = options.bench.ram_kb;
    settings.bench.key_ms = options.bench.key_ms;
    settings.bench.shift_lock_down = options.bench.shift_lock_down;
    settings.bench.until = options.bench.until;
    if (options.has_cpu_hz) settings.cpu_hz = options.cpu_hz;
    if (options.has_max_seconds) settings.max_seconds = options.max_seconds;
    if (options.has_index_us) {
        const double revolution_us = static_cast<double>(signal.tracks[0].bits.size()) / signal.bit_rate *
                                     MICROSECONDS_PER_SECOND;
        if (!(options.index_us > 0) || options.index_us >= revolution_us) {
            error = "--index-us must be above 0 and shorter than a revolution (" +
                    std::to_string(static_cast<long long>(revolution_us)) + " us)";
            return false;
        }
        settings.index_us = options.index_us;
    }
    if (options.has_max_seconds && !(options.max_seconds > 0)) {
        error = "--max-seconds must be above 0";
        return false;
    }
    settings.run_ms = options.has_run_ms ? options.run_ms : default_run_ms(options);
    return within_work_bound(settings, error);
}

enum class BenchInputStatus { ok, failed, bad_usage };

// The ROM files, each placed where its option says; a file that cannot be
// read fails, a ROM that does not fit the map (or a --ram that runs into
// one) is bad usage. Without --ram, the RAM is all there is below them.
BenchInputStatus load_roms(const BenchOptions& bench, TestBench& settings, std::string& error) {
    settings.roms.clear();
    for (const BenchOptions::RomOption& option : bench.roms) {
        RomImage rom;
        rom.name = option.path;
        rom.label = quoted_name(option.path);
        const WholeFileStatus status = read_whole_file(option.path, MAX_ROM_FILE, rom.bytes);
        if (status == WholeFileStatus::too_big) {
            error = rom.label + " is more than " + std::to_string(MAX_ROM_BYTES) + " bytes, the largest ROM";
            return BenchInputStatus::bad_usage;
        }
        if (status != WholeFileStatus::ok) {
            error = file_read_error(status, option.path, MAX_ROM_FILE);
            return BenchInputStatus::failed;
        }
        error = rom_size_error(rom.label, rom.bytes.size());
        if (!error.empty()) return BenchInputStatus::bad_usage;
        rom.start = option.has_address ? option.address : rom_start_at_top(rom.bytes.size());
        settings.roms.push_back(std::move(rom));
    }
    error = rom_set_error(settings.roms);
    if (!error.empty()) return BenchInputStatus::bad_usage;
    const unsigned most_kb = max_ram_kb_below(settings.roms);
    if (!bench.has_ram) {
        settings.ram_kb = std::min(settings.ram_kb, most_kb);
    } else if (bench.ram_kb > most_kb) {
        const RomImage& lowest = *lowest_rom(settings.roms);
        error = "--ram " + std::to_string(bench.ram_kb) + " runs into the ROM " + lowest.label + " at " +
                rom_range_text(lowest) + ": RAM ends below the lowest ROM, at most " + std::to_string(most_kb) + " KB";
        return BenchInputStatus::bad_usage;
    }
    return BenchInputStatus::ok;
}

// The ROMs and the keys to type, from the command line and the files it
// names: a file that cannot be read fails, a key that cannot be typed is bad usage.
BenchInputStatus load_bench_inputs(const BenchOptions& bench, TestBench& settings, std::string& error) {
    const BenchInputStatus roms = load_roms(bench, settings, error);
    if (roms != BenchInputStatus::ok) return roms;
    if (!bench.script_file.empty()) {
        std::vector<uint8_t> bytes;
        const WholeFileStatus status = read_whole_file(bench.script_file, MAX_SCRIPT_FILE, bytes);
        if (status != WholeFileStatus::ok) {
            error = file_read_error(status, bench.script_file, MAX_SCRIPT_FILE);
            return BenchInputStatus::failed;
        }
        if (!parse_session_script(std::string(bytes.begin(), bytes.end()), settings.script, error, sends_codes(bench))) {
            error = "--script " + quoted_name(bench.script_file) + " " + error;
            return BenchInputStatus::bad_usage;
        }
    }
    settings.keys = bench.keys;
    if (bench.keys_file.empty()) return BenchInputStatus::ok;
    std::vector<uint8_t> bytes;
    const WholeFileStatus status = read_whole_file(bench.keys_file, MAX_KEYS_FILE, bytes);
    if (status != WholeFileStatus::ok) {
        error = file_read_error(status, bench.keys_file, MAX_KEYS_FILE);
        return BenchInputStatus::failed;
    }
    if (!parse_typed_text(std::string(bytes.begin(), bytes.end()), settings.keys, error, sends_codes(bench))) {
        error = "--keys-file " + quoted_name(bench.keys_file) + ": " + error;
        return BenchInputStatus::bad_usage;
    }
    return BenchInputStatus::ok;
}

// The --expect file, in any format make reads: raw bytes load where the
// disk says, the other formats name their own addresses.
struct ExpectedProgram {
    Program program;
    bool own_address = false;
};

bool read_expected_program(const std::string& path, ExpectedProgram& expected, std::string& error) {
    std::vector<uint8_t> bytes;
    const WholeFileStatus status = read_whole_file(path, MAX_PROGRAM_FILE, bytes);
    if (status != WholeFileStatus::ok) {
        error = file_read_error(status, path, MAX_PROGRAM_FILE);
        return false;
    }
    if (bytes.empty()) {
        error = "--expect " + quoted_name(path) + " is empty: there is no program to compare";
        return false;
    }
    const InputFormat format = detect_input_format(bytes.data(), bytes.size());
    const ProgramRead read = read_program(bytes.data(), bytes.size(), format, 0);
    if (!read.ok) {
        const std::string where = read.error.line > 0 ? " line " + std::to_string(read.error.line) : "";
        error = "--expect " + quoted_name(path) + where + ": " + read.error.message;
        return false;
    }
    expected.program = read.program;
    expected.own_address = carries_addresses(format);
    return true;
}

}  // namespace

CommandOutput run_boot(const std::vector<std::string>& args) {
    BootOptions options;
    std::string error;
    if (!parse_boot_options(args, options, error)) return usage_error(COMMAND_NAME, error);

    DiskFile disk;
    const double* lead_in_us = options.has_lead_in_us ? &options.lead_in_us : nullptr;
    if (!load_disk_file(options.image_path, disk, error)) return command_error(error);
    if (!lay_out_disk_signal(disk, options.image_path, lead_in_us, error)) return usage_error(COMMAND_NAME, error);
    error = save_format_mismatch(options, disk);
    if (!error.empty()) return usage_error(COMMAND_NAME, error);
    if (disk.signal.tracks.empty() || disk.signal.tracks[0].bits.empty() || !(disk.signal.bit_rate >= 1)) {
        return command_error(quoted_name(options.image_path) + " holds no tracks to boot from");
    }

    ExpectedProgram expected;
    if (!options.expect_path.empty() && !read_expected_program(options.expect_path, expected, error)) {
        return command_error(error);
    }

    BootSettings settings;
    if (!boot_settings(options, disk.signal, settings, error)) return usage_error(COMMAND_NAME, error);
    const BenchInputStatus inputs = load_bench_inputs(options.bench, settings.bench, error);
    if (inputs == BenchInputStatus::bad_usage) return usage_error(COMMAND_NAME, error);
    if (inputs == BenchInputStatus::failed) return command_error(error);
    settings.bench.write_protected = options.write_protect;

    BootReport report = simulate_boot(disk.signal, settings);
    ProgramCheck check;
    ReportExtras extras;
    extras.program_range = program_range(disk.facts);
    judge_program_above_ram(report, extras.program_range);
    extras.screen = options.screen;
    extras.screen_all = options.bench.screen_all;
    extras.bench = uses_bench(options.bench);
    extras.nonzero_bytes_dropped = disk.layout.nonzero_bytes_dropped;
    if (disk.kind == DiskFileKind::hfe) extras.revolution_source = RevolutionSource::hfe_track_length;
    if (!options.expect_path.empty()) {
        check = expected.own_address ? check_program_at(report, expected.program.load_address, expected.program.bytes)
                                     : check_program(report, expected.program.bytes);
        extras.program = &check;
    }

    std::string save_error, save_warning;
    if (!options.save_path.empty()) {
        save_error = save_disk(options, disk, report, save_warning);
        if (save_error.empty()) extras.saved_disk = options.save_path;
    }

    CommandOutput output;
    output.out = options.json ? boot_report_json(report, extras) : boot_report_text(report, extras);
    output.status = run_passed(report, extras) ? STATUS_SUCCESS : STATUS_FAILURE;
    // The report says what happened; where the disk's own layout explains
    // it, say why and what to do.
    const std::string advice = output.status == STATUS_SUCCESS ? "" : finding_advice(disk.facts);
    if (!advice.empty()) output.err += "spindisk: " + advice + "\n";
    output.err += save_warning;
    if (!save_error.empty()) {
        output.status = STATUS_FAILURE;
        output.err += "spindisk: " + save_error + "\n";
    }
    return output;
}
