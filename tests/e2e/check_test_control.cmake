# Pins that the test control never ships: the shipped app library must not contain its texts,
# and the test build must (so the check cannot pass vacuously). Run by ctest with
# -DSHIPPED=<path> -DTEST_BUILD=<path>.
foreach(which SHIPPED TEST_BUILD)
    file(STRINGS "${${which}}" hits REGEX "TEST-CONTROL|TAVRIMEX_TEST_CONTROL" LIMIT_COUNT 1)
    set(${which}_HITS "${hits}")
endforeach()
if(SHIPPED_HITS)
    message(FATAL_ERROR "the shipped ${SHIPPED} contains the test control: ${SHIPPED_HITS}")
endif()
if(NOT TEST_BUILD_HITS)
    message(FATAL_ERROR "the test build ${TEST_BUILD} has no test control; the check would prove nothing")
endif()
message(STATUS "no test control in ${SHIPPED}")
