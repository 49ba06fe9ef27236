// The listening socket of the HTTP service, held by this process alone.
//
// A second copy of the program must not bind the port that the first one
// serves: it would take a share of the requests, and "Chiudi programma"
// would end only one of the two. Each system needs its own socket options
// for that (listen_socket_posix.cpp, listen_socket_windows.cpp).
// Called once by the main thread at start-up.
#pragma once

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>

// A socket bound to `address` and listening, whose connections take a read
// deadline (deadline_socket.h); throws Poco::Exception when the address is
// taken.
Poco::Net::ServerSocket exclusive_listen_socket(const Poco::Net::SocketAddress& address,
                                                int backlog);
