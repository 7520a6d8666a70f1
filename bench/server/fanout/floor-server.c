// The floor of the fan-out benchmark: a server that does nothing but hand each event's frame to
// its phones, one non-blocking send() per phone and event (or, with --uring, the same sends as
// one io_uring submission per event and thread), on two threads with an epoll each. It keeps no
// queue for a full socket, sends no pings, and answers the upgrade with a fixed accept key (the
// benchmark's client does not check it): what is left is what the kernel charges for a send.
// Same stdin commands and output as peer-bun.js.
//
//   floor-server PORT [--uring]

#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/io_uring.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sched.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

enum { threads = 2, maxLangs = 16, ringSize = 4096 };

typedef struct {
    int* fds;
    int count, cap;
} FdList;

typedef struct {
    char lang[16];
    FdList phones;
} Topic;

typedef struct Frame {
    struct Frame* next;
    int lang;
    size_t size;
    char data[];
} Frame;

typedef struct {
    int epoll;
    int wake;
    pthread_mutex_t mutex;
    Frame* head;
    Frame** tail;
    Topic topics[maxLangs];
    int topicCount;
    // io_uring
    int ring;
    unsigned *sqHead, *sqTail, *sqMask, *sqArray, *cqHead, *cqTail, *cqMask;
    struct io_uring_sqe* sqes;
    struct io_uring_cqe* cqes;
    unsigned pendingCompletions;
} Worker;

static Worker workers[threads];
static int useUring;

static int findTopic(Worker* w, const char* lang)
{
    for (int i = 0; i < w->topicCount; ++i)
        if (strcmp(w->topics[i].lang, lang) == 0) return i;
    if (w->topicCount == maxLangs) return -1;
    snprintf(w->topics[w->topicCount].lang, sizeof w->topics[0].lang, "%s", lang);
    return w->topicCount++;
}

static void add(FdList* l, int fd)
{
    if (l->count == l->cap) {
        l->cap = l->cap ? l->cap * 2 : 1024;
        l->fds = realloc(l->fds, (size_t)l->cap * sizeof *l->fds);
    }
    l->fds[l->count++] = fd;
}

static void setupRing(Worker* w)
{
    struct io_uring_params p = {0};
    w->ring = (int)syscall(__NR_io_uring_setup, ringSize, &p);
    if (w->ring < 0) {
        perror("io_uring_setup");
        exit(1);
    }
    size_t sqLen = p.sq_off.array + p.sq_entries * sizeof(unsigned);
    size_t cqLen = p.cq_off.cqes + p.cq_entries * sizeof(struct io_uring_cqe);
    char* sq = mmap(0, sqLen, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, w->ring, IORING_OFF_SQ_RING);
    char* cq = mmap(0, cqLen, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, w->ring, IORING_OFF_CQ_RING);
    w->sqes = mmap(0, p.sq_entries * sizeof(struct io_uring_sqe), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE,
                   w->ring, IORING_OFF_SQES);
    w->sqHead = (unsigned*)(sq + p.sq_off.head);
    w->sqTail = (unsigned*)(sq + p.sq_off.tail);
    w->sqMask = (unsigned*)(sq + p.sq_off.ring_mask);
    w->sqArray = (unsigned*)(sq + p.sq_off.array);
    w->cqHead = (unsigned*)(cq + p.cq_off.head);
    w->cqTail = (unsigned*)(cq + p.cq_off.tail);
    w->cqMask = (unsigned*)(cq + p.cq_off.ring_mask);
    w->cqes = (struct io_uring_cqe*)(cq + p.cq_off.cqes);
}

static void reap(Worker* w)
{
    unsigned head = *w->cqHead;
    unsigned tail = __atomic_load_n(w->cqTail, __ATOMIC_ACQUIRE);
    w->pendingCompletions -= tail - head;
    __atomic_store_n(w->cqHead, tail, __ATOMIC_RELEASE);
}

// The sends of one frame to a list, as submissions of up to ringSize / 2 entries each.
static void sendAllUring(Worker* w, const Frame* f, const FdList* l)
{
    int at = 0;
    while (at < l->count) {
        reap(w);
        unsigned room = ringSize / 2 - w->pendingCompletions;
        unsigned n = 0;
        unsigned tail = *w->sqTail;
        while (n < room && at < l->count) {
            unsigned index = tail & *w->sqMask;
            struct io_uring_sqe* sqe = &w->sqes[index];
            memset(sqe, 0, sizeof *sqe);
            sqe->opcode = IORING_OP_SEND;
            sqe->fd = l->fds[at++];
            sqe->addr = (uint64_t)(uintptr_t)f->data;
            sqe->len = (unsigned)f->size;
            sqe->msg_flags = MSG_DONTWAIT | MSG_NOSIGNAL;
            w->sqArray[index] = index;
            ++tail;
            ++n;
        }
        __atomic_store_n(w->sqTail, tail, __ATOMIC_RELEASE);
        w->pendingCompletions += n;
        syscall(__NR_io_uring_enter, w->ring, n, 0, 0, NULL, 0);
    }
}

// As our server's network loops do: on a process given part of the machine's cores, worker i
// keeps to the i-th of them, so the two never share one core while the other runs something else.
static void keepToItsCore(int number)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    int count = CPU_COUNT(&allowed);
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (count < 2 || online <= 0 || count >= online) return;
    int nth = number % count;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed) || nth-- > 0) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        return;
    }
}

static void* run(void* arg)
{
    Worker* w = arg;
    keepToItsCore((int)(w - workers));
    struct epoll_event events[256];
    while (1) {
        int n = epoll_wait(w->epoll, events, 256, -1);
        for (int i = 0; i < n; ++i) {
            if (events[i].data.fd == w->wake) {
                uint64_t count;
                if (read(w->wake, &count, sizeof count) < 0) {}
                // Held over the walk too: a phone that joins meanwhile waits (none do while events run).
                pthread_mutex_lock(&w->mutex);
                Frame* f = w->head;
                w->head = NULL;
                w->tail = &w->head;
                while (f) {
                    Frame* next = f->next;
                    char lang[16];
                    memcpy(lang, f->data + f->size, sizeof lang);
                    for (int t = 0; t < w->topicCount; ++t) {
                        if (strcmp(w->topics[t].lang, lang) != 0) continue;
                        const FdList* l = &w->topics[t].phones;
                        if (useUring) {
                            sendAllUring(w, f, l);
                        } else {
                            for (int k = 0; k < l->count; ++k)
                                if (send(l->fds[k], f->data, f->size, MSG_DONTWAIT | MSG_NOSIGNAL) < 0) {}
                        }
                    }
                    free(f);
                    f = next;
                }
                if (useUring) reap(w);
                pthread_mutex_unlock(&w->mutex);
                continue;
            }
            // A phone's pong or close: read and drop.
            char buf[512];
            ssize_t k = recv(events[i].data.fd, buf, sizeof buf, MSG_DONTWAIT);
            if (k == 0) epoll_ctl(w->epoll, EPOLL_CTL_DEL, events[i].data.fd, NULL);
        }
    }
    return NULL;
}

static void textFrame(char* out, size_t* outLen, const char* payload, size_t n)
{
    size_t h = 0;
    out[h++] = (char)0x81;
    if (n < 126) {
        out[h++] = (char)n;
    } else {
        out[h++] = 126;
        out[h++] = (char)(n >> 8);
        out[h++] = (char)(n & 0xFF);
    }
    memcpy(out + h, payload, n);
    *outLen = h + n;
}

// The value of "key":"…" in a flat JSON line (no escapes in the benchmark's texts).
static int field(const char* line, const char* key, char* out, size_t cap)
{
    char pattern[32];
    snprintf(pattern, sizeof pattern, "\"%s\": ", key);
    const char* at = strstr(line, pattern);
    size_t skip = strlen(pattern);
    if (!at) {
        snprintf(pattern, sizeof pattern, "\"%s\":", key);
        at = strstr(line, pattern);
        skip = strlen(pattern);
        if (!at) return 0;
    }
    at += skip;
    int quoted = *at == '"';
    if (quoted) ++at;
    size_t n = 0;
    while (at[n] && n + 1 < cap && (quoted ? at[n] != '"' : (at[n] != ',' && at[n] != '}'))) ++n;
    memcpy(out, at, n);
    out[n] = 0;
    return 1;
}

static void handshake(int fd, int next)
{
    char req[2048];
    size_t used = 0;
    while (!memmem(req, used, "\r\n\r\n", 4)) {
        ssize_t k = recv(fd, req + used, sizeof req - 1 - used, 0);
        if (k <= 0) {
            close(fd);
            return;
        }
        used += (size_t)k;
    }
    req[used] = 0;
    char lang[16] = "de";
    const char* l = strstr(req, "lang=");
    if (l) sscanf(l + 5, "%15[^ &\r\n]", lang);
    static const char answer[] = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                 "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";
    static const char hello[] = "{\"audio\":false,\"boot\":\"00000000\",\"build\":\"bench\",\"listeners\":0,\"live\":true,"
                                "\"scene\":\"predigt\",\"seq\":0,\"source\":\"de\",\"type\":\"hello\"}";
    char out[512];
    size_t n = sizeof answer - 1;
    memcpy(out, answer, n);
    size_t frameLen;
    textFrame(out + n, &frameLen, hello, sizeof hello - 1);
    n += frameLen;
    if (send(fd, out, n, MSG_NOSIGNAL) < 0) {}
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    Worker* w = &workers[next % threads];
    pthread_mutex_lock(&w->mutex);
    int t = findTopic(w, lang);
    if (t >= 0) add(&w->topics[t].phones, fd);
    pthread_mutex_unlock(&w->mutex);
    struct epoll_event ev = {.events = EPOLLIN, .data.fd = fd};
    epoll_ctl(w->epoll, EPOLL_CTL_ADD, fd, &ev);
}

static void* acceptor(void* arg)
{
    int listener = *(int*)arg;
    int next = 0;
    while (1) {
        int fd = accept(listener, NULL, NULL);
        if (fd < 0) continue;
        handshake(fd, next++);
    }
    return NULL;
}

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    useUring = argc > 2 && strcmp(argv[2], "--uring") == 0;
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    struct sockaddr_in addr = {.sin_family = AF_INET, .sin_port = htons((uint16_t)atoi(argv[1]))};
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, (struct sockaddr*)&addr, sizeof addr) != 0 || listen(listener, 4096) != 0) {
        perror("listen");
        return 1;
    }
    socklen_t len = sizeof addr;
    getsockname(listener, (struct sockaddr*)&addr, &len);
    for (int i = 0; i < threads; ++i) {
        Worker* w = &workers[i];
        w->epoll = epoll_create1(0);
        w->wake = eventfd(0, EFD_NONBLOCK);
        pthread_mutex_init(&w->mutex, NULL);
        w->tail = &w->head;
        struct epoll_event ev = {.events = EPOLLIN, .data.fd = w->wake};
        epoll_ctl(w->epoll, EPOLL_CTL_ADD, w->wake, &ev);
        if (useUring) setupRing(w);
        pthread_t t;
        pthread_create(&t, NULL, run, w);
    }
    pthread_t a;
    pthread_create(&a, NULL, acceptor, &listener);
    printf("{\"port\":%d}\n", ntohs(addr.sin_port));
    fflush(stdout);

    char line[4096];
    while (fgets(line, sizeof line, stdin)) {
        char cmd[32], lang[16], seq[32], text[1024];
        if (!field(line, "cmd", cmd, sizeof cmd) || strcmp(cmd, "translation") != 0) continue;
        if (!field(line, "language", lang, sizeof lang) || !field(line, "seq", seq, sizeof seq) ||
            !field(line, "text", text, sizeof text))
            continue;
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        char payload[1200];
        int n = snprintf(payload, sizeof payload, "{\"seq\":%s,\"t\":%.3f,\"text\":\"%s\",\"type\":\"sentence\"}", seq,
                         now.tv_sec + now.tv_nsec / 1e9, text);
        for (int i = 0; i < threads; ++i) {
            Frame* f = malloc(sizeof(Frame) + (size_t)n + 4 + 16);
            textFrame(f->data, &f->size, payload, (size_t)n);
            memcpy(f->data + f->size, lang, sizeof lang);
            f->next = NULL;
            Worker* w = &workers[i];
            pthread_mutex_lock(&w->mutex);
            *w->tail = f;
            w->tail = &f->next;
            pthread_mutex_unlock(&w->mutex);
            uint64_t one64 = 1;
            if (write(w->wake, &one64, sizeof one64) < 0) {}
        }
    }
    return 0;
}
