// The browser launch: opens the page once, 1.5 seconds after start-up.
//
// open_browser runs on the timer thread; launch_url is the platform's way to
// hand a URL to the user's default browser (browser_posix.cpp,
// browser_windows.cpp). Its outcome is not examined.
#pragma once

#include <cstdint>
#include <string>
#include <thread>

// "http://127.0.0.1:5001/?r=" followed by `seconds` in decimal digits.
std::string launch_url(std::int64_t seconds);

// Asks the desktop to open `url` in the default browser; never fails.
void open_url(const std::string& url);

// Forms the URL from the current time and opens it.
void open_browser();

// Starts the one-shot timer whose action is open_browser.
std::thread start_browser_timer();
