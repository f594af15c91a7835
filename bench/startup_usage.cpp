// Runs a command to its end and prints its processor time (user + system, s), its peak resident
// memory (KiB) and its exit code on one line. The start-up benchmark measures through this small
// process: a child started straight from the benchmark (through vfork) counts the benchmark's own
// peak memory as its own, since the kernel keeps the larger of the two at exec.
//   bench_startup_usage program [arguments...]
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[1], nullptr, nullptr, argv + 1, environ) != 0)
        return 2;
    int status = 0;
    rusage r{};
    if (wait4(pid, &status, 0, &r) != pid)
        return 2;
    const double cpu = double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    std::printf("%.6f %ld %d\n", cpu, r.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
