/*
 * Copies the newline-terminated part of the text to a temporary file, runs a Python checker on it
 * through the shell and turns the exit status into a test result. This is compiled only when both
 * macros are defined; otherwise each call succeeds.
 */
#include "Support/JSONSchema.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace orrelin::testing {

::testing::AssertionResult matchesSchema(std::string_view documents, JSONSchema schema) {
#if defined(ORRELIN_SCHEMAS_DIR) && defined(ORRELIN_SCHEMA_CHECKER)
    // For "{}\n{" the last newline is at 2, so the first 3 characters are kept; with no newline,
    // nothing is.
    const std::size_t end = documents.rfind('\n');
    const std::string_view complete =
        end == std::string_view::npos ? std::string_view() : documents.substr(0, end + 1);
    const std::filesystem::path schemaFile =
        std::filesystem::path(ORRELIN_SCHEMAS_DIR) /
        (schema == JSONSchema::jsonLine ? "orrelin-json-line.schema.json" : "sensors.schema.json");
    // With the process id, the counter keeps file names distinct across parallel test processes
    // and threads.
    static std::atomic<int> checks = 0;
    const std::filesystem::path file =
        std::filesystem::path(::testing::TempDir()) /
        ("orrelin-schema-check-" + std::to_string(::getpid()) + "-" + std::to_string(++checks));
    // The unnamed stream closes at the end of this statement, so the text is on file before the
    // checker opens it.
    std::ofstream(file, std::ios::binary) << complete;
    // Debian's interpreter, whose python3-jsonschema the test stage installs: not whichever
    // python3 comes first on PATH.
    const std::string command = "/usr/bin/python3 '" + std::string(ORRELIN_SCHEMA_CHECKER) +
                                "' '" + schemaFile.string() + "' '" + file.string() + "' 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        std::filesystem::remove(file);
        return ::testing::AssertionFailure() << "cannot run " << command;
    }
    char buffer[4096];
    // Reads to end of file before pclose, so the checker cannot stall on a full pipe.
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, read);
    }
    const int status = ::pclose(pipe);
    std::filesystem::remove(file);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << schemaFile.filename().string() << ":\n"
                                         << output << "in:\n"
                                         << complete;
#else
    (void)documents;
    (void)schema;
    return ::testing::AssertionSuccess();
#endif
}

}  // namespace orrelin::testing
