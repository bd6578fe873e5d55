// The interrupt handlers that remove a pending temporary file: installed for
// the signals that would end the run, never for one the caller ignores (a
// run under nohup must outlive a hang-up). Each case runs in a fresh process
// of its own, as the handlers are installed once per process.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "fileio/temporary_cleanup.h"

namespace {

#ifndef _WIN32

bool handler_is(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    sigaction(signal_number, nullptr, &action);
    return action.sa_handler == handler;
}

bool has_own_handler(int signal_number) {
    return !handler_is(signal_number, SIG_DFL) && !handler_is(signal_number, SIG_IGN);
}

// Exits 0 when, with `ignored` ignored beforehand, prepare_output_signals
// leaves it ignored, gives each other interrupt signal a handler and ignores
// SIGXFSZ; else with the number of the first signal found wrong.
[[noreturn]] void check_prepared_signals(int ignored) {
    if (ignored != 0) std::signal(ignored, SIG_IGN);
    prepare_output_signals();
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        const bool right =
            signal_number == ignored ? handler_is(signal_number, SIG_IGN) : has_own_handler(signal_number);
        if (!right) std::_Exit(signal_number);
    }
    std::_Exit(handler_is(SIGXFSZ, SIG_IGN) ? 0 : SIGXFSZ);
}

TEST(PrepareOutputSignals, LeavesASignalTheCallerIgnoresIgnored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        int ignored;
    } cases[] = {
        {"nothing ignored", 0},
        {"SIGHUP ignored (nohup)", SIGHUP},
        {"SIGINT ignored (a background job)", SIGINT},
        {"SIGTERM ignored", SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(check_prepared_signals(c.ignored), testing::ExitedWithCode(0), "");
    }
}

#endif

}  // namespace
