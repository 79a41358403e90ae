// rtl/native/filelock_native.cpp — the lock is flock on the companion file.
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "rtl/filelock.h"

namespace rtl {

TFileLock::TTry TFileLock::TryAcquire() {
    const int Fd = ::open(FPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (Fd < 0) return TTry::Failed;
    if (::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
        const int Error = errno;
        ::close(Fd);
        return Error == EWOULDBLOCK || Error == EINTR ? TTry::Busy : TTry::Failed;
    }
    // The holder before removes the file as it lets go: a lock on a file
    // that no longer has the name holds nobody off, so it is tried again.
    struct stat Opened, Named;
    if (::fstat(Fd, &Opened) != 0 || ::stat(FPath.c_str(), &Named) != 0 || Opened.st_dev != Named.st_dev ||
        Opened.st_ino != Named.st_ino) {
        ::close(Fd);
        return TTry::Busy;
    }
    FHandle = Fd;
    return TTry::Held;
}

void TFileLock::Unlock() {
    // Removed while still held, so that no one locks it between.
    ::unlink(FPath.c_str());
    ::close(static_cast<int>(FHandle));
    FHandle = -1;
}

} // namespace rtl
