// The page's door into the toolkit: plain C functions over the library code,
// exported from the WebAssembly module and called from the page's script.
// They only marshal: bytes and strings in, a result (bytes and one JSON
// object) out; the work is the libraries'. Every result and machine the
// page gets it hands back to the matching *_free.
#pragma once

#include <cstddef>
#include <cstdint>

struct WebResult;
struct WebMachine;

extern "C" {

// A result: bytes (a disk file; may be empty) and a JSON report, always an
// object with "ok" and, when not ok, "error" (a sentence for a person).
const uint8_t* web_result_bytes(const WebResult* result);
size_t web_result_size(const WebResult* result);
const char* web_result_json(const WebResult* result);
void web_result_free(WebResult* result);

// spindisk make in the page: a program file (name for messages and the
// output's name) and the page's fields, as make's options: input format
// ("auto", "raw", "65v", "cc65", "ihex", "srec"), load and start address
// texts (empty: not given), 5 or 8 inches, a label (empty: the default),
// the loader ("standard", "fast", as --loader; or "boot-track": the file
// is the boot track's own code), allow errors, and the output format ("65d", "hfe", "osi"). The bytes are what spindisk make writes, empty when it refuses;
// the JSON holds the findings, the summary, the image's listing and the
// verification boot's report, with "check": {"machine","cpu_hz","seconds"}
// saying what it booted on and when the program started. A refusal names
// the page's field at fault under "field" ("load", "start", "label") when
// one is, and says "refused_findings": true when error-level findings
// refused it (allow errors writes it anyway).
WebResult* web_make_disk(const uint8_t* input, size_t size, const char* input_name, const char* input_format,
                         const char* load, const char* start, int disk_inches, const char* label, const char* loader,
                         int allow_errors, const char* output_format);

// What is on a disk file (.65d, HFE, osiemu bit stream): spindisk list's
// JSON under "listing", its text under "text", and where a decoded disk's
// bytes came from under "source" (empty for a .65d). name is the file's, for messages.
WebResult* web_list_disk(const uint8_t* bytes, size_t size, const char* name);

// The machines a user can pick (spindisk boot's --machine): JSON
// {"ok":true,"machines":[{"name","summary","disks":["5.25-inch","8-inch"],
// "console":"video" or "serial","cpu_hz","columns","rows","shown_columns","shown_rows"}...]}:
// the disks its board's drives take, its console, its clock, its video
// memory and the part of it a monitor shows (all 0 for a serial machine).
WebResult* web_machines();

// The machines whose drive can take the disk in this file, in the same
// form, with the disk's size and the machine it boots on by default:
// {"ok":true,"disk":"8-inch","default":"c3","machines":[...]}; not ok, with
// the reason, when the bytes are no disk.
WebResult* web_machines_for_disk(const uint8_t* bytes, size_t size, const char* name);

// A machine with the disk in its drive, powered on: the named one (empty:
// the disk's own, c1p or c3). Always a machine to free; when
// web_machine_error is not empty, it says why there is none to run, and
// only web_machine_free may follow.
WebMachine* web_machine_boot(const uint8_t* bytes, size_t size, const char* name, const char* machine_name);
// The same, with the CPU clock set to cpu_hz (0: the machine's own), as
// spindisk boot's --cpu-hz: an 8-inch machine at 1 MHz, as make checks a fast loader disk.
WebMachine* web_machine_boot_at(const uint8_t* bytes, size_t size, const char* name, const char* machine_name,
                                double cpu_hz);
// The same with the user's ROMs in place of ours, as spindisk boot's --rom
// options: roms holds their bytes one after another, rom_list a line per
// ROM in the same order, "SIZE<tab>ADDR<tab>NAME" (SIZE in decimal bytes;
// ADDR in hex, or empty for a ROM that ends at $FFFF; NAME the file's, for
// messages). RAM ends below the lowest ROM; keys are typed from reset.
WebMachine* web_machine_boot_with_roms(const uint8_t* bytes, size_t size, const char* name, const char* machine_name,
                                       const uint8_t* roms, size_t roms_size, const char* rom_list);
const char* web_machine_error(const WebMachine* machine);
// How the boot goes, worked out ahead: spindisk boot's JSON report, whose
// "seconds" say when the live machine gets there.
const char* web_machine_boot_json(const WebMachine* machine);
// Runs about this many CPU cycles; 0 once the CPU has stopped.
int web_machine_run(WebMachine* machine, double cycles);
// The clock the machine runs at, for real-time pacing.
double web_machine_cpu_hz(const WebMachine* machine);
// Types text on the keyboard as spindisk boot's --keys does ("\r" Return,
// "\e" Escape, "\\" a backslash), each key pressed when the program next
// polls; 0 (nothing typed) when the keyboard cannot type a character.
int web_machine_type(WebMachine* machine, const char* text);
// Presses the RUB OUT key (it has no character to type it by), after any keys still waiting.
void web_machine_rub_out(WebMachine* machine);
// The head and each track's read so far, the CPU's state and the keys
// still to type, as JSON.
const char* web_machine_state_json(WebMachine* machine);
// The screen the machine's monitor shows (a serial machine's: the
// terminal's 80 x 24): rows of text (printable ASCII,
// '.' for anything else, one row per line), and the same drawn as RGBA
// pixels of width x height.
const char* web_machine_screen_text(WebMachine* machine);
const uint8_t* web_machine_screen_pixels(WebMachine* machine);
int web_machine_screen_width(const WebMachine* machine);
int web_machine_screen_height(const WebMachine* machine);
// The disk in the drive as the program has left it so far, as a disk file
// in output_format ("65d", "hfe", "osi", as web_make_disk's), for the page
// to offer as a download once the program has written to it (the state's
// "tracks_written" is not empty). Nothing written: no bytes and
// {"ok":true,"written":false}. Written: the file's bytes and
// {"ok":true,"written":true,"tracks":[5],"name":"game-saved.os5"} (a name
// for the download, from the booted file's). Not ok with the reason when the format
// cannot hold the disk exactly: a .65d keeps only bytes that decode cleanly
// into each track's slot. The file the page booted is never changed.
WebResult* web_machine_saved_disk(WebMachine* machine, const char* output_format);

void web_machine_free(WebMachine* machine);
}
