/*
 * Runs the registered check groups one after another and prints their results. A failed check does
 * not stop its group: fail() adds it to a list that runAll() sets up for that group's run, and the
 * group counts as failed when the list is not empty afterwards.
 */
#include "checks.h"

namespace tavrimex::checks {

namespace {
std::vector<std::string>* currentFailures = nullptr;
}

std::vector<Group>& groups() {
    // Built on the first call, so groups registered by static objects in other source files find
    // it ready, whatever order those files are initialised in.
    static std::vector<Group> all;
    return all;
}

void fail(const char* file, int line, const std::string& what) {
    if (currentFailures) {
        currentFailures->push_back(std::string(file) + ":" + std::to_string(line) + ": " + what);
    }
}

int runAll(const char* suite) {
    int passed = 0;
    int failed = 0;
    for (const Group& group : groups()) {
        std::vector<std::string> failures;
        currentFailures = &failures;
        group.run();
        currentFailures = nullptr;
        if (failures.empty()) {
            std::printf("PASS %s\n", group.name);
            ++passed;
        } else {
            for (const std::string& f : failures) {
                std::printf("FAIL %s: %s\n", group.name, f.c_str());
            }
            ++failed;
        }
    }
    std::printf("%s: %d passed, %d failed\n", suite, passed, failed);
    std::fflush(stdout);
    return failed == 0 ? 0 : 1;
}

std::string show(const std::u16string& text) {
    std::string out = "\"";
    for (const char16_t c : text) {
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char buffer[12];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out + "\"";
}

std::string show(const std::string& text) {
    return "\"" + text + "\"";
}

std::string show(bool value) {
    return value ? "true" : "false";
}

} // namespace tavrimex::checks
