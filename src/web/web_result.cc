// Handing results to the page and taking them back.
#include "web/web_result.h"

#include <utility>

#include "report/json_writer.h"
#include "web/web_api.h"

// Takes the bytes and the JSON by value and moves them into a new WebResult on the heap; each one
// must go back to web_result_free.
WebResult* web_result_new(std::vector<uint8_t> bytes, std::string json) {
    return new WebResult{std::move(bytes), std::move(json)};
}

// No bytes; the JSON holds only ok false and the error text.
WebResult* web_result_error(const std::string& error) {
    return web_result_new({}, json_object({{"ok", json_bool(false)}, {"error", json_string(error)}}));
}

// These pointers stay valid until web_result_free deletes the result.
const uint8_t* web_result_bytes(const WebResult* result) { return result->bytes.data(); }
size_t web_result_size(const WebResult* result) { return result->bytes.size(); }
const char* web_result_json(const WebResult* result) { return result->json.c_str(); }
void web_result_free(WebResult* result) { delete result; }
