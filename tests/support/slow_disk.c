// A disk whose syncs take as long as a test says: fdatasync and fsync wait first, then sync.
// Preloaded into a process (LD_PRELOAD), the delay in milliseconds is read at each sync from
// the file named by TAVRIMEX_SLOW_DISK_CONTROL (none, empty or unreadable: no delay), so a test
// can slow the disk of a running app. Linked into a test executable, it takes the syncs of Qt's
// file classes there too, and tavrimex_slow_disk_set() sets the delay; setting it again answers
// the syncs still waiting at once.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t g_changed = PTHREAD_COND_INITIALIZER;
// Set by tavrimex_slow_disk_set; below zero: read the control file.
static long g_delayMs = -1;
static unsigned long g_setting = 0;

void tavrimex_slow_disk_set(long milliseconds) {
    pthread_mutex_lock(&g_lock);
    g_delayMs = milliseconds;
    ++g_setting;
    pthread_cond_broadcast(&g_changed);
    pthread_mutex_unlock(&g_lock);
}

static long delayFromControlFile(void) {
    const char* path = getenv("TAVRIMEX_SLOW_DISK_CONTROL");
    if (!path || !*path) {
        return 0;
    }
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    char text[32];
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) {
        return 0;
    }
    text[got] = 0;
    return strtol(text, NULL, 10);
}

static void waitForTheDisk(void) {
    pthread_mutex_lock(&g_lock);
    const long delay = g_delayMs >= 0 ? g_delayMs : delayFromControlFile();
    if (delay > 0) {
        struct timespec until;
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_sec += delay / 1000;
        until.tv_nsec += (delay % 1000) * 1000000L;
        if (until.tv_nsec >= 1000000000L) {
            until.tv_sec += 1;
            until.tv_nsec -= 1000000000L;
        }
        const unsigned long setting = g_setting;
        while (setting == g_setting && pthread_cond_timedwait(&g_changed, &g_lock, &until) != ETIMEDOUT) {
        }
    }
    pthread_mutex_unlock(&g_lock);
}

int fdatasync(int fd) {
    waitForTheDisk();
    return (int)syscall(SYS_fdatasync, fd);
}

int fsync(int fd) {
    waitForTheDisk();
    return (int)syscall(SYS_fsync, fd);
}
