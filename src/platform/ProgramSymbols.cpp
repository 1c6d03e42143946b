/*
 * Finds the function that holds a code address by reading the ELF file it was loaded from. The
 * dynamic loader gives the file and its load offset; the section headers then lead to the symbol
 * table, and that to its string table. A failed read or an unexpected layout ends the search with
 * no name.
 */
#include "platform/ProgramSymbols.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace platform {

namespace {

template <typename T>
bool readElfAt(std::ifstream& file, std::uint64_t offset, T* out, std::size_t count = 1) {
    file.seekg(std::streamoff(offset));
    file.read(reinterpret_cast<char*>(out), std::streamsize(sizeof(T) * count));
    return bool(file);
}

}  // namespace

std::optional<NamedAddress> nameOfCodeAddress(const void* address) {
    Dl_info info{};
    link_map* module = nullptr;
    // The link map is asked for because it holds the load offset, which turns a run-time address
    // into one comparable with the file's symbols.
    if (!dladdr1(address, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) || !module) return std::nullopt;
    // The program itself has an empty name in the list of loaded modules.
    const char* path = module->l_name && module->l_name[0] ? module->l_name : "/proc/self/exe";
    // Symbol values are addresses before the module was moved to where it was loaded.
    const auto wanted = std::uint64_t(reinterpret_cast<std::uintptr_t>(address) - module->l_addr);

    std::ifstream file(path, std::ios::binary);
    Elf64_Ehdr header{};
    // The structures below are read straight from the file's bytes, so the class and entry size
    // must match the 64-bit ones exactly.
    if (!readElfAt(file, 0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr))
        return std::nullopt;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (sections.empty() || !readElfAt(file, header.e_shoff, sections.data(), sections.size())) return std::nullopt;

    for (const Elf64_Shdr& table : sections) {
        // A symbol table's sh_link is the index of the section holding its names; it is checked
        // here because it indexes the sections below.
        if (table.sh_type != SHT_SYMTAB || table.sh_link >= sections.size() || table.sh_entsize != sizeof(Elf64_Sym))
            continue;
        std::vector<Elf64_Sym> symbols(table.sh_size / sizeof(Elf64_Sym));
        if (!readElfAt(file, table.sh_offset, symbols.data(), symbols.size())) return std::nullopt;
        for (const Elf64_Sym& symbol : symbols) {
            if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_shndx == SHN_UNDEF) continue;
            // The range includes its start and excludes its end, so a symbol of size 0 never
            // matches. For a module loaded at 0x7000, address 0x7150 gives 0x150; a function at
            // 0x140 of size 0x20 covers it, with offset 0x10.
            if (wanted < symbol.st_value || wanted >= symbol.st_value + symbol.st_size) continue;
            const Elf64_Shdr& names = sections[table.sh_link];
            if (symbol.st_name >= names.sh_size) return std::nullopt;
            std::string name;
            // st_name is a byte offset into the string table, where names end with a zero byte.
            file.seekg(std::streamoff(names.sh_offset + symbol.st_name));
            std::getline(file, name, '\0');
            if (!file || name.empty()) return std::nullopt;
            return NamedAddress{name, std::size_t(wanted - symbol.st_value)};
        }
    }
    return std::nullopt;
}

}  // namespace platform
