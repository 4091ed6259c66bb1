#pragma once

#include <chrono>

extern "C" void tavrimex_slow_disk_set(long milliseconds);

namespace tavrimex::test {

// While it lives, every fdatasync and fsync of this test process (Qt's QSaveFile among them)
// waits this long before it syncs; when it ends, the syncs still waiting go on at once. Needs
// tavrimex_slow_disk_linked, which puts the shim (slow_disk.c) into the test executable.
class SlowDisk {
public:
    explicit SlowDisk(std::chrono::milliseconds delay) { tavrimex_slow_disk_set(long(delay.count())); }
    ~SlowDisk() { tavrimex_slow_disk_set(0); }
    SlowDisk(const SlowDisk&) = delete;
    SlowDisk& operator=(const SlowDisk&) = delete;
};

} // namespace tavrimex::test
