#pragma once

// What the web view stand-in shows for local documents that are not HTML: text files in
// the encodings people's machines write, PDF pages drawn by poppler, and Office Open XML
// files (.docx, .xlsx, .pptx) turned into plain HTML in reading order. The old binary
// Office formats (.doc, .xls, .ppt) are not read.

#include "platform/ui/Image.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A text file's bytes as UTF-8: a byte-order mark (UTF-8, UTF-16 LE or BE) decides; without
// one, UTF-8 when the bytes are valid UTF-8, else GB18030 (what Chinese Windows writes, GBK
// included). Nothing when the bytes are not valid in the encoding so chosen.
std::optional<std::string> decodeTextFile(const std::string& bytes);

// Whether the extension (lower case, no dot) names a document the functions below read.
bool isPdfExtension(const std::string& extension);
bool isOfficeXmlExtension(const std::string& extension);

struct PdfPages {
    std::vector<ImageRef> pages;  // drawn at the width asked, white behind
    int pageCount = 0;            // pages in the document (more than drawn when bounded)
};

// Draws the first `maxPages` pages of a PDF, each `width` points wide at the pixel scale
// `scale`. Nothing when poppler cannot read the bytes.
std::optional<PdfPages> renderPdfPages(const std::string& bytes, double width, double scale, int maxPages);

// An Office Open XML document as HTML: headings, paragraphs, lists, tables and pictures of
// a .docx; each sheet of a .xlsx as a table; each slide of a .pptx with its title, its text
// and tables, shapes from top to bottom. Pictures are written below `pictureFolder` and
// named by file address. Nothing when the bytes are not such a document.
std::optional<std::string> officeDocumentHtml(const std::string& bytes, const std::string& extension,
                                              const std::filesystem::path& pictureFolder);

}  // namespace platform
