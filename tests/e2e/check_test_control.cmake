# Pins that code of the test build never ships: the shipped app library must not contain its
# texts, and the test build must (so the check cannot pass vacuously). Run by ctest with
# -DSHIPPED=<path> -DTEST_BUILD=<path>, and for other code than the test control with
# -DPATTERN=<regex of its texts> -DWHAT=<its name>.
if(NOT DEFINED PATTERN)
    set(PATTERN "TEST-CONTROL|TAVRIMEX_TEST_CONTROL")
    set(WHAT "the test control")
endif()
foreach(which SHIPPED TEST_BUILD)
    file(STRINGS "${${which}}" hits REGEX "${PATTERN}" LIMIT_COUNT 1)
    set(${which}_HITS "${hits}")
endforeach()
if(SHIPPED_HITS)
    message(FATAL_ERROR "the shipped ${SHIPPED} contains ${WHAT}: ${SHIPPED_HITS}")
endif()
if(NOT TEST_BUILD_HITS)
    message(FATAL_ERROR "the test build ${TEST_BUILD} has no ${WHAT}; the check would prove nothing")
endif()
message(STATUS "no ${WHAT} in ${SHIPPED}")
