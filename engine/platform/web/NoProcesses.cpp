// The browser has no processes and no CPU sets: starting a program fails (ENOSYS; the C
// library's posix_spawn already does) and the
// CPU set cannot be read, so the callers take their "not available" paths (opening a URL
// goes through the page instead; the level checker, which runs child processes, says it
// cannot start them).
#include <sched.h>
#include <spawn.h>
#include <cerrno>

extern "C" {
int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                 char* const[], char* const[]) {
    return ENOSYS;
}
int sched_getaffinity(pid_t, size_t, cpu_set_t*) {
    errno = ENOSYS;
    return -1;
}
int __sched_cpucount(size_t, const cpu_set_t*) {
    return 1;
}
}
