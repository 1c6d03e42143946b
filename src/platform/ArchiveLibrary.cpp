// libarchive, loaded with the first RAR or document opened (platform/Modules.h): with what
// it pulls in (zstd, lz4, bzip2, nettle, ACL) seven libraries the start does without.
#include "platform/Modules.h"

#include <archive.h>
#include <archive_entry.h>

namespace {
constexpr const char* kArchive = "libarchive.so.13";
}  // namespace

TIRRA_CALL_ON_FIRST_USE(kArchive, struct archive*, archive_read_new, (void), ())
TIRRA_CALL_ON_FIRST_USE(kArchive, int, archive_read_free, (struct archive* a), (a))
TIRRA_CALL_ON_FIRST_USE(kArchive, int, archive_read_support_format_rar, (struct archive* a), (a))
TIRRA_CALL_ON_FIRST_USE(kArchive, int, archive_read_support_format_rar5, (struct archive* a), (a))
TIRRA_CALL_ON_FIRST_USE(kArchive, int, archive_read_support_format_zip, (struct archive* a), (a))
TIRRA_CALL_ON_FIRST_USE(kArchive, int, archive_read_support_format_zip_seekable, (struct archive* a), (a))
TIRRA_CALL_ON_FIRST_USE(kArchive, int, archive_read_support_format_zip_streamable, (struct archive* a), (a))
TIRRA_CALL_ON_FIRST_USE(kArchive, int, archive_read_open_filename, (struct archive* a, const char* file, size_t blockSize),
                        (a, file, blockSize))
TIRRA_CALL_ON_FIRST_USE(kArchive, int, archive_read_open_memory, (struct archive* a, const void* bytes, size_t size), (a, bytes, size))
TIRRA_CALL_ON_FIRST_USE(kArchive, int, archive_read_set_callback_data, (struct archive* a, void* data), (a, data))
TIRRA_CALL_ON_FIRST_USE(kArchive, int, archive_read_set_read_callback, (struct archive* a, archive_read_callback* callback),
                        (a, callback))
TIRRA_CALL_ON_FIRST_USE(kArchive, int, archive_read_set_seek_callback, (struct archive* a, archive_seek_callback* callback),
                        (a, callback))
TIRRA_CALL_ON_FIRST_USE(kArchive, int, archive_read_set_skip_callback, (struct archive* a, archive_skip_callback* callback),
                        (a, callback))
TIRRA_CALL_ON_FIRST_USE(kArchive, int, archive_read_open1, (struct archive* a), (a))
TIRRA_CALL_ON_FIRST_USE(kArchive, int, archive_read_next_header, (struct archive* a, struct archive_entry** entry), (a, entry))
TIRRA_CALL_ON_FIRST_USE(kArchive, la_ssize_t, archive_read_data, (struct archive* a, void* bytes, size_t size), (a, bytes, size))
TIRRA_CALL_ON_FIRST_USE(kArchive, int, archive_read_data_skip, (struct archive* a), (a))
TIRRA_CALL_ON_FIRST_USE(kArchive, const char*, archive_error_string, (struct archive* a), (a))
TIRRA_CALL_ON_FIRST_USE(kArchive, __LA_MODE_T, archive_entry_filetype, (struct archive_entry* e), (e))
TIRRA_CALL_ON_FIRST_USE(kArchive, const char*, archive_entry_pathname, (struct archive_entry* e), (e))
TIRRA_CALL_ON_FIRST_USE(kArchive, const char*, archive_entry_pathname_utf8, (struct archive_entry* e), (e))
TIRRA_CALL_ON_FIRST_USE(kArchive, const wchar_t*, archive_entry_pathname_w, (struct archive_entry* e), (e))
TIRRA_CALL_ON_FIRST_USE(kArchive, const char*, archive_entry_hardlink, (struct archive_entry* e), (e))
TIRRA_CALL_ON_FIRST_USE(kArchive, const char*, archive_entry_symlink, (struct archive_entry* e), (e))
TIRRA_CALL_ON_FIRST_USE(kArchive, int, archive_entry_is_encrypted, (struct archive_entry* e), (e))
TIRRA_CALL_ON_FIRST_USE(kArchive, time_t, archive_entry_mtime, (struct archive_entry* e), (e))
TIRRA_CALL_ON_FIRST_USE(kArchive, int, archive_entry_mtime_is_set, (struct archive_entry* e), (e))
