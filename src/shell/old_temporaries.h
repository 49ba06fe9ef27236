// Clearing a folder of the temporary files that saves cut short left there.
//
// A save that ends with the process (a crash, a kill, a power cut) where
// the file system gives the temporary file a name leaves that file behind;
// the next save into the same folder takes it away. Safe on any thread:
// two clean-ups of one folder at once remove each file once.
#pragma once

#include <string>

// Removes from `folder` (UTF-8) the regular files named like
// temporary_name() that were last written more than a day ago; a younger
// one may belong to a save under way. Other names, links and folders stay.
// Never fails: what cannot be read or removed is left as it is.
void remove_old_temporaries(const std::string& folder);
