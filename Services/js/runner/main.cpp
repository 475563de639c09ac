// The script runner: a process of its own that holds one script state and
// runs the texts its caller sends on descriptor 0, one at a time, answering
// each with the run's message. mujs cannot interrupt a running script, so a
// run that takes too long is ended by the caller killing this process.
//   zura-js-runner SECONDS
// SECONDS is this process's own bound on one run, for a caller that is gone
// or stuck: the caller's bound is shorter.
#include "Interpreter.h"

#include <mujs.h>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kChannel = 0;

} // namespace

int main(int argc, char** argv)
{
    char* end = nullptr;
    const unsigned long seconds = argc == 2 ? std::strtoul(argv[1], &end, 10) : 0;
    if (argc != 2 || end == argv[1] || *end != '\0' || seconds == 0 || seconds > 3600) {
        std::fprintf(stderr, "usage: %s SECONDS (the script engine starts this program)\n", argv[0]);
        return 2;
    }
    int type = 0;
    socklen_t length = sizeof type;
    if (::getsockopt(kChannel, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) {
        std::fprintf(stderr, "%s: descriptor 0 is not the script engine's socket\n", argv[0]);
        return 2;
    }
    // The run's alarm ends the process whatever its caller left in place.
    std::signal(SIGALRM, SIG_DFL);
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    ::sigprocmask(SIG_UNBLOCK, &alarmOnly, nullptr);
    jsengine::StateMemory memory;
    js_State* state = jsengine::NewBoundedState(memory);
    if (state == nullptr || !jsengine::SendBytes(kChannel, &jsengine::kReady, 1)) {
        return 1;
    }
    // The process ends when the caller's end of the socket closes.
    for (;;) {
        uint32_t size = 0;
        if (!jsengine::ReceiveBytes(kChannel, &size, sizeof size) || size > jsengine::kMaxSourceBytes) {
            break;
        }
        std::string source(size, '\0');
        if (!jsengine::ReceiveBytes(kChannel, source.data(), size)) {
            break;
        }
        ::alarm(static_cast<unsigned>(seconds));
        std::string message = jsengine::RunIn(state, source);
        ::alarm(0);
        message.resize(std::min<size_t>(message.size(), jsengine::kMaxMessage));
        const auto answer = static_cast<uint32_t>(message.size());
        if (!jsengine::SendBytes(kChannel, &answer, sizeof answer)
            || !jsengine::SendBytes(kChannel, message.data(), message.size())) {
            break;
        }
    }
    js_freestate(state);
    return 0;
}
