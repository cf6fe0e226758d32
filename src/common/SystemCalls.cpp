// The Linux implementation of the system calls, the switch that lets a test
// install another one, and the owners of open files and folders. The only
// source of the program that includes system headers.
#include "common/SystemCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

// Carries out the primitive calls of the platform layer on Linux and picks the implementation they
// run through. Callers reach it with SystemCalls(), which returns the installed test object or
// else a Linux one made at first use. A failing call hands back errno or the error number
// directly, and results go into reference parameters that the caller fills variables from.
// Descriptors and folder streams are handed out in TUniqueFd and TUniqueDir, which close them
// again through SystemCalls(). The state kept between calls is the installed pointer, the
// interrupt flag and the saved signal handlers.
extern char** environ;

namespace brix {
namespace {

// The macros compare the whole type field of the mode, so the permission bits may stay in: 0120777
// gives Link.
TFileType TypeOfMode(unsigned mode) {
  if (S_ISREG(mode)) return TFileType::Regular;
  if (S_ISDIR(mode)) return TFileType::Directory;
  if (S_ISLNK(mode)) return TFileType::Link;
  return TFileType::Other;
}

// DT_UNKNOWN stays apart from Other: the type was not reported, so a caller that needs it must ask
// for it, for instance with StatAt.
TFileType TypeOfDirEntry(unsigned char type) {
  switch (type) {
    case DT_REG: return TFileType::Regular;
    case DT_DIR: return TFileType::Directory;
    case DT_LNK: return TFileType::Link;
    case DT_UNKNOWN: return TFileType::Unknown;
    default: return TFileType::Other;
  }
}

TTimeSpec FromTimespec(const struct timespec& ts) { return {ts.tv_sec, ts.tv_nsec}; }

TTimeSpec FromStatxTime(const struct statx_timestamp& ts) { return {ts.tv_sec, ts.tv_nsec}; }

// Shared end of the stat family. errno is read before anything else can change it, and on failure
// info keeps what it held.
int FromStat(int result, const struct stat& st, TStatInfo& info) {
  if (result != 0) return errno;
  // Starting from a fresh value clears a birth time that an earlier Statx may have left in the
  // same object.
  info = TStatInfo{};
  info.Type = TypeOfMode(st.st_mode);
  // Drops the type bits and keeps setuid, setgid and sticky: 0100644 becomes 0644, 0104755 becomes
  // 04755.
  info.Permissions = st.st_mode & 07777;
  info.Device = static_cast<std::uint64_t>(st.st_dev);
  info.Owner = static_cast<std::uint32_t>(st.st_uid);
  info.Group = static_cast<std::uint32_t>(st.st_gid);
  info.Size = static_cast<std::int64_t>(st.st_size);
  info.Accessed = FromTimespec(st.st_atim);
  info.Modified = FromTimespec(st.st_mtim);
  return 0;
}

// A count of 0 is a success, which for a read of a file means its end. Short counts are passed on
// as they are, so callers have to loop; on failure done is not touched.
int FromCount(ssize_t n, std::size_t& done) {
  if (n < 0) return errno;
  done = static_cast<std::size_t>(n);
  return 0;
}

struct TTimespecPair {
  struct timespec Times[2];
};

TTimespecPair ToTimespecs(const TFileTimes& times) {
  TTimespecPair pair{};
  // The order matters: futimens and utimensat take the access time first and the modification time
  // second.
  const std::optional<TTimeSpec>* given[2] = {&times.Accessed, &times.Modified};
  for (int i = 0; i < 2; ++i) {
    if (*given[i]) {
      pair.Times[i].tv_sec = static_cast<std::time_t>((*given[i])->Sec);
      pair.Times[i].tv_nsec = static_cast<long>((*given[i])->Nsec);
    } else {
      // With this marker in tv_nsec the kernel ignores tv_sec and leaves that time alone. A plain
      // zero would set the time to 1970.
      pair.Times[i].tv_nsec = UTIME_OMIT;
    }
  }
  return pair;
}

// Reads a list or a value of extended attributes into buffer: read asks
// for the size when given none. The size may grow between the two calls;
// the kernel bounds it (64 KiB), so a few tries suffice.
template <typename TRead>
int ReadXattrBytes(TRead read, std::string& buffer) {
  constexpr int kTries = 4;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const ssize_t size = read(nullptr, 0);
    if (size < 0) return errno;
    buffer.resize(static_cast<std::size_t>(size));
    // An empty result must end here: a second call with size 0 would only ask for the size again.
    if (size == 0) return 0;
    const ssize_t n = read(buffer.data(), buffer.size());
    if (n >= 0) {
      // The value may have shrunk since its size was asked: 40 bytes announced and 30 read leave a
      // buffer of 30.
      buffer.resize(static_cast<std::size_t>(n));
      return 0;
    }
    // ERANGE means the value outgrew the buffer between the two calls, the one failure that a new
    // size query can cure.
    if (errno != ERANGE) return errno;
  }
  return ERANGE;
}

// TDirStream is only a name for the outside; the pointer is the DIR* that OpenDir got from
// opendir, so just such pointers may be passed.
DIR* AsDir(TDirStream* dir) { return reinterpret_cast<DIR*>(dir); }

// Lets a unique_ptr own a locale_t. The pointer type is stripped because unique_ptr is declared
// with the type pointed to.
struct TLocaleFree {
  void operator()(std::remove_pointer_t<locale_t>* locale) const { freelocale(locale); }
};

// Copies the text at once, since the pointer leads into data of the locale and must not be used
// after freelocale.
std::string LangText(nl_item item, locale_t locale) {
  const char* text = nl_langinfo_l(item, locale);
  return text != nullptr ? std::string(text) : std::string();
}

// Written by the signal handler, read by the run at its polling points.
volatile std::sig_atomic_t gInterruptRequested = 0;

// Does no more than store into a volatile sig_atomic_t, because very little else is allowed while
// a signal interrupts arbitrary code.
void RaiseInterruptFlag(int /*signal*/) { gInterruptRequested = 1; }

// SIGHUP comes when the terminal closes: the run ends as after SIGTERM.
constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The spawn settings, released on every path.
struct TSpawnSetup {
  posix_spawn_file_actions_t Actions;
  posix_spawnattr_t Attr;
  // Each flag goes up only after its init call succeeded, as destroying an object that was never
  // initialised is undefined.
  bool ActionsMade = false, AttrMade = false;
  ~TSpawnSetup() {
    if (ActionsMade) posix_spawn_file_actions_destroy(&Actions);
    if (AttrMade) posix_spawnattr_destroy(&Attr);
  }
};

// Holds no state but the saved signal handling, so one shared object serves the whole program.
class TLinuxSystemCalls final : public TSystemCalls {
 public:
  int Stat(const std::string& path, TStatInfo& info) override {
    struct stat st;
    // FromStat takes st by reference, so it reads the filled structure whatever order the
    // arguments are evaluated in.
    return FromStat(stat(path.c_str(), &st), st, info);
  }

  int Lstat(const std::string& path, TStatInfo& info) override {
    struct stat st;
    return FromStat(lstat(path.c_str(), &st), st, info);
  }

  int Statx(const std::string& path, bool followLinks, TStatInfo& info) override {
    return StatxAt(AT_FDCWD, path, followLinks, info);
  }

  // Serves Statx as well, which passes AT_FDCWD so that a relative path starts at the current
  // folder. An absolute name ignores folderFd.
  int StatxAt(int folderFd, const std::string& name, bool followLinks, TStatInfo& info) override {
    struct statx sx;
    const unsigned int mask = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_SIZE | STATX_MTIME |
                              STATX_ATIME | STATX_BTIME;
    if (statx(folderFd, name.c_str(), followLinks ? 0 : AT_SYMLINK_NOFOLLOW, mask, &sx) != 0) return errno;
    info = TStatInfo{};
    info.Type = TypeOfMode(sx.stx_mode);
    info.Permissions = sx.stx_mode & 07777;
    // Joins the two halves into the same form as st_dev, so that Device can be compared between
    // Statx and the other stat calls.
    info.Device = static_cast<std::uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    info.Owner = sx.stx_uid;
    info.Group = sx.stx_gid;
    info.Size = static_cast<std::int64_t>(sx.stx_size);
    info.Accessed = FromStatxTime(sx.stx_atime);
    info.Modified = FromStatxTime(sx.stx_mtime);
    // The mask passed in is only a request; stx_mask says what was really filled in, and without
    // this bit stx_btime means nothing.
    info.HasBirthTime = (sx.stx_mask & STATX_BTIME) != 0;
    if (info.HasBirthTime) info.Birth = FromStatxTime(sx.stx_btime);
    return 0;
  }

  int Open(const std::string& path, unsigned flags, std::uint32_t mode, TUniqueFd& fd) override {
    // Reading and writing wins over writing only, and with neither flag the file is opened for
    // reading, as kOpenReadOnly is 0 and cannot be tested for.
    int native = O_CLOEXEC | ((flags & kOpenReadWrite) != 0   ? O_RDWR
                              : (flags & kOpenWriteOnly) != 0 ? O_WRONLY
                                                              : O_RDONLY);
    if ((flags & kOpenCreate) != 0) native |= O_CREAT;
    if ((flags & kOpenExclusive) != 0) native |= O_EXCL;
    if ((flags & kOpenAppend) != 0) native |= O_APPEND;
    if ((flags & kOpenNonBlock) != 0) native |= O_NONBLOCK;
    // Assigns instead of adding, which is what drops the flags gathered above.
    if ((flags & kOpenFolderHandle) != 0) native = O_CLOEXEC | O_PATH | O_DIRECTORY;
    const int result = open(path.c_str(), native, static_cast<mode_t>(mode));
    if (result < 0) return errno;
    // The assignment closes whatever descriptor fd owned before. When open fails, fd is left
    // alone.
    fd = TUniqueFd(result);
    return 0;
  }

  int Read(int fd, void* buffer, std::size_t size, std::size_t& done) override {
    return FromCount(read(fd, buffer, size), done);
  }

  int Pread(int fd, void* buffer, std::size_t size, std::int64_t offset, std::size_t& done) override {
    // Reads at the given offset without moving the file offset that Read and Seek use.
    return FromCount(pread(fd, buffer, size, static_cast<off_t>(offset)), done);
  }

  int Write(int fd, const void* data, std::size_t size, std::size_t& done) override {
    return FromCount(write(fd, data, size), done);
  }

  int CopyFileRange(int in, int out, std::size_t size, std::size_t& done) override {
    // The null offsets make the kernel use and advance the file offsets of both descriptors, so
    // repeated calls carry on where the last one stopped. A count of 0 means that in has reached
    // its end.
    return FromCount(copy_file_range(in, nullptr, out, nullptr, size, 0), done);
  }

  int Fstat(int fd, TStatInfo& info) override {
    struct stat st;
    return FromStat(fstat(fd, &st), st, info);
  }

  int Futimens(int fd, const TFileTimes& times) override {
    const TTimespecPair pair = ToTimespecs(times);
    return futimens(fd, pair.Times) == 0 ? 0 : errno;
  }

  int Seek(int fd, std::int64_t offset, TSeekFrom from, std::int64_t& position) override {
    const int whence = from == TSeekFrom::Start  ? SEEK_SET
                       : from == TSeekFrom::End  ? SEEK_END
                       : from == TSeekFrom::Data ? SEEK_DATA
                                                 : SEEK_HOLE;
    const off_t result = lseek(fd, static_cast<off_t>(offset), whence);
    if (result < 0) return errno;
    position = static_cast<std::int64_t>(result);
    return 0;
  }

  // kUnchangedId becomes the -1 that fchown skips. A change of owner can clear the setuid and
  // setgid bits, so Fchmod has to come after this call.
  int Fchown(int fd, std::uint32_t owner, std::uint32_t group) override {
    return fchown(fd, static_cast<uid_t>(owner), static_cast<gid_t>(group)) == 0 ? 0 : errno;
  }

  int Fchmod(int fd, std::uint32_t permissions) override {
    return fchmod(fd, static_cast<mode_t>(permissions & 07777)) == 0 ? 0 : errno;
  }

  // Clears names first, so a failure leaves the list empty.
  int ListXattrs(int fd, std::vector<std::string>& names) override {
    names.clear();
    std::string list;
    const int err =
        ReadXattrBytes([fd](char* buffer, std::size_t size) { return flistxattr(fd, buffer, size); }, list);
    if (err != 0) return err;
    // Names end in NUL each.
    std::size_t start = 0;
    // For "user.a" and "user.b" the list has 14 bytes: the NUL at 6 ends the first name, start
    // moves to 7, the NUL at 13 ends the second, and start 14 stops the loop.
    while (start < list.size()) {
      std::size_t end = list.find('\0', start);
      // A last name without its NUL runs to the end of the list; start then passes the size and
      // the loop ends.
      if (end == std::string::npos) end = list.size();
      if (end > start) names.push_back(list.substr(start, end - start));
      start = end + 1;
    }
    return 0;
  }

  int GetXattr(int fd, const std::string& name, std::string& value) override {
    return ReadXattrBytes(
        [fd, &name](char* buffer, std::size_t size) { return fgetxattr(fd, name.c_str(), buffer, size); },
        value);
  }

  int SetXattr(int fd, const std::string& name, const std::string& value) override {
    return fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) == 0 ? 0 : errno;
  }

  // The lock belongs to the open file, not to the process, and goes when the last descriptor for
  // that opening is closed.
  int LockExclusive(int fd) override { return flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno; }

  // Starts over with the same range when a signal interrupts it, so EINTR does not reach the
  // caller.
  int Allocate(int fd, std::int64_t offset, std::int64_t length) override {
    for (;;) {
      if (fallocate(fd, 0, static_cast<off_t>(offset), static_cast<off_t>(length)) == 0) return 0;
      if (errno != EINTR) return errno;
    }
  }

  int Truncate(int fd, std::int64_t length) override {
    return ftruncate(fd, static_cast<off_t>(length)) == 0 ? 0 : errno;
  }

  int MapShared(int fd, std::int64_t offset, std::size_t length, void*& address) override {
    // The descriptor must be open for reading and writing and the offset a multiple of the page
    // size, or mmap refuses. Failure is MAP_FAILED, not a null pointer.
    void* result = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(offset));
    if (result == MAP_FAILED) return errno;
    address = result;
    return 0;
  }

  int Unmap(void* address, std::size_t length) override { return munmap(address, length) == 0 ? 0 : errno; }

  int Close(int fd) override { return close(fd) == 0 ? 0 : errno; }

  int OpenDir(const std::string& path, TUniqueDir& dir) override {
    DIR* result = opendir(path.c_str());
    if (result == nullptr) return errno;
    dir = TUniqueDir(reinterpret_cast<TDirStream*>(result));
    return 0;
  }

  bool ReadDir(TDirStream* dir, TRawDirEntry& entry) override {
    const struct dirent* de = readdir(AsDir(dir));
    if (de == nullptr) return false;
    // The entry lives in the stream's own buffer, which the next readdir may overwrite, so the
    // name is copied.
    entry.Name = de->d_name;
    entry.Type = TypeOfDirEntry(de->d_type);
    return true;
  }

  int StatAt(TDirStream* dir, const std::string& name, bool followLinks, TStatInfo& info) override {
    struct stat st;
    // The descriptor from dirfd still belongs to the stream and must not be closed here.
    const int result = fstatat(dirfd(AsDir(dir)), name.c_str(), &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
    return FromStat(result, st, info);
  }

  int CloseDir(TDirStream* dir) override { return closedir(AsDir(dir)) == 0 ? 0 : errno; }

  // The kernel tests for the target and renames in one step, so no other process can slip a file
  // in between; a taken name gives EEXIST.
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
  }

  int RenameNoReplaceAt(int fromFolderFd, const char* fromName, int toFolderFd, const char* toName) override {
    return renameat2(fromFolderFd, fromName, toFolderFd, toName, RENAME_NOREPLACE) == 0 ? 0 : errno;
  }

  int Link(const std::string& existing, const std::string& newPath) override {
    return link(existing.c_str(), newPath.c_str()) == 0 ? 0 : errno;
  }

  int Unlink(const std::string& path) override { return unlink(path.c_str()) == 0 ? 0 : errno; }

  int MakeDir(const std::string& path, std::uint32_t mode) override {
    return mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
  }

  int SetTimes(const std::string& path, const TFileTimes& times) override {
    const TTimespecPair pair = ToTimespecs(times);
    return utimensat(AT_FDCWD, path.c_str(), pair.Times, 0) == 0 ? 0 : errno;
  }

  int Access(const std::string& path, unsigned what) override {
    const int mode = ((what & kAccessRead) != 0 ? R_OK : 0) | ((what & kAccessWrite) != 0 ? W_OK : 0) |
                     ((what & kAccessSearch) != 0 ? X_OK : 0);
    // When nothing is asked, F_OK tests only that the entry exists.
    return faccessat(AT_FDCWD, path.c_str(), mode == 0 ? F_OK : mode, AT_EACCESS) == 0 ? 0 : errno;
  }

  std::uint32_t EffectiveUid() override { return static_cast<std::uint32_t>(geteuid()); }

  int OpenUnnamedFile(const std::string& folder, std::uint32_t mode, TUniqueFd& fd) override {
    // The file gets its name through /proc/self/fd, the one way that needs
    // no privilege (AT_EMPTY_PATH needs CAP_DAC_READ_SEARCH): without /proc
    // it could never be named.
    if (access("/proc/self/fd", X_OK) != 0) return EOPNOTSUPP;
    // O_EXCL is left out on purpose of the later naming: with O_TMPFILE it would forbid
    // LinkOpenFile from ever linking the file.
    const int result = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode));
    if (result < 0) return errno;
    fd = TUniqueFd(result);
    return 0;
  }

  int LinkOpenFile(int fd, const std::string& newPath) override {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // The entry under /proc is a link to the open file. Without AT_SYMLINK_FOLLOW, linkat would
    // try to link that entry itself instead of the file behind it.
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, newPath.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
  }

  // mkdtemp writes the new name into its argument, so it works on a copy ended by NUL, and path
  // changes only on success.
  int MakeTempFolder(std::string& path) override {
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) return errno;
    path = buffer.data();
    return 0;
  }

  int RemoveTree(const std::string& path) override {
    std::error_code error;
    // The form with an error code reports failures of the system without throwing. A path that
    // does not exist counts as success.
    std::filesystem::remove_all(path, error);
    return error.value();
  }

  int MakePipe(TUniqueFd& readEnd, TUniqueFd& writeEnd) override {
    int fds[2];
    // Close-on-exec keeps both ends out of other children; Spawn's dup2 gives its own child copies
    // that survive exec.
    if (pipe2(fds, O_CLOEXEC) != 0) return errno;
    readEnd = TUniqueFd(fds[0]);
    writeEnd = TUniqueFd(fds[1]);
    // Done with fcntl because O_NONBLOCK in pipe2 would apply to both ends, and the child's writes
    // should block when the pipe is full. If this fails, both ends are already owned by the
    // callers' objects.
    const int flags = fcntl(fds[0], F_GETFL);
    if (flags < 0 || fcntl(fds[0], F_SETFL, flags | O_NONBLOCK) != 0) return errno;
    return 0;
  }

  // Collects the file actions and attributes, then starts the child in one call. The posix_spawn
  // functions return the error number instead of setting errno, hence err throughout; pid is set
  // only on success.
  int Spawn(const std::string& path, const std::vector<std::string>& args, int outFd, int errFd,
            int& pid) override {
    TSpawnSetup setup;
    int err = posix_spawn_file_actions_init(&setup.Actions);
    if (err != 0) return err;
    setup.ActionsMade = true;
    if ((err = posix_spawn_file_actions_addopen(&setup.Actions, 0, "/dev/null", O_RDONLY, 0)) != 0)
      return err;
    if ((err = posix_spawn_file_actions_adddup2(&setup.Actions, outFd, 1)) != 0) return err;
    if ((err = posix_spawn_file_actions_adddup2(&setup.Actions, errFd, 2)) != 0) return err;

    if ((err = posix_spawnattr_init(&setup.Attr)) != 0) return err;
    setup.AttrMade = true;
    // SIGPIPE goes back to its default: this program ignores it, and an
    // ignored signal would stay ignored across exec.
    sigset_t defaults, mask;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&mask);
    // Each attribute set below takes effect only if its bit is here.
    const short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if ((err = posix_spawnattr_setflags(&setup.Attr, flags)) != 0) return err;
    // Group 0 means a new group whose id is the child's own pid, which is what lets
    // KillProcessGroup work from the pid alone.
    if ((err = posix_spawnattr_setpgroup(&setup.Attr, 0)) != 0) return err;
    if ((err = posix_spawnattr_setsigdefault(&setup.Attr, &defaults)) != 0) return err;
    if ((err = posix_spawnattr_setsigmask(&setup.Attr, &mask)) != 0) return err;

    std::vector<char*> argv;
    // Two slots more than the arguments, for the program path in front and the closing null: three
    // arguments need five.
    argv.reserve(args.size() + 2);
    // The array borrows the texts of path and args, which outlive the call; posix_spawn does not
    // write to them despite the type.
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    // glibc reports a failed exec here too.
    err = posix_spawn(&child, path.c_str(), &setup.Actions, &setup.Attr, argv.data(), environ);
    if (err == 0) pid = static_cast<int>(child);
    return err;
  }

  int WaitForInput(const int* fds, std::size_t count, int ms) override {
    std::vector<pollfd> polls;
    polls.reserve(count);
    for (std::size_t i = 0; i < count; ++i) polls.push_back(pollfd{fds[i], POLLIN, 0});
    // A timeout also returns 0, and the events found are not handed back, so the caller finds out
    // by reading which descriptor has something. A negative ms waits without limit.
    return poll(polls.empty() ? nullptr : polls.data(), static_cast<nfds_t>(polls.size()), ms) < 0 ? errno
                                                                                                   : 0;
  }

  int ChildExited(int pid, bool& exited) override {
    siginfo_t info;
    // With WNOHANG a child still running also gives success, and a si_pid left at 0 is what tells
    // the two cases apart.
    std::memset(&info, 0, sizeof info);
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return errno;
    exited = info.si_pid != 0;
    return 0;
  }

  // The minus sign addresses the group. The pid must come from Spawn and not be reaped yet, as its
  // number may be reused afterwards; 0 would hit this program's own group.
  int KillProcessGroup(int pid) override { return kill(-static_cast<pid_t>(pid), SIGKILL) == 0 ? 0 : errno; }

  // Blocks until the child ends. An exit with 3 gives 3 and a death by SIGKILL (9) gives 137, the
  // same as an exit with 137.
  int ReapChild(int pid, int& exitStatus) override {
    int status = 0;
    const pid_t reaped = waitpid(static_cast<pid_t>(pid), &status, 0);
    if (reaped < 0) return errno;
    exitStatus = reaped != static_cast<pid_t>(pid) ? -1
                 : WIFEXITED(status)               ? WEXITSTATUS(status)
                 : WIFSIGNALED(status)             ? 128 + WTERMSIG(status)
                                                   : -1;
    return 0;
  }

  int ExecutablePath(std::string& path) override {
    std::string buffer(4096, '\0');
    for (;;) {
      // readlink adds no NUL, so its count is the only measure of the length; a full buffer grows
      // from 4096 to 8192 and so on.
      const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
      if (n < 0) return errno;
      // A link text that fills the buffer may have been cut short.
      if (static_cast<std::size_t>(n) < buffer.size()) {
        buffer.resize(static_cast<std::size_t>(n));
        path = std::move(buffer);
        return 0;
      }
      buffer.resize(buffer.size() * 2);
    }
  }

  int CurrentDir(std::string& path) override {
    std::string buffer(4096, '\0');
    for (;;) {
      if (getcwd(buffer.data(), buffer.size()) != nullptr) {
        // Cuts the buffer at the NUL that getcwd wrote, since the rest is still filler.
        buffer.resize(std::strlen(buffer.c_str()));
        path = std::move(buffer);
        return 0;
      }
      if (errno != ERANGE) return errno;
      buffer.resize(buffer.size() * 2);
    }
  }

  // A variable that is set but empty gives "", an unset one gives nullopt. The copy stays valid if
  // the environment changes later.
  std::optional<std::string> GetEnv(const char* name) override {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }

  // A write to a pipe nobody reads then fails with EPIPE, which Write returns, instead of ending
  // the process.
  void IgnoreBrokenPipe() override { std::signal(SIGPIPE, SIG_IGN); }

  [[noreturn]] void ExitProcess(int code) override { std::_Exit(code); }

  int CatchInterrupts() override {
    gInterruptRequested = 0;
    // A second call must stop here: going on would save this program's own handler as the previous
    // one, and the original would be lost.
    if (caught_) return 0;
    struct sigaction action {};
    action.sa_handler = RaiseInterruptFlag;
    sigemptyset(&action.sa_mask);
    // Calls under way go on: the run stops only where it polls the flag.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kInterruptSignals); ++i) {
      if (sigaction(kInterruptSignals[i], &action, &previous_[i]) != 0) {
        // Kept before the undo loop, whose sigaction calls may change errno.
        const int error = errno;
        // Puts back only the signals already changed, so a failure leaves the handling as it was
        // before the call.
        for (std::size_t j = 0; j < i; ++j) sigaction(kInterruptSignals[j], &previous_[j], nullptr);
        return error;
      }
      // A program started in the background or under nohup keeps ignoring.
      if (previous_[i].sa_handler == SIG_IGN) sigaction(kInterruptSignals[i], &previous_[i], nullptr);
    }
    caught_ = true;
    return 0;
  }

  void ReleaseInterrupts() override {
    if (!caught_) return;
    for (std::size_t i = 0; i < std::size(kInterruptSignals); ++i)
      sigaction(kInterruptSignals[i], &previous_[i], nullptr);
    caught_ = false;
    // Lowered after the old handlers are back; the other way round, a late signal could raise the
    // flag again and leave it up.
    gInterruptRequested = 0;
  }

  bool InterruptRequested() override { return gInterruptRequested != 0; }

  TTimeSpec RealTime() override {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    return FromTimespec(ts);
  }

  std::int64_t MonotonicMs() override {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Whole milliseconds, the rest cut off: 5 s and 250999999 ns give 5250. The start of this
    // clock is arbitrary, so only differences mean something.
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  }

  std::optional<std::int64_t> UtcOffsetAt(std::int64_t unixSeconds) override {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return std::nullopt;
    // Positive east of Greenwich, with daylight saving as it applies at that moment: one hour
    // ahead gives 3600.
    return local.tm_gmtoff;
  }

  bool ReadLangInfo(const char* localeName, TLangInfo& info) override {
    // Opens a locale object of its own, so the locale of the process stays as it is, and frees it
    // on return.
    const std::unique_ptr<std::remove_pointer_t<locale_t>, TLocaleFree> locale(
        newlocale(LC_ALL_MASK, localeName, static_cast<locale_t>(nullptr)));
    if (!locale) return false;
    locale_t l = locale.get();
    info.Radix = LangText(RADIXCHAR, l);
    info.DateFormat = LangText(D_FMT, l);
    info.TimeFormat = LangText(T_FMT, l);
    info.AmText = LangText(AM_STR, l);
    info.PmText = LangText(PM_STR, l);
    info.Codeset = LangText(CODESET, l);
    for (int i = 0; i < 12; ++i) {
      const auto at = static_cast<std::size_t>(i);
      // Counts on the twelve month constants being consecutive, so that i = 0 is January and i =
      // 11 December; the day names below do the same from Sunday.
      info.MonthNames[at] = LangText(MON_1 + i, l);
      info.AbbrMonthNames[at] = LangText(ABMON_1 + i, l);
    }
    for (int i = 0; i < 7; ++i) {
      const auto at = static_cast<std::size_t>(i);
      info.DayNames[at] = LangText(DAY_1 + i, l);
      info.AbbrDayNames[at] = LangText(ABDAY_1 + i, l);
    }
    return true;
  }

 private:
  // True while the handlers are installed; previous_ means something only then.
  bool caught_ = false;
  // Entry i belongs to kInterruptSignals[i], so both must keep the same order and length.
  struct sigaction previous_[std::size(kInterruptSignals)]{};
};

// A static inside a function exists from its first use, so static objects in other sources can
// make calls during start-up. Null stands for Linux.
std::atomic<TSystemCalls*>& Installed() {
  static std::atomic<TSystemCalls*> installed{nullptr};
  return installed;
}

}  // namespace

TSystemCalls& LinuxSystemCalls() {
  // Never destroyed: owners in static objects may still close through it at
  // exit.
  static TLinuxSystemCalls* const calls = new TLinuxSystemCalls;
  return *calls;
}

TSystemCalls& SystemCalls() {
  // Pairs with the release store of the setter, so a thread that sees the new pointer also sees
  // the object it leads to fully built.
  TSystemCalls* installed = Installed().load(std::memory_order_acquire);
  return installed != nullptr ? *installed : LinuxSystemCalls();
}

// Only the pointer is kept: the caller owns the object and must keep it alive until another one or
// nullptr is installed and no call is using it.
void SetSystemCallsForTesting(TSystemCalls* calls) { Installed().store(calls, std::memory_order_release); }

std::string SystemErrorText(int error) {
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not be in the buffer.
  return strerror_r(error, buffer, sizeof buffer);
}

// Closes the descriptor held so far, and the result of that close is lost; call Close first where
// it matters. The test for self-assignment keeps an object from closing its own descriptor.
TUniqueFd& TUniqueFd::operator=(TUniqueFd&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

int TUniqueFd::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

// Release empties the object before the close runs, so even after an error a second Close returns
// 0 and cannot hit a number that has been given out again.
int TUniqueFd::Close() {
  if (fd_ < 0) return 0;
  return SystemCalls().Close(Release());
}

TUniqueDir& TUniqueDir::operator=(TUniqueDir&& other) noexcept {
  if (this != &other) {
    Close();
    dir_ = other.Release();
  }
  return *this;
}

// Leaves the object empty, so its destructor closes nothing and the caller has to close the
// stream.
TDirStream* TUniqueDir::Release() {
  TDirStream* dir = dir_;
  dir_ = nullptr;
  return dir;
}

// Does nothing when empty, and drops the error that CloseDir may report.
void TUniqueDir::Close() {
  if (dir_ != nullptr) SystemCalls().CloseDir(Release());
}

}  // namespace brix
