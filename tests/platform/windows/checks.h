#pragma once

// A small check runner for code that must also run where no test framework is built: the mingw
// cross build runs these under Wine. Each group prints "PASS <group>" or "FAIL <group>: <what>"
// for every failed check, and main() ends with "<suite>: N passed, M failed".

#include <cstdio>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace tavrimex::checks {

struct Group {
    const char* name;
    std::function<void()> run;
};

std::vector<Group>& groups();
void fail(const char* file, int line, const std::string& what);

struct Register {
    Register(const char* name, std::function<void()> run) { groups().push_back({name, std::move(run)}); }
};

int runAll(const char* suite);

std::string show(const std::u16string& text);
std::string show(const std::string& text);
std::string show(bool value);
template <typename T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) std::string show(T value) {
    return std::to_string(value);
}
template <typename T>
requires std::is_enum_v<T> std::string show(T value) {
    return std::to_string(static_cast<long long>(value));
}

template <typename A, typename B>
void expectEqual(const A& a, const B& b, const char* what, const char* file, int line) {
    if (!(a == b)) {
        fail(file, line, std::string(what) + ": " + show(a) + " != " + show(b));
    }
}

} // namespace tavrimex::checks

#define TVX_CHECK_CONCAT2(a, b) a##b
#define TVX_CHECK_CONCAT(a, b) TVX_CHECK_CONCAT2(a, b)
#define CHECK_GROUP(name)                                                                                    \
    static void TVX_CHECK_CONCAT(checkGroup_, __LINE__)();                                                   \
    static const ::tavrimex::checks::Register TVX_CHECK_CONCAT(checkRegister_, __LINE__)(                    \
        name, &TVX_CHECK_CONCAT(checkGroup_, __LINE__));                                                     \
    static void TVX_CHECK_CONCAT(checkGroup_, __LINE__)()
#define CHECK(condition)                                                                                     \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            ::tavrimex::checks::fail(__FILE__, __LINE__, #condition);                                        \
        }                                                                                                    \
    } while (false)
#define CHECK_EQ(a, b) ::tavrimex::checks::expectEqual((a), (b), #a " == " #b, __FILE__, __LINE__)
