/* The smallest client one could write for the same job, the yardstick of
 * hook_bench: reads the event from standard input, wraps it as the request
 * line without looking at it, connects to $APP_DATA/agent.sock, writes the
 * line, exits. */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(void)
{
    static char line[1 << 20];
    const char head[] = "{\"event\":";
    const char tail[] = ",\"id\":\"00000000-0000-4000-8000-000000000000\",\"wait\":false}\n";
    size_t n = sizeof head - 1;
    memcpy(line, head, n);
    for (ssize_t got; n < sizeof line - sizeof tail && (got = read(0, line + n, sizeof line - sizeof tail - n)) > 0;)
        n += (size_t)got;
    while (n > sizeof head - 1 && (line[n - 1] == '\n' || line[n - 1] == ' '))
        --n;
    memcpy(line + n, tail, sizeof tail - 1);
    n += sizeof tail - 1;
    const char* data = getenv("APP_DATA");
    struct sockaddr_un addr = {0};
    addr.sun_family = AF_UNIX;
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s/agent.sock", data ? data : "/tmp");
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, (struct sockaddr*)&addr, sizeof addr) != 0)
        return 0;
    send(fd, line, n, MSG_NOSIGNAL);
    close(fd);
    return 0;
}
