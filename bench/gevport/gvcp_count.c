/* Counts the GigE Vision control commands a process sends, at the socket: loaded with LD_PRELOAD
 * into our tool, arv-tool-0.8 or a libaravis program alike. Every datagram to UDP port 3956 that
 * starts with the command key is counted by its command; READMEMs inside the description's range
 * (LX_GVCP_FETCH=start:length, hexadecimal, the device's first URL) count as the description
 * fetch. At exit one line goes to the file named by LX_GVCP_COUNT_FILE:
 *   fetch <n> other <n> readreg <n> readmem <n> writereg <n> writemem <n> registers <n> elsewhere <n>
 * where registers counts the addresses that the other READREGs carried, and elsewhere the
 * datagrams to any other address than 127.0.0.1 (there should be none). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <netinet/in.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/uio.h>

static atomic_long fetch, readreg, readmem, writereg, writemem, others, registers, elsewhere;
static uint64_t fetch_first, fetch_end;

static uint32_t get32(const unsigned char* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

static void count(const unsigned char* data, size_t size, const struct sockaddr* to) {
    if (!to || to->sa_family != AF_INET)
        return;
    const struct sockaddr_in* address = (const struct sockaddr_in*)to;
    if (ntohl(address->sin_addr.s_addr) != INADDR_LOOPBACK)
        ++elsewhere;
    if (ntohs(address->sin_port) != 3956)
        return;
    if (size < 8 || data[0] != 0x42)
        return;
    const unsigned command = (unsigned)data[2] << 8 | data[3];
    switch (command) {
        case 0x80:
            ++readreg;
            registers += (long)((size - 8) / 4);
            break;
        case 0x82:
            ++writereg;
            break;
        case 0x84:
            if (size >= 12 && get32(data + 8) >= fetch_first && get32(data + 8) < fetch_end)
                ++fetch;
            else
                ++readmem;
            break;
        case 0x86:
            ++writemem;
            break;
        default:
            ++others;
    }
}

static void flatten(const struct msghdr* message,
                    void (*use)(const unsigned char*, size_t, const struct sockaddr*)) {
    unsigned char buffer[2048];
    size_t size = 0;
    for (size_t i = 0; i < message->msg_iovlen && size < sizeof buffer; ++i) {
        size_t n = message->msg_iov[i].iov_len;
        if (n > sizeof buffer - size)
            n = sizeof buffer - size;
        memcpy(buffer + size, message->msg_iov[i].iov_base, n);
        size += n;
    }
    use(buffer, size, (const struct sockaddr*)message->msg_name);
}

ssize_t sendto(int fd, const void* data, size_t size, int flags, const struct sockaddr* to,
               socklen_t length) {
    static ssize_t (*real)(int, const void*, size_t, int, const struct sockaddr*, socklen_t);
    if (!real)
        real = (ssize_t(*)(int, const void*, size_t, int, const struct sockaddr*, socklen_t))dlsym(RTLD_NEXT,
                                                                                                   "sendto");
    count(data, size, to);
    return real(fd, data, size, flags, to, length);
}

ssize_t sendmsg(int fd, const struct msghdr* message, int flags) {
    static ssize_t (*real)(int, const struct msghdr*, int);
    if (!real)
        real = (ssize_t(*)(int, const struct msghdr*, int))dlsym(RTLD_NEXT, "sendmsg");
    flatten(message, count);
    return real(fd, message, flags);
}

int sendmmsg(int fd, struct mmsghdr* messages, unsigned int n, int flags) {
    static int (*real)(int, struct mmsghdr*, unsigned int, int);
    if (!real)
        real = (int (*)(int, struct mmsghdr*, unsigned int, int))dlsym(RTLD_NEXT, "sendmmsg");
    for (unsigned int i = 0; i < n; ++i)
        flatten(&messages[i].msg_hdr, count);
    return real(fd, messages, n, flags);
}

__attribute__((constructor)) static void start(void) {
    const char* range = getenv("LX_GVCP_FETCH");
    unsigned long long first = 0, length = 0;
    if (range && sscanf(range, "%llx:%llx", &first, &length) == 2) {
        fetch_first = first;
        fetch_end = first + length;
    }
}

__attribute__((destructor)) static void report(void) {
    const char* path = getenv("LX_GVCP_COUNT_FILE");
    FILE* out = path ? fopen(path, "a") : NULL;
    if (!out)
        return;
    fprintf(
        out,
        "fetch %ld other %ld readreg %ld readmem %ld writereg %ld writemem %ld registers %ld elsewhere %ld\n",
        (long)fetch, (long)(readreg + readmem + writereg + writemem + others), (long)readreg, (long)readmem,
        (long)writereg, (long)writemem, (long)registers, (long)elsewhere);
    fclose(out);
}
