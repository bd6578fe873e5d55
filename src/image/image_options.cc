// What the options imply when a field was left unset.
#include "image/image_options.h"

uint16_t effective_exec_address(const ImageOptions& options) {
    return options.has_exec ? options.exec_address : options.load_address;
}
