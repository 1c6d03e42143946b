#include "platform/ui/DocumentPages.h"

#include "platform/Files.h"
#include "platform/Markup.h"
#include "platform/Modules.h"
#include "platform/Values.h"
#include "platform/ui/PdfPages.h"
#include "platform/ui/WebView.h"

#include <archive.h>
#include <archive_entry.h>
#include <cairo.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

namespace platform {

namespace {

// Bounds on what a document may unpack to: parts are XML and pictures.
constexpr std::size_t kDocPartBytes = 64u * 1024 * 1024;
constexpr std::size_t kDocTotalBytes = 256u * 1024 * 1024;
// A sheet beyond these is cut: the view lays out every cell.
constexpr std::size_t kDocSheetRows = 2000;
constexpr std::size_t kDocSheetColumns = 200;
// One CSS pixel in the EMUs of Office drawings.
constexpr double kDocEmuPerPixel = 9525;

std::string docLower(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

double docNumber(const std::string& text, double fallback) {
    if (text.empty()) return fallback;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(value) ? value : fallback;
}

// Bytes in `charset` to UTF-8; nothing when a byte sequence is not valid in it.
std::optional<std::string> docDecode(const std::string& bytes, const char* charset) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(charset, &status);
    if (U_FAILURE(status)) return std::nullopt;
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    std::u16string wide(bytes.size() + 1, u'\0');
    const int32_t length = ucnv_toUChars(converter, reinterpret_cast<UChar*>(wide.data()),
                                         static_cast<int32_t>(wide.size()), bytes.data(),
                                         static_cast<int32_t>(bytes.size()), &status);
    ucnv_close(converter);
    if (U_FAILURE(status)) return std::nullopt;
    wide.resize(static_cast<std::size_t>(length));
    return fromUtf16(wide);
}

// ---- The parts of a zip package, by name.

using DocParts = std::map<std::string, std::string>;

std::optional<DocParts> docReadPackage(const std::string& bytes) {
    std::unique_ptr<struct archive, int (*)(struct archive*)> reader(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) return std::nullopt;
    DocParts parts;
    std::size_t total = 0;
    struct archive_entry* entry = nullptr;
    int step = ARCHIVE_OK;
    while ((step = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK || step == ARCHIVE_WARN) {
        const char* name = archive_entry_pathname(entry);
        if (!name || archive_entry_filetype(entry) != AE_IFREG) continue;
        std::string data;
        char piece[65536];
        la_ssize_t got = 0;
        while ((got = archive_read_data(reader.get(), piece, sizeof piece)) > 0) {
            data.append(piece, static_cast<std::size_t>(got));
            if (data.size() > kDocPartBytes || total + data.size() > kDocTotalBytes) return std::nullopt;
        }
        if (got < 0) return std::nullopt;
        total += data.size();
        parts[name] = std::move(data);
    }
    if (step != ARCHIVE_EOF || parts.empty()) return std::nullopt;
    return parts;
}

// ---- XML

struct DocXmlFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocXml = std::unique_ptr<xmlDoc, DocXmlFree>;

DocXml docParseXml(const DocParts& parts, const std::string& name) {
    auto found = parts.find(name);
    if (found == parts.end()) return nullptr;
    // No network, no entity expansion: the XML comes from the file as it is.
    return DocXml(xmlReadMemory(found->second.data(), static_cast<int>(found->second.size()), name.c_str(), nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

bool docIs(const xmlNode* node, const char* localName) {
    return node && node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), localName) == 0;
}

// The attribute of that local name, whatever its namespace.
std::string docAttribute(xmlNode* node, const char* localName) {
    if (!node) return {};
    xmlChar* value = xmlGetProp(node, BAD_CAST localName);
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    if (value) xmlFree(value);
    return text;
}

// A relationship id attribute ("r:id", "r:embed"): in the relationships namespace, since an
// element may also have a plain attribute of the same local name (<p:sldId id r:id>).
std::string docRelationshipId(xmlNode* node, const char* localName) {
    if (!node) return {};
    for (const char* space : {"http://schemas.openxmlformats.org/officeDocument/2006/relationships",
                              "http://purl.oclc.org/ooxml/officeDocument/relationships"}) {
        if (xmlChar* value = xmlGetNsProp(node, BAD_CAST localName, BAD_CAST space)) {
            std::string text = reinterpret_cast<const char*>(value);
            xmlFree(value);
            return text;
        }
    }
    return {};
}

xmlNode* docChild(xmlNode* node, const char* localName) {
    if (!node) return nullptr;
    for (xmlNode* child = node->children; child; child = child->next)
        if (docIs(child, localName)) return child;
    return nullptr;
}

// The first element of that local name below the node, depth first.
xmlNode* docFind(xmlNode* node, const char* localName) {
    if (!node) return nullptr;
    for (xmlNode* child = node->children; child; child = child->next) {
        if (docIs(child, localName)) return child;
        if (xmlNode* deeper = docFind(child, localName)) return deeper;
    }
    return nullptr;
}

std::string docNodeText(xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    if (content) xmlFree(content);
    return text;
}

// A part's relationships: id to the target's part name.
std::map<std::string, std::string> docRelationships(const DocParts& parts, const std::string& part) {
    std::map<std::string, std::string> targets;
    const auto slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    DocXml rels = docParseXml(parts, folder + "_rels/" + file + ".rels");
    if (!rels) return targets;
    for (xmlNode* rel = xmlDocGetRootElement(rels.get())->children; rel; rel = rel->next) {
        if (!docIs(rel, "Relationship") || docAttribute(rel, "TargetMode") == "External") continue;
        std::string target = docAttribute(rel, "Target");
        std::string joined = !target.empty() && target[0] == '/' ? target.substr(1) : folder + target;
        // "word/../media/a.png" and the like.
        std::vector<std::string> pieces;
        std::stringstream split(joined);
        for (std::string piece; std::getline(split, piece, '/');) {
            if (piece == "..") {
                if (!pieces.empty()) pieces.pop_back();
            } else if (!piece.empty() && piece != ".") {
                pieces.push_back(piece);
            }
        }
        std::string name;
        for (const auto& piece : pieces) name += (name.empty() ? "" : "/") + piece;
        targets[docAttribute(rel, "Id")] = name;
    }
    return targets;
}

// Writes pictures of the package into a folder and gives their addresses.
class DocPictures {
public:
    DocPictures(const DocParts& parts, std::filesystem::path folder) : parts_(parts), folder_(std::move(folder)) {}

    // An <img> for the part, sized from EMUs when given; empty when there is no such picture.
    std::string img(const std::string& part, double cx = 0, double cy = 0) {
        auto found = parts_.find(part);
        if (found == parts_.end()) return {};
        std::string name = part;
        std::replace(name.begin(), name.end(), '/', '_');
        const auto path = folder_ / name;
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        if (!fileExists(path) && !writeFileAtomically(path, found->second)) return {};
        std::string html = "<img src=\"" + escapeHtml(WebView::fileUrlWithPath(path.string())) + "\"";
        if (cx > 0 && cy > 0)
            html += " width=\"" + std::to_string(std::lround(cx / kDocEmuPerPixel)) + "\" height=\"" +
                    std::to_string(std::lround(cy / kDocEmuPerPixel)) + "\"";
        return html + ">";
    }

private:
    const DocParts& parts_;
    std::filesystem::path folder_;
};

// The size of a drawing (wp:extent or a:ext), in EMUs.
void docExtent(xmlNode* drawing, double& cx, double& cy) {
    xmlNode* extent = docFind(drawing, "extent");
    if (!extent) extent = docFind(drawing, "ext");
    cx = docNumber(docAttribute(extent, "cx"), 0);
    cy = docNumber(docAttribute(extent, "cy"), 0);
}

// ---- Word

class DocxWriter {
public:
    DocxWriter(const DocParts& parts, DocPictures& pictures)
        : parts_(parts), pictures_(pictures), rels_(docRelationships(parts, "word/document.xml")) {
        if (DocXml styles = docParseXml(parts, "word/styles.xml")) {
            for (xmlNode* style = xmlDocGetRootElement(styles.get())->children; style; style = style->next)
                if (docIs(style, "style"))
                    styleNames_[docAttribute(style, "styleId")] = docLower(docAttribute(docChild(style, "name"), "val"));
        }
    }

    std::optional<std::string> html() {
        DocXml document = docParseXml(parts_, "word/document.xml");
        if (!document) return std::nullopt;
        xmlNode* body = docFind(xmlDocGetRootElement(document.get()), "body");
        if (!body) return std::nullopt;
        blocks(body);
        closeList();
        return out_;
    }

private:
    void blocks(xmlNode* parent) {
        for (xmlNode* node = parent->children; node; node = node->next) {
            if (docIs(node, "p")) {
                paragraph(node);
            } else if (docIs(node, "tbl")) {
                closeList();
                table(node);
            } else if (docIs(node, "sdt")) {
                if (xmlNode* content = docChild(node, "sdtContent")) blocks(content);
            }
        }
    }

    // 1-6 for a heading style ("heading 2", "Title"), else 0.
    int headingLevel(xmlNode* properties) const {
        const std::string id = docAttribute(docChild(properties, "pStyle"), "val");
        if (id.empty()) return 0;
        auto named = styleNames_.find(id);
        const std::string name = named != styleNames_.end() ? named->second : docLower(id);
        if (name == "title") return 1;
        for (const char* prefix : {"heading ", "heading"}) {
            const std::size_t length = std::strlen(prefix);
            if (name.size() == length + 1 && name.compare(0, length, prefix) == 0 && name[length] >= '1' &&
                name[length] <= '6')
                return name[length] - '0';
        }
        return 0;
    }

    // The runs of a paragraph: text (escaped), breaks and pictures, in order.
    void inlines(xmlNode* parent, std::string& html) {
        for (xmlNode* node = parent->children; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE) continue;
            if (docIs(node, "t")) {
                html += escapeHtml(docNodeText(node));
            } else if (docIs(node, "tab")) {
                html += ' ';
            } else if (docIs(node, "br") || docIs(node, "cr")) {
                html += "<br>";
            } else if (docIs(node, "drawing") || docIs(node, "pict")) {
                xmlNode* blip = docFind(node, "blip");
                std::string id = docRelationshipId(blip, "embed");
                if (id.empty()) id = docRelationshipId(docFind(node, "imagedata"), "id");
                auto target = rels_.find(id);
                if (target == rels_.end()) continue;
                double cx = 0, cy = 0;
                docExtent(node, cx, cy);
                html += pictures_.img(target->second, cx, cy);
            } else if (!docIs(node, "pPr") && !docIs(node, "rPr") && !docIs(node, "instrText") &&
                       !docIs(node, "delText")) {
                inlines(node, html);  // runs, links, insertions, fields' results
            }
        }
    }

    void paragraph(xmlNode* p) {
        xmlNode* properties = docChild(p, "pPr");
        std::string html;
        inlines(p, html);
        if (trimmed(html).empty()) return;
        const int level = headingLevel(properties);
        const bool listed = docChild(properties, "numPr") != nullptr && level == 0;
        if (listed) {
            if (!inList_) out_ += "<ul>";
            inList_ = true;
            out_ += "<li>" + html + "</li>";
            return;
        }
        closeList();
        if (level > 0) {
            const std::string tag = "h" + std::to_string(level);
            out_ += "<" + tag + ">" + html + "</" + tag + ">";
        } else {
            out_ += "<p>" + html + "</p>";
        }
    }

    void table(xmlNode* tbl) {
        out_ += "<table>";
        for (xmlNode* row = tbl->children; row; row = row->next) {
            if (!docIs(row, "tr")) continue;
            out_ += "<tr>";
            for (xmlNode* cell = row->children; cell; cell = cell->next) {
                if (!docIs(cell, "tc")) continue;
                // Cells apart by a space too, for a layout that runs them together.
                out_ += "<td>" + cellText(cell) + "</td> ";
            }
            out_ += "</tr>";
        }
        out_ += "</table>";
    }

    std::string cellText(xmlNode* cell) {
        std::string html;
        for (xmlNode* node = cell->children; node; node = node->next) {
            std::string piece;
            if (docIs(node, "p")) inlines(node, piece);
            else if (docIs(node, "tbl")) piece = escapeHtml(trimmed(docNodeText(node)));
            if (trimmed(piece).empty()) continue;
            html += (html.empty() ? "" : "<br>") + piece;
        }
        return html;
    }

    void closeList() {
        if (inList_) out_ += "</ul>";
        inList_ = false;
    }

    const DocParts& parts_;
    DocPictures& pictures_;
    std::map<std::string, std::string> rels_;
    std::map<std::string, std::string> styleNames_;
    std::string out_;
    bool inList_ = false;
};

// ---- Excel

// "AB12" -> column 27 (0-based 27), or -1.
long docColumnOf(const std::string& reference) {
    long column = 0;
    std::size_t i = 0;
    for (; i < reference.size() && std::isalpha(static_cast<unsigned char>(reference[i])); ++i)
        column = column * 26 + (std::toupper(static_cast<unsigned char>(reference[i])) - 'A' + 1);
    return i == 0 ? -1 : column - 1;
}

// The text of a shared string or an inline string: its runs, not its phonetic guides.
std::string docStringItem(xmlNode* item) {
    std::string text;
    for (xmlNode* node = item->children; node; node = node->next) {
        if (docIs(node, "t")) text += docNodeText(node);
        else if (docIs(node, "r")) text += docNodeText(docChild(node, "t"));
    }
    return text;
}

std::optional<std::string> xlsxHtml(const DocParts& parts) {
    DocXml workbook = docParseXml(parts, "xl/workbook.xml");
    if (!workbook) return std::nullopt;
    std::vector<std::string> shared;
    if (DocXml strings = docParseXml(parts, "xl/sharedStrings.xml"))
        for (xmlNode* item = xmlDocGetRootElement(strings.get())->children; item; item = item->next)
            if (docIs(item, "si")) shared.push_back(docStringItem(item));
    const auto rels = docRelationships(parts, "xl/workbook.xml");
    std::string out;
    xmlNode* sheets = docFind(xmlDocGetRootElement(workbook.get()), "sheets");
    for (xmlNode* sheet = sheets ? sheets->children : nullptr; sheet; sheet = sheet->next) {
        if (!docIs(sheet, "sheet")) continue;
        auto target = rels.find(docRelationshipId(sheet, "id"));
        if (target == rels.end()) continue;
        DocXml data = docParseXml(parts, target->second);
        if (!data) continue;
        out += "<h2>" + escapeHtml(docAttribute(sheet, "name")) + "</h2><table>";
        xmlNode* rows = docFind(xmlDocGetRootElement(data.get()), "sheetData");
        std::size_t rowCount = 0;
        for (xmlNode* row = rows ? rows->children : nullptr; row && rowCount < kDocSheetRows; row = row->next) {
            if (!docIs(row, "row")) continue;
            std::vector<std::string> cells;
            for (xmlNode* cell = row->children; cell; cell = cell->next) {
                if (!docIs(cell, "c")) continue;
                long column = docColumnOf(docAttribute(cell, "r"));
                if (column < 0) column = static_cast<long>(cells.size());
                if (static_cast<std::size_t>(column) >= kDocSheetColumns) continue;
                const std::string type = docAttribute(cell, "t");
                const std::string value = docNodeText(docChild(cell, "v"));
                std::string text;
                if (type == "s") {
                    const auto index = docNumber(value, -1);
                    if (index >= 0 && index < static_cast<double>(shared.size())) text = shared[static_cast<std::size_t>(index)];
                } else if (type == "inlineStr") {
                    if (xmlNode* inline_ = docChild(cell, "is")) text = docStringItem(inline_);
                } else if (type == "b") {
                    text = value == "1" ? "TRUE" : "FALSE";
                } else {
                    text = value;
                }
                if (cells.size() <= static_cast<std::size_t>(column)) cells.resize(static_cast<std::size_t>(column) + 1);
                cells[static_cast<std::size_t>(column)] = text;
            }
            if (cells.empty()) continue;
            ++rowCount;
            out += "<tr>";
            for (const auto& text : cells) out += "<td>" + escapeHtml(text) + "</td> ";
            out += "</tr>";
        }
        out += "</table>";
    }
    return out;
}

// ---- PowerPoint

struct DocShape {
    double y = 0, x = 0;
    std::size_t order = 0;
    std::string html;
};

class PptxWriter {
public:
    PptxWriter(const DocParts& parts, DocPictures& pictures) : parts_(parts), pictures_(pictures) {}

    std::optional<std::string> html() {
        DocXml presentation = docParseXml(parts_, "ppt/presentation.xml");
        if (!presentation) return std::nullopt;
        const auto rels = docRelationships(parts_, "ppt/presentation.xml");
        std::string out;
        xmlNode* list = docFind(xmlDocGetRootElement(presentation.get()), "sldIdLst");
        for (xmlNode* id = list ? list->children : nullptr; id; id = id->next) {
            if (!docIs(id, "sldId")) continue;
            auto target = rels.find(docRelationshipId(id, "id"));
            if (target != rels.end()) out += slide(target->second);
        }
        return out;
    }

private:
    std::string slide(const std::string& part) {
        DocXml slideXml = docParseXml(parts_, part);
        if (!slideXml) return {};
        rels_ = docRelationships(parts_, part);
        std::vector<DocShape> shapes;
        if (xmlNode* tree = docFind(xmlDocGetRootElement(slideXml.get()), "spTree")) collect(tree, shapes);
        // Reading order: top to bottom, then left to right; ties keep the file's order.
        std::stable_sort(shapes.begin(), shapes.end(), [](const DocShape& a, const DocShape& b) {
            if (std::abs(a.y - b.y) > kDocEmuPerPixel * 4) return a.y < b.y;
            return a.x < b.x;
        });
        std::string html = "<section>";
        for (const auto& shape : shapes) html += shape.html;
        return html + "</section><hr>";
    }

    static void position(xmlNode* shape, DocShape& into) {
        xmlNode* offset = docFind(shape, "off");
        into.x = docNumber(docAttribute(offset, "x"), 0);
        into.y = docNumber(docAttribute(offset, "y"), 0);
    }

    void collect(xmlNode* tree, std::vector<DocShape>& shapes) {
        for (xmlNode* node = tree->children; node; node = node->next) {
            DocShape shape;
            shape.order = shapes.size();
            if (docIs(node, "grpSp")) {
                collect(node, shapes);
                continue;
            }
            if (docIs(node, "sp")) {
                const std::string placeholder = docAttribute(docFind(docChild(node, "nvSpPr"), "ph"), "type");
                const bool title = placeholder == "title" || placeholder == "ctrTitle";
                shape.html = textBody(docChild(node, "txBody"), title);
            } else if (docIs(node, "graphicFrame")) {
                if (xmlNode* tbl = docFind(node, "tbl")) shape.html = table(tbl);
            } else if (docIs(node, "pic")) {
                auto target = rels_.find(docRelationshipId(docFind(node, "blip"), "embed"));
                if (target != rels_.end()) {
                    double cx = 0, cy = 0;
                    docExtent(docFind(node, "xfrm"), cx, cy);
                    shape.html = pictures_.img(target->second, cx, cy);
                }
            }
            if (shape.html.empty()) continue;
            position(node, shape);
            shapes.push_back(std::move(shape));
        }
    }

    static std::string paragraphText(xmlNode* p) {
        std::string html;
        for (xmlNode* node = p->children; node; node = node->next) {
            if (docIs(node, "r") || docIs(node, "fld")) html += escapeHtml(docNodeText(docChild(node, "t")));
            else if (docIs(node, "br")) html += "<br>";
        }
        return html;
    }

    static std::string textBody(xmlNode* body, bool title) {
        if (!body) return {};
        std::string html;
        bool inList = false;
        for (xmlNode* p = body->children; p; p = p->next) {
            if (!docIs(p, "p")) continue;
            const std::string text = paragraphText(p);
            if (trimmed(text).empty()) continue;
            xmlNode* properties = docChild(p, "pPr");
            const bool bulleted = !title && properties && (docChild(properties, "buChar") || docChild(properties, "buAutoNum"));
            if (bulleted != inList) html += bulleted ? "<ul>" : "</ul>";
            inList = bulleted;
            if (title) html += "<h2>" + text + "</h2>";
            else if (bulleted) html += "<li>" + text + "</li>";
            else html += "<p>" + text + "</p>";
        }
        if (inList) html += "</ul>";
        return html;
    }

    static std::string table(xmlNode* tbl) {
        std::string html = "<table>";
        for (xmlNode* row = tbl->children; row; row = row->next) {
            if (!docIs(row, "tr")) continue;
            html += "<tr>";
            for (xmlNode* cell = row->children; cell; cell = cell->next) {
                if (!docIs(cell, "tc")) continue;
                std::string text;
                if (xmlNode* body = docChild(cell, "txBody"))
                    for (xmlNode* p = body->children; p; p = p->next)
                        if (docIs(p, "p")) {
                            const std::string line = paragraphText(p);
                            if (!trimmed(line).empty()) text += (text.empty() ? "" : "<br>") + line;
                        }
                html += "<td>" + text + "</td> ";
            }
            html += "</tr>";
        }
        return html + "</table>";
    }

    const DocParts& parts_;
    DocPictures& pictures_;
    std::map<std::string, std::string> rels_;
};

}  // namespace

std::optional<std::string> decodeTextFile(const std::string& bytes) {
    auto starts = [&](const char* mark, std::size_t length) {
        return bytes.size() >= length && std::memcmp(bytes.data(), mark, length) == 0;
    };
    if (starts("\xEF\xBB\xBF", 3)) return docDecode(bytes.substr(3), "UTF-8");
    if (starts("\xFF\xFE", 2)) return docDecode(bytes.substr(2), "UTF-16LE");
    if (starts("\xFE\xFF", 2)) return docDecode(bytes.substr(2), "UTF-16BE");
    if (isValidUtf8(bytes)) return bytes;
    return docDecode(bytes, "GB18030");
}

bool isPdfExtension(const std::string& extension) { return extension == "pdf"; }

bool isOfficeXmlExtension(const std::string& extension) {
    return extension == "docx" || extension == "xlsx" || extension == "pptx";
}

PdfDocument::PdfDocument(std::unique_ptr<PdfPages> pages) : pages_(std::move(pages)) {
    const int count = pages_->pageCount();
    sizes_.reserve(static_cast<std::size_t>(std::max(0, count)));
    for (int i = 0; i < count; ++i) {
        Size size;
        if (!pages_->pageSize(i, size.width, size.height) || !(size.width > 0 && size.height > 0)) size = {};
        sizes_.push_back(size);
    }
}

PdfDocument::~PdfDocument() = default;

std::shared_ptr<PdfDocument> PdfDocument::open(const std::string& bytes) {
    auto entry = reinterpret_cast<PdfPages::Entry>(moduleSymbol(PdfPages::kModule, PdfPages::kEntry));
    if (!entry) return nullptr;
    std::unique_ptr<PdfPages> pages(entry(bytes.data(), bytes.size()));
    if (!pages) return nullptr;
    std::shared_ptr<PdfDocument> pdf(new PdfDocument(std::move(pages)));
    if (pdf->pageCount() <= 0) return nullptr;
    return pdf;
}

Size PdfDocument::pageSize(int index) const {
    return index >= 0 && index < pageCount() ? sizes_[static_cast<std::size_t>(index)] : Size{};
}

ImageRef PdfDocument::renderPage(int index, double width, double scale) const {
    const Size size = pageSize(index);
    if (size.width <= 0 || width <= 0 || scale <= 0) return nullptr;
    const double pixelWidth = std::max(1.0, std::round(width * scale));
    const double zoom = pixelWidth / size.width;
    const int w = static_cast<int>(pixelWidth);
    const int h = std::max(1, static_cast<int>(std::round(size.height * zoom)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    ImageRef image;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_scale(cr, zoom, zoom);
        const bool drawn = pages_->renderPage(index, cr);
        cairo_destroy(cr);
        if (drawn) image = Image::fromSurface(surface, pixelWidth / width);
    }
    cairo_surface_destroy(surface);
    return image;
}

std::optional<std::string> officeDocumentHtml(const std::string& bytes, const std::string& extension,
                                              const std::filesystem::path& pictureFolder) {
    auto parts = docReadPackage(bytes);
    if (!parts) return std::nullopt;
    DocPictures pictures(*parts, pictureFolder);
    std::optional<std::string> body;
    if (extension == "docx") body = DocxWriter(*parts, pictures).html();
    else if (extension == "xlsx") body = xlsxHtml(*parts);
    else if (extension == "pptx") body = PptxWriter(*parts, pictures).html();
    if (!body) return std::nullopt;
    return "<html><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\"></head><body>" +
           *body + "</body></html>";
}

}  // namespace platform
