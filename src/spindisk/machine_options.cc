// Reading --machine and --ram for boot and make.
#include "spindisk/machine_options.h"

#include "image/geometry.h"

// Reads --machine and --ram from parsed arguments into a MachineChoice, and checks a named machine
// against a disk size. The two option specs are exported so commands that take these options list
// them alike.
const OptionSpec MACHINE_OPTION_SPECS[2] = {{"machine", true}, {"ram", true}};

namespace {

std::string machine_names() {
    std::string names;
    for (size_t i = 0; i < MACHINE_PROFILE_COUNT; i++) {
        // Joins the names with commas and puts " or " before the last: profiles a, b and c give
        // "a, b or c", and a single profile gives just its name.
        names += (i == 0 ? "" : i + 1 == MACHINE_PROFILE_COUNT ? " or " : ", ") + std::string(MACHINE_PROFILES[i].name);
    }
    return names;
}

}  // namespace

bool parse_machine_choice(const ParsedArguments& parsed, MachineChoice& choice, std::string& error) {
    if (parsed.has("machine")) {
        const std::string& name = parsed.values.at("machine");
        choice.machine = find_machine_profile(name.c_str());
        if (!choice.machine) {
            error = "--machine wants " + machine_names() + ", not '" + name + "'";
            return false;
        }
    }
    // Without --ram, ram_kb keeps its default, MAX_RAM_KB.
    if (!parsed.has("ram")) return true;
    const std::string& text = parsed.values.at("ram");
    unsigned long long kb = 0;
    // parse_unsigned enforces the upper bound and the second test enforces MIN_RAM_KB, so both
    // zero and values above the maximum are refused.
    if (!parse_unsigned(text, MAX_RAM_KB, kb) || kb < MIN_RAM_KB) {
        error = "--ram wants a whole number of KB from " + std::to_string(MIN_RAM_KB) + " to " +
                std::to_string(MAX_RAM_KB) + ", not '" + text + "'";
        return false;
    }
    choice.ram_kb = static_cast<unsigned>(kb);
    return true;
}

bool check_machine_takes_disk(const MachineChoice& choice, DiskFormat format, const std::string& disk,
                              std::string& error) {
    // With no machine named, any disk passes.
    if (!choice.machine || machine_takes_disk(*choice.machine, format)) return true;
    // The message names the format opposite to the disk's as the one the machine takes.
    const DiskFormat other = format == DiskFormat::full ? DiskFormat::mini : DiskFormat::full;
    error = "--machine " + std::string(choice.machine->name) + " takes " + geometry_for(other).name + " disks, and " +
            disk + " is " + geometry_for(format).name;
    return false;
}
