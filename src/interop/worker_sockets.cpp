/*
 * Walks the descriptor numbers from 0 up to a limit, keeps the TCP sockets that sit on a wanted
 * local port and have a peer, and turns on TCP_NODELAY for them. A number that fails a probe is
 * passed over without an error, so the walk needs no knowledge of which descriptors are open. The
 * caller sees the outcome as a count of the sockets that accepted the option.
 */
#include "interop/worker_sockets.hpp"
#include <algorithm>
#ifndef _WIN32
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#endif

namespace skarvel {

#ifndef _WIN32
    namespace {

        // Descriptors are numbered from the lowest free one, so R's few
        // connections sit far below this bound of the search.
        constexpr rlim_t maxDescriptorsSearched = 65536;

        int descriptorLimit() {
            rlimit limit;
            // An unlimited or unreadable limit falls back to the search bound. Otherwise the
            // smaller one counts: 1024 stays 1024, 1048576 becomes 65536, and the result fits an
            // int.
            if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
                return static_cast<int>(maxDescriptorsSearched);
            return static_cast<int>(std::min(limit.rlim_cur, maxDescriptorsSearched));
        }

        // The local port of a TCP socket, or -1 for any other descriptor.
        int localTcpPort(int fd) {
            sockaddr_storage address;
            socklen_t length = sizeof address;
            if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
                return -1;
            int type = 0;
            socklen_t typeLength = sizeof type;
            if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 ||
                type != SOCK_STREAM)
                return -1;
            if (address.ss_family == AF_INET)
                return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
            if (address.ss_family == AF_INET6)
                return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
            return -1;
        }

        bool isConnected(int fd) {
            sockaddr_storage peer;
            socklen_t length = sizeof peer;
            return getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
        }
    }
#endif

    SEXP setTcpNoDelay(SEXP ports) {
        BEGIN_RCPP
        const Rcpp::IntegerVector wanted(ports);
        int changed = 0;
#ifndef _WIN32
        const int limit = descriptorLimit();
        for (int fd = 0; fd < limit; ++fd) {
            const int port = localTcpPort(fd);
            // A listening socket has the same local port as the connections it accepted, so the
            // port alone cannot tell them apart; the test for a peer leaves the listener out.
            if (port < 0 || std::find(wanted.begin(), wanted.end(), port) == wanted.end() ||
                !isConnected(fd))
                continue;
            const int on = 1;
            if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0)
                ++changed;
        }
#endif
        return Rcpp::wrap(changed);
        END_RCPP
    }
}
