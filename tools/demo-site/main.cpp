// demo-site --port N: serves the stand-in sites until interrupted. Port 0 picks a free port; the
// first line printed names the base address either way.
#include "DemoSite.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void usage() { std::fprintf(stderr, "usage: demo-site [--port N] [--hang-limit MS] [--no-second-line]\n"); }

} // namespace

int main(int argc, char** argv)
{
    DemoSite::Options options;
    options.port = 8765;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            options.port = std::atoi(argv[++i]);
        } else if (arg == "--hang-limit" && i + 1 < argc) {
            options.hangLimitMs = std::atoi(argv[++i]);
        } else if (arg == "--no-second-line") {
            options.secondLine = false;
        } else {
            usage();
            return 2;
        }
    }

    // Block the signals while starting, so that the listener threads never take them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    DemoSite site(options);
    if (!site.start()) {
        std::fprintf(stderr, "demo-site: cannot listen on port %d\n", options.port);
        return 1;
    }
    std::printf("%s %s\n", site.base().c_str(), site.secondLineBase().c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    site.stop();
    return 0;
}
