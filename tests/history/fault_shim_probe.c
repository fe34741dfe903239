/* Run with the fault shim preloaded: each open wrapper must call the C library's own
 * definition of its symbol. __open_2 first, then open64 with O_CREAT: were open64 to reach
 * __open_2, the C library would end the process ("O_CREAT without mode").
 *
 *   fault_shim_probe FILE   FILE is created, written and removed; exit 0 when all went well
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int __open_2(const char* path, int flags);

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    int first = __open_2("/dev/null", O_RDONLY);
    if (first < 0)
        return 1;
    close(first);
    int fd = open64(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    int written = write(fd, "x", 1) == 1;
    close(fd);
    return unlink(argv[1]) == 0 && written ? 0 : 1;
}
