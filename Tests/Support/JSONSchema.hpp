// The JSON that the programs write, checked against the schemas they promise (docs/schemas/):
// the monitor's JSON lines and the helper's feed. Tests of every output call this on what they
// produced, so a member renamed, mistyped or added without its schema fails here.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

namespace orrelin::testing {

enum class JSONSchema { jsonLine, sensorFeed };

// Whether every complete line of `documents` (one JSON document a line; a last line without
// its newline, cut off by a killed process, is not looked at) validates against the schema, with
// each error in the failure's message. Runs Debian's python3-jsonschema; on macOS, where the
// suite has no such package, it checks nothing and succeeds (Linux CI checks every output).
[[nodiscard]] ::testing::AssertionResult matchesSchema(std::string_view documents,
                                                       JSONSchema schema);

}  // namespace orrelin::testing
