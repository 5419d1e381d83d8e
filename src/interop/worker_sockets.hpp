// Nagle's algorithm off on this process's connections to its worker processes.

#ifndef skarvel_interop_worker_sockets_hpp
#define skarvel_interop_worker_sockets_hpp

namespace skarvel {

    //! Sets TCP_NODELAY on every connected TCP socket of this process whose
    //! local port is one of `ports` (an integer vector), and returns how
    //! many it set. R's socket connections give no access to their
    //! descriptors, so the open descriptors are searched by port; a build
    //! without POSIX sockets sets none.
    SEXP setTcpNoDelay(SEXP ports);
}

#endif
