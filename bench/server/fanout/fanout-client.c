// The phones of the fan-out benchmark: N WebSocket connections on one epoll thread, spread
// over the languages, each path "/ws?lang=<code>". Every text frame whose payload holds
// "ts=<CLOCK_MONOTONIC ns>" counts as one message and gives its latency. Pings are answered.
//
//   fanout-client PORT PHONES LANGS(comma list) STALLED
//
// STALLED extra phones (language of the first) stop reading after their hello.
// Prints {"joined":N,"joinSeconds":S} once every phone has its first text frame (or
// {"failed":"socket"|"connect"|"closed","errno":E,"opened":N} when a phone could not join), then reads
// commands from stdin: "reset" (forget the counts so far), "report" (print the counts and
// latencies of the reading phones as one JSON line, with the reading phones of each language),
// "count" (print {"messages":N} of the reading phones, cheaply, for a caller that waits),
// "latencies FILE" (write every latency since the reset to FILE as microseconds, 32-bit native
// integers, and print {"written":N}: the caller merges several clients' before it takes a
// percentile), "quit".

#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

enum { bufferSize = 16384 };

typedef struct {
    int fd;
    int lang;
    int upgraded;
    int hello;
    int stalled;
    size_t used;
    long messages;
    char* buf;
} Phone;

static int64_t nowNs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

static double cpuSeconds(void)
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

static uint32_t* latencies;
static size_t latencyCount, latencyCap;

static void noteLatency(int64_t ns)
{
    if (latencyCount == latencyCap) {
        latencyCap = latencyCap ? latencyCap * 2 : (1u << 20);
        latencies = realloc(latencies, latencyCap * sizeof *latencies);
    }
    latencies[latencyCount++] = (uint32_t)(ns < 0 ? 0 : ns / 1000);
}

static int cmpU32(const void* a, const void* b)
{
    uint32_t x = *(const uint32_t*)a, y = *(const uint32_t*)b;
    return x < y ? -1 : x > y;
}

static void sendAll(int fd, const char* data, size_t n)
{
    while (n > 0) {
        ssize_t k = send(fd, data, n, MSG_NOSIGNAL);
        if (k < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return;
        }
        data += k;
        n -= (size_t)k;
    }
}

static void pong(int fd, const char* payload, size_t n)
{
    char frame[256];
    if (n > 125) n = 125;
    frame[0] = (char)0x8A;
    frame[1] = (char)(0x80 | n);
    memset(frame + 2, 0, 4);  // mask 0: the payload stays as it is
    memcpy(frame + 6, payload, n);
    sendAll(fd, frame, n + 6);
}

// Consumes whole frames from the phone's buffer.
static void frames(Phone* p, int* joinedNow)
{
    size_t at = 0;
    while (p->used - at >= 2) {
        const unsigned char* b = (const unsigned char*)p->buf + at;
        int opcode = b[0] & 0x0F;
        uint64_t len = b[1] & 0x7F;
        size_t head = 2;
        if (len == 126) {
            if (p->used - at < 4) break;
            len = ((uint64_t)b[2] << 8) | b[3];
            head = 4;
        } else if (len == 127) {
            if (p->used - at < 10) break;
            len = 0;
            for (int i = 0; i < 8; ++i) len = (len << 8) | b[2 + i];
            head = 10;
        }
        if (head + len > bufferSize) {
            fprintf(stderr, "frame too large: %llu\n", (unsigned long long)len);
            exit(1);
        }
        if (p->used - at < head + len) break;
        const char* payload = p->buf + at + head;
        if (opcode == 0x9) {
            pong(p->fd, payload, len);
        } else if (opcode == 0x1) {
            if (!p->hello) {
                p->hello = 1;
                ++*joinedNow;
            }
            const char* ts = memmem(payload, len, "ts=", 3);
            if (ts) {
                int64_t sent = strtoll(ts + 3, NULL, 10);
                noteLatency(nowNs() - sent);
                ++p->messages;
            }
        }
        at += head + len;
    }
    memmove(p->buf, p->buf + at, p->used - at);
    p->used -= at;
}

int main(int argc, char** argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: fanout-client PORT PHONES LANGS STALLED\n");
        return 2;
    }
    const int port = atoi(argv[1]);
    const int reading = atoi(argv[2]);
    char* langs[16];
    int langCount = 0;
    for (char* tok = strtok(argv[3], ","); tok && langCount < 16; tok = strtok(NULL, ",")) langs[langCount++] = tok;
    const int stalled = atoi(argv[4]);
    const int total = reading + stalled;

    Phone* phones = calloc((size_t)total, sizeof *phones);
    int ep = epoll_create1(0);
    struct sockaddr_in addr = {0};
    addr.sin_family = AF_INET;
    addr.sin_port = htons((uint16_t)port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    const int64_t start = nowNs();
    int joined = 0, opened = 0;
    // Opened in waves, so the listen queue is not the thing measured.
    const int wave = 256;
    struct epoll_event events[512];
    while (joined < total) {
        while (opened < total && opened - joined < wave) {
            Phone* p = &phones[opened];
            p->lang = opened % langCount;
            p->stalled = opened >= reading;
            if (p->stalled) p->lang = 0;
            p->buf = malloc(bufferSize);
            p->fd = socket(AF_INET, SOCK_STREAM, 0);
            if (p->fd < 0) {
                // A limit of this process, not the server: said as such, for the caller to report.
                printf("{\"failed\":\"socket\",\"errno\":%d,\"opened\":%d}\n", errno, opened);
                fflush(stdout);
                return 1;
            }
            int one = 1;
            setsockopt(p->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            if (p->stalled) {
                int small = 4096;
                setsockopt(p->fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
            }
            if (connect(p->fd, (struct sockaddr*)&addr, sizeof addr) != 0) {
                printf("{\"failed\":\"connect\",\"errno\":%d,\"opened\":%d}\n", errno, opened);
                fflush(stdout);
                return 1;
            }
            char request[512];
            int n = snprintf(request, sizeof request,
                             "GET /ws?lang=%s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\n"
                             "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                             "Sec-WebSocket-Version: 13\r\n\r\n",
                             langs[p->lang], port);
            sendAll(p->fd, request, (size_t)n);
            fcntl(p->fd, F_SETFL, fcntl(p->fd, F_GETFL) | O_NONBLOCK);
            struct epoll_event ev = {.events = EPOLLIN, .data.u32 = (uint32_t)opened};
            epoll_ctl(ep, EPOLL_CTL_ADD, p->fd, &ev);
            ++opened;
        }
        int n = epoll_wait(ep, events, 512, 1000);
        for (int i = 0; i < n; ++i) {
            Phone* p = &phones[events[i].data.u32];
            ssize_t k = recv(p->fd, p->buf + p->used, bufferSize - p->used, 0);
            if (k <= 0) {
                if (k < 0 && errno == EAGAIN) continue;
                // The server let the phone go (or ran out of room for it).
                printf("{\"failed\":\"closed\",\"errno\":%d,\"opened\":%d}\n", k < 0 ? errno : 0, opened);
                fflush(stdout);
                return 1;
            }
            p->used += (size_t)k;
            if (!p->upgraded) {
                char* end = memmem(p->buf, p->used, "\r\n\r\n", 4);
                if (!end) continue;
                if (strncmp(p->buf, "HTTP/1.1 101", 12) != 0) {
                    printf("{\"failed\":\"refused\",\"errno\":0,\"opened\":%d}\n", opened);
                    fflush(stdout);
                    return 1;
                }
                p->upgraded = 1;
                size_t headLen = (size_t)(end + 4 - p->buf);
                memmove(p->buf, p->buf + headLen, p->used - headLen);
                p->used -= headLen;
            }
            frames(p, &joined);
            if (p->hello && p->stalled) epoll_ctl(ep, EPOLL_CTL_DEL, p->fd, NULL);
        }
    }
    const double joinSeconds = (double)(nowNs() - start) / 1e9;
    printf("{\"joined\":%d,\"joinSeconds\":%.3f}\n", joined, joinSeconds);
    fflush(stdout);

    int stdinFlags = fcntl(0, F_GETFL);
    fcntl(0, F_SETFL, stdinFlags | O_NONBLOCK);
    struct epoll_event sev = {.events = EPOLLIN, .data.u32 = UINT32_MAX};
    epoll_ctl(ep, EPOLL_CTL_ADD, 0, &sev);
    double cpuAtReset = cpuSeconds();
    char line[256];
    size_t lineLen = 0;
    while (1) {
        int n = epoll_wait(ep, events, 512, 1000);
        for (int i = 0; i < n; ++i) {
            if (events[i].data.u32 == UINT32_MAX) {
                ssize_t k = read(0, line + lineLen, sizeof line - 1 - lineLen);
                if (k <= 0) return 0;
                lineLen += (size_t)k;
                line[lineLen] = 0;
                char* nl;
                while ((nl = strchr(line, '\n'))) {
                    *nl = 0;
                    if (strcmp(line, "reset") == 0) {
                        latencyCount = 0;
                        for (int j = 0; j < reading; ++j) phones[j].messages = 0;
                        cpuAtReset = cpuSeconds();
                    } else if (strcmp(line, "report") == 0) {
                        long messages = 0, fewest = -1;
                        for (int j = 0; j < reading; ++j) {
                            messages += phones[j].messages;
                            if (fewest < 0 || phones[j].messages < fewest) fewest = phones[j].messages;
                        }
                        // Sorted in a copy: the latencies keep their order of arrival for a later write.
                        uint32_t* sorted = malloc((latencyCount ? latencyCount : 1) * sizeof *sorted);
                        memcpy(sorted, latencies, latencyCount * sizeof *sorted);
                        qsort(sorted, latencyCount, sizeof *sorted, cmpU32);
                        double p50 = latencyCount ? sorted[latencyCount / 2] / 1000.0 : 0;
                        double p99 = latencyCount ? sorted[(size_t)(latencyCount * 0.99)] / 1000.0 : 0;
                        double max = latencyCount ? sorted[latencyCount - 1] / 1000.0 : 0;
                        free(sorted);
                        char perLanguage[256];
                        size_t at = 0;
                        for (int l = 0; l < langCount; ++l) {
                            int readers = 0;
                            for (int j = 0; j < reading; ++j) readers += phones[j].lang == l;
                            at += (size_t)snprintf(perLanguage + at, sizeof perLanguage - at, "%s%d", l ? "," : "", readers);
                        }
                        printf("{\"messages\":%ld,\"fewestPerPhone\":%ld,\"p50ms\":%.3f,\"p99ms\":%.3f,\"maxms\":%.3f,"
                               "\"clientCPU\":%.3f,\"readersPerLanguage\":[%s]}\n",
                               messages, fewest, p50, p99, max, cpuSeconds() - cpuAtReset, perLanguage);
                        fflush(stdout);
                    } else if (strcmp(line, "count") == 0) {
                        long messages = 0;
                        for (int j = 0; j < reading; ++j) messages += phones[j].messages;
                        printf("{\"messages\":%ld}\n", messages);
                        fflush(stdout);
                    } else if (strncmp(line, "latencies ", 10) == 0) {
                        FILE* out = fopen(line + 10, "wb");
                        size_t written = out ? fwrite(latencies, sizeof *latencies, latencyCount, out) : 0;
                        if (out) fclose(out);
                        printf("{\"written\":%zu}\n", written);
                        fflush(stdout);
                    } else if (strcmp(line, "quit") == 0) {
                        return 0;
                    }
                    memmove(line, nl + 1, strlen(nl + 1) + 1);
                    lineLen = strlen(line);
                }
                continue;
            }
            Phone* p = &phones[events[i].data.u32];
            ssize_t k = recv(p->fd, p->buf + p->used, bufferSize - p->used, 0);
            if (k <= 0) {
                if (k < 0 && errno == EAGAIN) continue;
                epoll_ctl(ep, EPOLL_CTL_DEL, p->fd, NULL);
                continue;
            }
            p->used += (size_t)k;
            int ignored = 0;
            frames(p, &ignored);
        }
    }
}
