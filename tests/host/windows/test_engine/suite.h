#pragma once

#include "engine_state.h"
#include "report.h"

namespace test_engine {

// Runs every check inside the host's message loop, writes the report, then posts the close request.
void RunSuite(TvxViewController& controller);

// Appends the engine's shut-down to the report file, so the script sees that the host released it.
void NoteShutdown(TvxViewController& controller);

// The parts of the suite, each against the running host.
void CheckStartUp(TvxViewController& controller, HWND topLevel, Report& report);
void CheckWindow(TvxViewController& controller, HWND topLevel, Report& report);
void CheckChannel(TvxViewController& controller, HWND topLevel, Report& report);
void CheckNetwork(TvxViewController& controller, Report& report);

// Answer as one line for notes and failure details.
std::string Describe(const tavrimex::codec::MethodAnswer& answer);
std::string Describe(const tavrimex::codec::EncodableValue& value);

} // namespace test_engine
