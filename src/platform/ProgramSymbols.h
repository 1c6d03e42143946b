#pragma once

// Names code addresses from the symbol tables of the files they were loaded from, so that
// a program need not export its functions (which makes every start bind and hash them) for
// a crash report to name them.

#include <optional>
#include <string>

namespace platform {

struct NamedAddress {
    std::string symbol;     // as the table spells it (mangled for C++)
    std::size_t offset = 0;  // from the symbol's start
};

// The function whose code holds `address`, read from the full symbol table (.symtab) of
// the program or library that holds it; nothing when that file has no such table (it was
// stripped) or no function covers the address. Reads the file on each call: for reports,
// not for hot paths.
std::optional<NamedAddress> nameOfCodeAddress(const void* address);

}  // namespace platform
