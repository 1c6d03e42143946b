#pragma once

// What the web view stand-in shows for local documents that are not HTML: text files in
// the encodings people's machines write, PDF pages drawn by poppler, and Office Open XML
// files (.docx, .xlsx, .pptx) turned into plain HTML in reading order. The old binary
// Office formats (.doc, .xls, .ppt) are not read.

#include "platform/ui/Image.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class PdfPages;

// A text file's bytes as UTF-8: a byte-order mark (UTF-8, UTF-16 LE or BE) decides; without
// one, UTF-8 when the bytes are valid UTF-8, else GB18030 (what Chinese Windows writes, GBK
// included). Nothing when the bytes are not valid in the encoding so chosen.
std::optional<std::string> decodeTextFile(const std::string& bytes);
// The same for showing a text that is not valid in any of these: each bad byte (or bad
// sequence) shows as U+FFFD, in the encoding among UTF-8 and GB18030 that meets fewer of
// them (the byte-order mark's when there is one).
std::string decodeTextFileShowingBadBytes(const std::string& bytes);

// Whether the extension (lower case, no dot) names a document the functions below read.
bool isPdfExtension(const std::string& extension);
bool isOfficeXmlExtension(const std::string& extension);

// A PDF read by poppler (in the PDF module, platform/ui/PdfPages.h), its pages drawn one at
// a time when asked. Any thread: a worker reads a large one and draws its pages, one page
// at a time whichever threads ask (poppler reads a document on one thread at a time). Once
// the program has begun to exit it reads and draws no more (platform/Modules.h, ModuleCall).
class PdfDocument {
public:
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // Nothing when poppler cannot read the bytes or they hold no page, or when the PDF
    // module is missing (logged).
    static std::shared_ptr<PdfDocument> open(const std::string& bytes);

    int pageCount() const { return static_cast<int>(sizes_.size()); }
    // The page's size in points (empty for a page poppler cannot give).
    Size pageSize(int index) const;
    // The page drawn `width` points wide at `scale` pixels per point, white behind; null for
    // a page that cannot be drawn.
    ImageRef renderPage(int index, double width, double scale) const;

private:
    explicit PdfDocument(std::unique_ptr<PdfPages> pages);
    mutable std::mutex drawing_;
    std::unique_ptr<PdfPages> pages_;
    std::vector<Size> sizes_;
};

// An Office Open XML document as HTML: headings, paragraphs, lists, tables and pictures of
// a .docx; each sheet of a .xlsx as a table; each slide of a .pptx with its title, its text
// and tables, shapes from top to bottom. Pictures are written below `pictureFolder` and
// named by file address. A sheet is read only as far as its first 2,000 rows (and the
// shared strings they name). Nothing when the bytes are not such a document, or when
// `keepGoing` answers false (asked now and then; the reader has gone). Any thread.
std::optional<std::string> officeDocumentHtml(const std::string& bytes, const std::string& extension,
                                              const std::filesystem::path& pictureFolder,
                                              const std::function<bool()>& keepGoing = {});

}  // namespace platform
