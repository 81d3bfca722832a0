#include "platform/file_copy.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/log.h>

namespace zv
{

namespace
{

// The kernel copies without passing the bytes through us: copy_file_range within a
// file system, sendfile between two (the client folder in memory, the game on the
// disk). Where it cannot (an old kernel) plain reads and writes take over.
bool CopyContents(int in, int out, off_t size)
{
    off_t left = size;
    while (left > 0)
    {
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(left), 0);
        if (n > 0)
        {
            left -= n;
            continue;
        }
        if (n == 0)
            return true; // the source shrank while we copied
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return false;
        break;
    }
    while (left > 0)
    {
        ssize_t n = ::sendfile(out, in, nullptr, static_cast<size_t>(left));
        if (n > 0)
        {
            left -= n;
            continue;
        }
        if (n == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != ENOSYS && errno != EINVAL)
            return false;
        break;
    }
    if (left == 0)
        return true;
    // No larger than what is left and not cleared: thousands of small files would
    // otherwise each pay for clearing a megabyte.
    const std::size_t bufferSize =
        left < (1 << 20) ? static_cast<std::size_t>(left) + 1 : std::size_t(1) << 20;
    std::unique_ptr<char[]> buffer(new char[bufferSize]);
    for (;;)
    {
        ssize_t got = ::read(in, buffer.get(), bufferSize);
        if (got == 0)
            return true;
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t done = 0; done < got;)
        {
            ssize_t put = ::write(out, buffer.get() + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
    }
}

} // namespace

bool CopyFileReplacing(const wxString& source, const wxString& target)
{
    int in = ::open(source.fn_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (in < 0 || ::fstat(in, &info) != 0)
    {
        wxLogSysError("Failed to open '%s' for reading", source);
        if (in >= 0)
            ::close(in);
        return false;
    }
    // Like wxCopyFile: a write-protected target is replaced, not refused.
    ::unlink(target.fn_str());
    int out =
        ::open(target.fn_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, info.st_mode & 0777);
    if (out < 0)
    {
        wxLogSysError("Failed to create '%s'", target);
        ::close(in);
        return false;
    }
    bool copied = CopyContents(in, out, info.st_size);
    if (!copied)
        wxLogSysError("Failed to copy '%s' to '%s'", source, target);
    ::fchmod(out, info.st_mode & 0777);
    copied = ::close(out) == 0 && copied;
    ::close(in);
    return copied;
}

bool CopyToNewFile(const wxString& source, const wxString& target)
{
#ifdef O_TMPFILE
    // The bytes go into a file without a name in the target's folder, which is named
    // once they are all there: no second name to create and rename, which costs a
    // new file as much again in the folder's bookkeeping.
    const wxCharBuffer targetBytes = target.fn_str();
    const char* path = targetBytes.data();
    struct stat there;
    const char* slash = std::strrchr(path, '/');
    if (!slash || ::lstat(path, &there) == 0)
        return false;
    const std::string folder(path, slash == path ? 1 : static_cast<size_t>(slash - path));
    int in = ::open(source.fn_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (in < 0 || ::fstat(in, &info) != 0)
    {
        if (in >= 0)
            ::close(in);
        return false;
    }
    int out = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, info.st_mode & 0777);
    bool made = false;
    if (out >= 0)
    {
        char unnamed[32];
        std::snprintf(unnamed, sizeof unnamed, "/proc/self/fd/%d", out);
        made = CopyContents(in, out, info.st_size) && ::fchmod(out, info.st_mode & 0777) == 0 &&
               ::linkat(AT_FDCWD, unnamed, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0;
        // Unnamed, the file goes with its last descriptor.
        made = ::close(out) == 0 && made;
    }
    ::close(in);
    return made;
#else
    (void)source;
    (void)target;
    return false;
#endif
}

bool KeepCopy(const wxString& source, const wxString& target)
{
    ::unlink(target.fn_str());
    if (::link(source.fn_str(), target.fn_str()) == 0)
        return true;
    // Another file system, or one without hard links.
    return CopyFileReplacing(source, target);
}

bool KeepAsNewFile(const wxString& source, const wxString& target)
{
    return ::link(source.fn_str(), target.fn_str()) == 0 || CopyToNewFile(source, target);
}

} // namespace zv
