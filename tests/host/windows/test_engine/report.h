#pragma once

#include <string>

namespace test_engine {

// Collects the suite's results as lines of text: "PASS name", "FAIL name: detail", "SKIP name: reason"
// and "NOTE ..." for what the shell script compares, then "N passed, N failed".
class Report {
public:
    void check(bool ok, const std::string& name, const std::string& detail = {});
    void skip(const std::string& name, const std::string& reason);
    void note(const std::string& text);
    int failed() const { return m_failed; }
    std::string text() const;

private:
    std::string m_lines;
    int m_passed = 0;
    int m_failed = 0;
};

} // namespace test_engine
