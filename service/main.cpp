// tirra-sample-service --port N --data DIR [--fault "METHOD PATTERN=WHAT"]...
// Serves the sample data on 127.0.0.1 until stopped (Ctrl-C). Faults (delays, connections
// closed after or before the route acts, 500 pages, given bodies; see Fault::parse) come
// from --fault and from TIRRA_SERVICE_FAULTS, entries separated by ";", e.g.
//   TIRRA_SERVICE_FAULTS='POST services/norvo/postMessage/essay/%@/publish=delay:3,act-then-close'
// A fault keeps connections open between requests, as a service behind a proxy does.
// --without-values (or TIRRA_SERVICE_WITHOUT_VALUES=1) answers every JSON reply with its
// fields null, "<null>" or missing by turns, ids and "success" kept (see withoutValues).
#include "sample_service/SampleService.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

int main(int argc, char** argv) {
    int port = 8860;
    std::filesystem::path data = sample_service::SampleService::defaultDataDirectory();
    std::string faults;
    if (const char* fromEnvironment = std::getenv("TIRRA_SERVICE_FAULTS")) faults = fromEnvironment;
    const char* blank = std::getenv("TIRRA_SERVICE_WITHOUT_VALUES");
    bool withoutValues = blank && std::string(blank) == "1";
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--port" && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (argument == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else if (argument == "--without-values") {
            withoutValues = true;
        } else if (argument == "--fault" && i + 1 < argc) {
            faults += ';';
            faults += argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: %s [--port N] [--data DIR] [--without-values] [--fault \"METHOD PATTERN=WHAT\"]...\n",
                         argv[0]);
            return 2;
        }
    }
    if (port < 0 || port > 65535) {
        std::fprintf(stderr, "bad port %d\n", port);
        return 2;
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before the server's threads start

    const bool faulty = faults.find_first_not_of("; ") != std::string::npos;
    sample_service::SampleService service({data, true, false, faulty, withoutValues});
    if (!service.setFaults(faults)) {
        std::fprintf(stderr, "a fault does not read: %s\n", faults.c_str());
        return 2;
    }
    if (!service.start(port)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("sample service on %s (data %s)\n", service.baseUrl().c_str(), data.c_str());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&signals, &signal);
    service.stop();
    return 0;
}
