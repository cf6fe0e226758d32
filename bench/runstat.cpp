// brixc_runstat: runs one command and writes its wall-clock time, peak memory
// (max RSS from wait4) and how it ended to a file, for the end-to-end bench
// scripts. One process gives both figures from the same run, with a finer
// clock than /usr/bin/time, and a time limit stops a run that would take
// hours (the quadratic shapes) without losing the figures of the others.
// With -b it also writes the bytes the command read (its rchar), taken from
// /proc before the finished child is reaped.
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

double Seconds(const timespec& from, const timespec& to) {
  return static_cast<double>(to.tv_sec - from.tv_sec) + static_cast<double>(to.tv_nsec - from.tv_nsec) / 1e9;
}

int Usage() {
  std::fprintf(stderr,
               "usage: brixc_runstat [-t seconds] [-b <bytes file>] -o <file> -- <command> [arguments...]\n"
               "writes \"<seconds> <max RSS in KiB> <exit code | timeout | signal N>\" to <file>\n"
               "and, with -b, the bytes the command read to <bytes file>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* output = nullptr;
  const char* bytesOutput = nullptr;
  double limit = 0;
  int i = 1;
  for (; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      ++i;
      break;
    }
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      output = argv[++i];
    } else if (std::strcmp(argv[i], "-b") == 0 && i + 1 < argc) {
      bytesOutput = argv[++i];
    } else if (std::strcmp(argv[i], "-t") == 0 && i + 1 < argc) {
      limit = std::atof(argv[++i]);
    } else {
      return Usage();
    }
  }
  if (output == nullptr || i >= argc) return Usage();

  // SIGCHLD stays blocked so that sigtimedwait can wait for the child with a
  // deadline; the child gets the usual mask back before it starts.
  sigset_t childSignal, previous;
  sigemptyset(&childSignal);
  sigaddset(&childSignal, SIGCHLD);
  sigprocmask(SIG_BLOCK, &childSignal, &previous);

  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 2;
  }
  if (child == 0) {
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    execvp(argv[i], argv + i);
    std::fprintf(stderr, "cannot run %s: %s\n", argv[i], std::strerror(errno));
    _exit(127);
  }

  bool timedOut = false;
  int status = 0;
  rusage usage{};
  long long bytesRead = -1;
  for (;;) {
    // A child that has ended stays a zombie until it is reaped, and its
    // /proc entry still tells what it read.
    if (bytesOutput != nullptr && bytesRead < 0) {
      siginfo_t info{};
      if (waitid(P_PID, child, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child) {
        const std::string path = "/proc/" + std::to_string(child) + "/io";
        if (FILE* io = std::fopen(path.c_str(), "r")) {
          char key[64];
          long long value;
          while (std::fscanf(io, "%63s %lld", key, &value) == 2)
            if (std::strcmp(key, "rchar:") == 0) bytesRead = value;
          std::fclose(io);
        }
      }
    }
    pid_t done = wait4(child, &status, WNOHANG, &usage);
    if (done == child) break;
    if (done < 0 && errno != EINTR) {
      std::perror("wait4");
      return 2;
    }
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    double left = limit > 0 ? limit - Seconds(start, now) : 3600;
    if (limit > 0 && left <= 0) {
      timedOut = true;
      kill(child, SIGKILL);
      wait4(child, &status, 0, &usage);
      break;
    }
    timespec wait{static_cast<time_t>(left),
                  static_cast<long>((left - static_cast<double>(static_cast<time_t>(left))) * 1e9)};
    sigtimedwait(&childSignal, nullptr, &wait);
  }
  clock_gettime(CLOCK_MONOTONIC, &end);

  FILE* out = std::fopen(output, "w");
  if (out == nullptr) {
    std::fprintf(stderr, "cannot write %s: %s\n", output, std::strerror(errno));
    return 2;
  }
  std::fprintf(out, "%.6f %ld ", Seconds(start, end), usage.ru_maxrss);
  if (timedOut)
    std::fprintf(out, "timeout\n");
  else if (WIFSIGNALED(status))
    std::fprintf(out, "signal %d\n", WTERMSIG(status));
  else
    std::fprintf(out, "%d\n", WEXITSTATUS(status));
  std::fclose(out);
  if (bytesOutput != nullptr) {
    FILE* bytes = std::fopen(bytesOutput, "w");
    if (bytes == nullptr) {
      std::fprintf(stderr, "cannot write %s: %s\n", bytesOutput, std::strerror(errno));
      return 2;
    }
    std::fprintf(bytes, "%lld\n", bytesRead);
    std::fclose(bytes);
  }
  return 0;
}
