// What a user can do about a disk whose program would keep it from booting
// or from loading intact: the cause in the user's terms and the fix, from
// the image reader's findings, for make's refusals and boot's failures.
#pragma once

#include <string>

#include "disk/image_reader.h"

// "<cause>: <fix>" for the first finding that explains a failure (the
// program over the loader's memory, under its finish, in the I/O area, or
// past $FFFF), or "" when none does:
// "the program's $0100-$0A0F overlaps the memory the loader uses while it
// loads ($0100-$01FF is the 6502 stack): build it for $0200 or above, e.g.
// cl65 --start-addr 0x0200".
std::string finding_advice(const ImageFacts& facts);
