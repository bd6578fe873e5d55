// What spindisk dir prints for an OS-65D disk: the directory with each
// file's tracks and size, the free entries and tracks, and (--check) the
// problems found; text for people, one JSON object for scripts.
#pragma once

#include <string>
#include <vector>

#include "disk/disk_file.h"
#include "os65d/file_system.h"

struct DirFileRow {
    Os65dEntry entry;
    bool readable = false;
    size_t bytes = 0;        // the file's bytes, when readable
    std::string unreadable;  // why not: "track 18: did not decode cleanly (...)"
};

struct DirReport {
    const DiskGeometry* geometry = nullptr;
    int directory_track = 0;
    std::vector<DirFileRow> files;
    size_t free_entries = 0;
    std::vector<int> free_tracks;
    bool checked = false;
    std::vector<Os65dProblem> problems;
};

DirReport make_dir_report(const DiskFile& disk, const Os65dDirectory& directory, bool check);

std::string dir_text(const DirReport& report);
std::string dir_json(const DirReport& report);
