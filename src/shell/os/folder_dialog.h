// The desktop's native folder-chooser dialog: the one OS boundary of the
// folder chooser (folder_dialog_posix.cpp, folder_dialog_windows.cpp).
//
// show_folder_dialog blocks the calling thread until the user closes the
// dialog. Each call opens a dialog of its own, so calls on several threads
// at once open several dialogs. Everything the dialog needs is created and
// destroyed on the calling thread; nothing outlives the call. Call it on a
// thread of its own: it sets up that thread's COM apartment (Windows) or
// clears that thread's signal mask (POSIX).
#pragma once

#include <string>

// Opens a folder dialog titled `title` (UTF-8) and returns the full path of
// the chosen folder (UTF-8), or "" when the user cancelled or the dialog
// could not be shown. May throw on failures of the process or thread layer.
std::string show_folder_dialog(const std::string& title);
