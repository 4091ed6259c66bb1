/*
 * Builds the report text as results arrive and adds the tally only in text(), which changes
 * nothing and can be called repeatedly. Skips and notes leave both counters alone, so they cannot
 * make a run fail.
 */
#include "report.h"

namespace test_engine {

void Report::check(bool ok, const std::string& name, const std::string& detail) {
    if (ok) {
        ++m_passed;
        m_lines += "PASS " + name + "\n";
    } else {
        ++m_failed;
        m_lines += "FAIL " + name + (detail.empty() ? "" : ": " + detail) + "\n";
    }
}

void Report::skip(const std::string& name, const std::string& reason) {
    m_lines += "SKIP " + name + ": " + reason + "\n";
}

void Report::note(const std::string& text) {
    m_lines += "NOTE " + text + "\n";
}

std::string Report::text() const {
    return m_lines + std::to_string(m_passed) + " passed, " + std::to_string(m_failed) + " failed\n";
}

} // namespace test_engine
