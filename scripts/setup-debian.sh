#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tavrimex needs.
# Idempotent and non-interactive; safe to run again.
set -euo pipefail

packages=(
    # toolchain
    build-essential
    cmake
    ninja-build
    pkg-config
    file
    python3
    # libraries
    qt6-base-dev
    qt6-base-dev-tools
    qt6-qpa-plugins
    libqt6dbus6
    qcoro-qt6-dev
    nlohmann-json3-dev
    libboost-dev
    uuid-dev
    libssl-dev
    # the screens: Qt Quick with Controls (Material), layouts, shapes, dialogs and SVG icons;
    # Mesa's software OpenGL for the pixel tests on Xvfb
    qt6-declarative-dev
    qt6-declarative-dev-tools
    qml6-module-qtqml
    qml6-module-qtqml-models
    qml6-module-qtqml-workerscript
    qml6-module-qtquick
    qml6-module-qtquick-window
    qml6-module-qtquick-layouts
    qml6-module-qtquick-templates
    qml6-module-qtquick-controls
    qml6-module-qtquick-shapes
    qml6-module-qtquick-dialogs
    # the save dialog of the translation export lists folders through the folder-list model
    qml6-module-qt-labs-folderlistmodel
    # Qt's own texts (the save dialog's buttons and labels) in the app's language
    qt6-translations-l10n
    qml6-module-qttest
    libqt6svg6
    qt6-svg-dev
    libgl1-mesa-dri
    libxcb1-dev
    # the Linux host switches an X11 display off and on through DPMS
    libxcb-dpms0-dev
    # the screens' fonts, asked for by name (ui/shared/theme.cpp): DejaVu Sans for Latin, Greek
    # and Cyrillic (and DejaVu Sans Mono, fontconfig's "monospace"), Noto Sans Arabic UI for
    # Arabic, Noto Sans CJK SC, TC, JP and KR for Chinese, Japanese and Korean (the language
    # list shows every language in its own script)
    fonts-dejavu-core
    fonts-noto-ui-core
    fonts-noto-cjk
    # ICU for the history's dates and the durations' digits and list patterns
    libicu-dev
    # mDNS stack embedded in-process (no daemon)
    libavahi-core-dev
    libavahi-common-dev
    # formatting check (.ci/run)
    clang-format
    # tests
    libgtest-dev
    # a message bus of the tests' own (the portal's colour scheme, localed's language)
    dbus-daemon
    libgmock-dev
    openssl
    curl
    iproute2
    util-linux
    # libFuzzer targets (scripts/fuzz.sh): clang with its sanitizer and fuzzer runtimes
    clang-14
    libclang-rt-14-dev
    # an independent DNS-SD browser to check what we publish
    python3-zeroconf
    # Windows host: mingw-w64 cross build, run under Wine on a virtual display in a network namespace
    g++-mingw-w64-x86-64-posix
    binutils-mingw-w64-x86-64
    wine
    wine64
    xvfb
    xauth
    # the UI process test presses real keys on Xvfb
    xdotool
    # tray process test: a real XEmbed notification area on Xvfb, and xwininfo to look into it
    trayer
    x11-utils
    # benchmarks (bench/): Google Benchmark, the references nginx (TLS accept) and nmap (sweep), and
    # valgrind for the TLS profile (bench/tls_profile.sh)
    libbenchmark-dev
    nginx
    nmap
    valgrind
    # the scale benchmark's simulated peers make their own certificates (bench/lib/sim_peers.py);
    # perf records where real installations' CPU goes (bench/scale.sh --profile)
    python3-cryptography
    linux-perf
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update
    "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
