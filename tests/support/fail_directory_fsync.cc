// Preloaded into a program under test (LD_PRELOAD): fsync() of a directory
// fails with EIO, as on a disk going bad, while files sync as usual; so a
// test can see what a run says when a rename may not survive a power cut.
#include <dlfcn.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" int fsync(int fd) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EIO;
        return -1;
    }
    using Fsync = int (*)(int);
    static const Fsync real_fsync = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    return real_fsync(fd);
}
