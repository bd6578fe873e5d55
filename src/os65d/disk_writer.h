// Writing OS-65D disks: a file onto free tracks and into the directory, a
// file out of the directory, a blank data disk, and the changed tracks laid
// out in time as OS-65D's driver writes them. Pure: slots and signals in,
// slots and signals out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disk/disk_file.h"
#include "os65d/file_system.h"
#include "signal/disk_signal.h"

// What a put is asked to do.
struct PutRequest {
    std::string stored_name;    // as stored_name_for gives it
    std::vector<uint8_t> bytes; // the file's bytes, padded with zeros to whole tracks
    int first_track = 0;        // 0: the first run of free tracks long enough
    int last_track = 0;
    bool replace = false;       // an existing file of the name gives way
};

struct PutResult {
    int first_track = 0, last_track = 0;
    int entry = 0;                 // 0..63
    bool replaced = false;
    // Refused because the name is on the disk and replace was not asked; the
    // tracks are then the existing file's.
    bool name_taken = false;
    std::vector<int> changed_tracks;  // the file's tracks and the directory's, in order
};

// Bytes one track of a file holds: one sector of 8 pages on 5.25-inch, 12 on 8-inch.
size_t file_track_bytes(const DiskGeometry& g);

// Puts the file on disk.image's slots and into the directory. Refused, with
// nothing changed, when the disk's file system has problems (the first is
// named), the name exists (unless replace), the directory is full, or there
// are too few free tracks (or the tracks asked for are not free).
bool put_file(DiskFile& disk, const PutRequest& request, PutResult& result, std::string& error);

// Frees the entry as OS-65D's DELETE does: the name becomes "######" and the
// tracks keep their bytes. Returns the entry's index, or -1 with the reason.
int remove_file(DiskFile& disk, const std::string& stored_name, std::string& error);

// A blank data disk as OS-65D's "create blank data diskette" makes it: every
// track from 1 on formatted with its header, the directory's two sectors on
// its track with every entry free; track 0 blank, so it boots nothing.
std::vector<uint8_t> blank_data_disk(const DiskGeometry& g);

// The disk's signal with the changed tracks laid out as OS-65D's driver
// writes them (the header a lead-in after the index, each sector after the
// gap the driver waits); a .65d's other tracks as the encoder lays them out,
// a bit stream's as they were. The disk's signal must be laid out already.
void lay_out_changed_tracks(DiskFile& disk, const std::vector<int>& changed_tracks);
