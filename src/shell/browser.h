// The browser launch: opens the page once, 1.5 seconds after start-up.
//
// open_browser runs on the timer thread and hands the URL to the system's
// open_url (os/os.h); its outcome is not examined.
#pragma once

#include <cstdint>
#include <string>
#include <thread>

// "http://127.0.0.1:5001/?r=" followed by `seconds` in decimal digits.
std::string launch_url(std::int64_t seconds);

// Forms the URL from the current time and opens it.
void open_browser();

// Starts the one-shot timer whose action is open_browser.
std::thread start_browser_timer();
