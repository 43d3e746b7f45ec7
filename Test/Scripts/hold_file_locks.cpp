// Holds a write lock on each named file, the kind apt and dpkg take (fcntl, whole file), for the
// given number of seconds; says "held" on its output once it holds them all.
//   hold_file_locks SECONDS FILE...
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: hold_file_locks SECONDS FILE...\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const int fd = open(argv[i], O_RDWR | O_CREAT | O_CLOEXEC, 0640);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (fd < 0 || fcntl(fd, F_SETLK, &whole) != 0) {
            std::perror(argv[i]);
            return 1;
        }
    }
    std::puts("held");
    std::fflush(stdout);
    sleep(static_cast<unsigned>(std::atoi(argv[1])));
    return 0;
}
