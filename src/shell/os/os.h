// The one-function seams to the operating system: opening a URL, ending a
// child, the listening socket. Each system has its own file (os_posix.cpp,
// os_windows.cpp); the file system (file_system.h), the folder dialog
// (folder_dialog.h), the known folders (known_folders.h) and the memory
// limits (memory_limits.h) are seams of their own. Every function is safe
// on any thread.
#pragma once

#include <string>

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>

// Asks the desktop to open `url` in the default browser; never fails and
// does not wait for the browser.
void open_url(const std::string& url);

// Asks the child process `pid` to end, without waiting for it; a process
// that has already ended is no error.
void terminate_process(long pid);

// The listening socket of the HTTP service, held by this process alone: a
// second copy of the program must not bind the port that the first one
// serves, or it would take a share of the requests and "Chiudi programma"
// would end only one of the two. The socket is bound to `address` and
// listening, its connections take a read deadline (web/deadline_socket.h);
// throws Poco::Exception when the address is taken.
Poco::Net::ServerSocket exclusive_listen_socket(const Poco::Net::SocketAddress& address,
                                                int backlog);
