# The headers that nearly every test file reads (gtest, gmock, Qt Core and Network, QCoro),
# compiled once with the test support library and reused by each suite instead of being parsed
# again in each of their files. Off by default under a compiler launcher: ccache does not cache a
# file that uses a precompiled header unless its sloppiness allows it, and there the cache is
# the faster of the two.
if(CMAKE_CXX_COMPILER_LAUNCHER)
    set(tavrimex_test_pch_default OFF)
else()
    set(tavrimex_test_pch_default ON)
endif()
option(TAVRIMEX_TEST_PCH "Precompile the test suites' common headers" ${tavrimex_test_pch_default})
if(NOT TAVRIMEX_TEST_PCH)
    return()
endif()

set(tavrimex_test_pch_headers
    <algorithm>
    <chrono>
    <functional>
    <map>
    <memory>
    <optional>
    <set>
    <string>
    <vector>
    <gmock/gmock.h>
    <gtest/gtest.h>
    <QByteArray>
    <QCoreApplication>
    <QCoroTask>
    <QCoroTimer>
    <QDir>
    <QElapsedTimer>
    <QEventLoop>
    <QFile>
    <QHostAddress>
    <QJsonArray>
    <QJsonDocument>
    <QJsonObject>
    <QObject>
    <QProcess>
    <QRegularExpression>
    <QSslSocket>
    <QString>
    <QStringList>
    <QTcpServer>
    <QTcpSocket>
    <QTemporaryDir>
    <QTimer>
    <QUdpSocket>)
target_precompile_headers(tavrimex_test_support PRIVATE ${tavrimex_test_pch_headers})

# Every test executable that builds on the test support library reuses its precompiled headers.
# GCC refuses a precompiled file made under other macros that the headers look at (pkg-config's
# -D_REENTRANT, for one), and -Winvalid-pch makes that an error: a suite that links a pkg-config
# library directly compiles the headers once with its own flags instead.
function(tavrimex_reuse_test_pch dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        tavrimex_reuse_test_pch(${subdir})
    endforeach()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(libs ${target} LINK_LIBRARIES)
        if(type STREQUAL "EXECUTABLE" AND libs MATCHES "tavrimex_(process_|dbus_)?test_support|tavrimex_tls_test_client")
            if(libs MATCHES "PkgConfig::")
                target_precompile_headers(${target} PRIVATE ${tavrimex_test_pch_headers})
            else()
                target_precompile_headers(${target} REUSE_FROM tavrimex_test_support)
            endif()
        endif()
    endforeach()
endfunction()
tavrimex_reuse_test_pch(${CMAKE_CURRENT_SOURCE_DIR})
