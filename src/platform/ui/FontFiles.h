#pragma once

// Font files are read as FreeType asks for their bytes, not mapped whole (see FontFiles.cpp).

namespace platform::fontfiles {

// How many faces were opened by path so far, each reading its file on demand.
long facesReadOnDemand();

}  // namespace platform::fontfiles
