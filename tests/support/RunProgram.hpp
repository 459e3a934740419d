#pragma once

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The address sanitizer reserves far more address space than any limit a
// test sets to make allocations fail.
#if defined(__SANITIZE_ADDRESS__)
#define NIF_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NIF_UNDER_ASAN 1
#endif
#endif

namespace fixture {

struct RunResult {
    int status = -1;
    std::string out;
};

// Runs a program and captures its standard output. With a file-size limit,
// writes beyond it fail (as on a full disk) instead of killing the program;
// with an address-space limit, allocations beyond it fail; a stack limit also
// bounds the arguments (to a quarter of it, at most 6 MB).
inline RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                            rlim_t fileSizeLimit = RLIM_INFINITY, rlim_t addressSpaceLimit = RLIM_INFINITY,
                            rlim_t stackLimit = RLIM_INFINITY) {
    // Built before the fork: the child allocates nothing once its limits are set.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        const auto limit = [](int resource, rlim_t value) {
            const rlimit l{value, value};
            if (value != RLIM_INFINITY)
                ::setrlimit(resource, &l);
        };
        if (fileSizeLimit != RLIM_INFINITY)
            ::signal(SIGXFSZ, SIG_IGN);
        limit(RLIMIT_FSIZE, fileSizeLimit);
        limit(RLIMIT_AS, addressSpaceLimit);
        limit(RLIMIT_STACK, stackLimit);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    RunResult r;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0)
        r.out.append(buf, size_t(n));
    ::close(pipeFds[0]);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return r;
}

} // namespace fixture
