// The browser launch: opens the page once, 1.5 seconds after start-up.
//
// open_browser runs on the timer thread (and on the tray's thread on
// Windows) and hands "http://127.0.0.1:5001/?r=" and the current time in
// seconds to the system's open_url (os/os.h); its outcome is not examined.
#pragma once

#include <thread>

// Forms the URL from the current time and opens it.
void open_browser();

// Starts the one-shot timer whose action is open_browser.
std::thread start_browser_timer();
