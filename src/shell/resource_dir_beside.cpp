// templates/ and static/ stand beside the program, as in the build tree.
#include "shell/resource_dir.h"

std::string find_resource_dir(const std::string& base_dir) { return base_dir; }
