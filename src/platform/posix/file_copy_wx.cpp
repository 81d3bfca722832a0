#include "platform/file_copy.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <wx/log.h>

namespace zv
{

namespace
{

// The kernel copies without passing the bytes through us; where it cannot (another
// file system, an old kernel) plain reads and writes take over.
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
    if (left == 0)
        return true;
    std::vector<char> buffer(1 << 20);
    for (;;)
    {
        ssize_t got = ::read(in, buffer.data(), buffer.size());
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
            ssize_t put = ::write(out, buffer.data() + done, static_cast<size_t>(got - done));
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

bool KeepCopy(const wxString& source, const wxString& target)
{
    ::unlink(target.fn_str());
    if (::link(source.fn_str(), target.fn_str()) == 0)
        return true;
    // Another file system, or one without hard links.
    return CopyFileReplacing(source, target);
}

} // namespace zv
