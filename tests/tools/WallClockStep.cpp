// Preloaded into a program (LD_PRELOAD): its wall clock (CLOCK_REALTIME and the coarse form,
// gettimeofday, time) runs the seconds ahead that the file named by KELVANE_WALL_OFFSET_FILE
// holds, as one 64-bit float; a negative offset sets it back. The file is mapped shared, so
// a new offset written there counts from the next reading. The monotonic clock and every
// timer stay the kernel's, as when a time server or a technician steps the clock; libfaketime
// also shifts the absolute times of timer files on the monotonic clock, which stalls every
// Asio timer of a program and so tests the preload rather than the program.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

const volatile double* mappedOffset()
{
    static const volatile double* offset = []() -> const volatile double*
    {
        const char* path = std::getenv("KELVANE_WALL_OFFSET_FILE");
        if (!path) return nullptr;
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        void* map = ::mmap(nullptr, sizeof(double), PROT_READ, MAP_SHARED, fd, 0);
        ::close(fd);
        return map == MAP_FAILED ? nullptr : static_cast<const volatile double*>(map);
    }
    ();
    return offset;
}

void shift(timespec& ts)
{
    const volatile double* offset = mappedOffset();
    if (!offset) return;
    const double seconds = *offset;
    if (!std::isfinite(seconds)) return;
    const auto whole = static_cast<long long>(std::floor(seconds));
    const auto nanos = static_cast<long long>((seconds - static_cast<double>(whole)) * 1e9);
    ts.tv_sec += static_cast<time_t>(whole);
    ts.tv_nsec += static_cast<long>(nanos);
    if (ts.tv_nsec >= 1000000000L) {
        ts.tv_nsec -= 1000000000L;
        ++ts.tv_sec;
    }
}

} // namespace

// The kernel is asked directly: looking the C library's functions up (dlsym) reads the clock
// itself under the sanitizer, and would come back here before it is done.
extern "C" int clock_gettime(clockid_t clock, timespec* ts)
{
    const int rc = static_cast<int>(::syscall(SYS_clock_gettime, clock, ts));
    if (rc == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE)) shift(*ts);
    return rc;
}

extern "C" int gettimeofday(timeval* tv, void* zone)
{
    const int rc = static_cast<int>(::syscall(SYS_gettimeofday, tv, zone));
    if (rc == 0) {
        timespec ts{tv->tv_sec, tv->tv_usec * 1000L};
        shift(ts);
        tv->tv_sec = ts.tv_sec;
        tv->tv_usec = ts.tv_nsec / 1000L;
    }
    return rc;
}

extern "C" time_t time(time_t* out)
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    if (out) *out = ts.tv_sec;
    return ts.tv_sec;
}
