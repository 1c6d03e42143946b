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
#include <libxml/xmlreader.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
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
// Counts each bad sequence a converter meets and puts U+FFFD in its place.
void docCountingSubstitute(const void* context, UConverterToUnicodeArgs* args, const char* units, int32_t length,
                           UConverterCallbackReason reason, UErrorCode* status) {
    if (reason == UCNV_ILLEGAL || reason == UCNV_UNASSIGNED || reason == UCNV_IRREGULAR)
        ++*static_cast<std::size_t*>(const_cast<void*>(context));
    UCNV_TO_U_CALLBACK_SUBSTITUTE(nullptr, args, units, length, reason, status);
}

// Bytes in `charset` as UTF-8. Strict: nothing at the first bad sequence; otherwise each
// bad sequence becomes U+FFFD and is counted in `bad`.
std::optional<std::string> docDecode(const std::string& bytes, const char* charset, std::size_t* bad = nullptr) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(charset, &status);
    if (U_FAILURE(status)) return std::nullopt;
    if (bad)
        ucnv_setToUCallBack(converter, docCountingSubstitute, bad, nullptr, nullptr, &status);
    else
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

using DocArchive = std::unique_ptr<struct archive, int (*)(struct archive*)>;

// A reader of the package's bytes, or null when they are not a zip.
DocArchive docOpenArchive(const std::string& bytes) {
    DocArchive reader(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
        return {nullptr, archive_read_free};
    return reader;
}

// The parts are read when first asked for (the zip's directory says where each lies), so
// that a large part nobody needs costs nothing and a sheet can be read only as far as it is
// shown. Bounded per part and in all.
class DocParts {
public:
    explicit DocParts(const std::string& bytes) : bytes_(bytes) {}

    // Lists the parts; false when the bytes are not a zip holding any.
    bool open() {
        DocArchive reader = docOpenArchive(bytes_);
        if (!reader) return false;
        struct archive_entry* entry = nullptr;
        int step = ARCHIVE_OK;
        while ((step = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK || step == ARCHIVE_WARN) {
            const char* name = archive_entry_pathname(entry);
            if (name && archive_entry_filetype(entry) == AE_IFREG) names_.insert(name);
            archive_read_data_skip(reader.get());
        }
        return step == ARCHIVE_EOF && !names_.empty();
    }

    bool has(const std::string& name) const { return names_.count(name) > 0; }

    // The part's bytes; null when there is no such part or it cannot be read within the
    // bounds (then the whole document is refused: see failed()).
    const std::string* find(const std::string& name) const {
        if (auto read = read_.find(name); read != read_.end()) return &read->second;
        if (!has(name)) return nullptr;
        std::string data;
        bool whole = false;
        if (DocArchive reader = positionedAt(name)) {
            char piece[65536];
            la_ssize_t got = 0;
            while ((got = archive_read_data(reader.get(), piece, sizeof piece)) > 0) {
                data.append(piece, static_cast<std::size_t>(got));
                if (data.size() > kDocPartBytes || total_ + data.size() > kDocTotalBytes) break;
            }
            whole = got == 0;
        }
        if (!whole) {
            failed_ = true;
            return nullptr;
        }
        total_ += data.size();
        return &(read_[name] = std::move(data));
    }

    // A reader positioned at the part's data (archive_read_data reads it on), or null.
    DocArchive positionedAt(const std::string& name) const {
        DocArchive reader = docOpenArchive(bytes_);
        if (!reader) return reader;
        struct archive_entry* entry = nullptr;
        int step = ARCHIVE_OK;
        while ((step = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK || step == ARCHIVE_WARN) {
            const char* entryName = archive_entry_pathname(entry);
            if (entryName && name == entryName && archive_entry_filetype(entry) == AE_IFREG) return reader;
            archive_read_data_skip(reader.get());
        }
        return {nullptr, archive_read_free};
    }

    // A part asked for could not be read whole within the bounds.
    bool failed() const { return failed_; }

private:
    const std::string& bytes_;
    std::set<std::string> names_;
    mutable std::map<std::string, std::string> read_;
    mutable std::size_t total_ = 0;
    mutable bool failed_ = false;
};

// ---- XML

struct DocXmlFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocXml = std::unique_ptr<xmlDoc, DocXmlFree>;

// No network, no entity expansion: the XML comes from the file as it is.
constexpr int kDocXmlOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

DocXml docParseXml(const DocParts& parts, const std::string& name) {
    const std::string* found = parts.find(name);
    if (!found) return nullptr;
    return DocXml(xmlReadMemory(found->data(), static_cast<int>(found->size()), name.c_str(), nullptr, kDocXmlOptions));
}

// A part read as a stream of XML nodes, its bytes unpacked only as far as they are read:
// a sheet read to its last shown row leaves the rest packed. Null without such a part.
class DocXmlStream {
public:
    static std::unique_ptr<DocXmlStream> open(const DocParts& parts, const std::string& name) {
        DocArchive archive = parts.positionedAt(name);
        if (!archive) return nullptr;
        std::unique_ptr<DocXmlStream> stream(new DocXmlStream(std::move(archive)));
        stream->reader_ =
            xmlReaderForIO(&DocXmlStream::read, nullptr, stream.get(), name.c_str(), nullptr, kDocXmlOptions);
        if (!stream->reader_) return nullptr;
        return stream;
    }
    ~DocXmlStream() {
        if (reader_) xmlFreeTextReader(reader_);
    }

    xmlTextReaderPtr reader() const { return reader_; }

    // Moves to the next element named `localName` (after the current node's subtree when
    // `skipCurrent`) and answers it with its subtree, or null at the end or on an error.
    // The node stays valid until the next call.
    xmlNode* nextElement(const char* localName, bool skipCurrent) {
        int step = skipCurrent ? xmlTextReaderNext(reader_) : xmlTextReaderRead(reader_);
        while (step == 1) {
            if (xmlTextReaderNodeType(reader_) == XML_READER_TYPE_ELEMENT &&
                std::strcmp(reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader_)), localName) == 0)
                return xmlTextReaderExpand(reader_);
            step = xmlTextReaderRead(reader_);
        }
        return nullptr;
    }

private:
    explicit DocXmlStream(DocArchive archive) : archive_(std::move(archive)) {}

    // Bytes of the part for the parser; a part past the bound ends there.
    static int read(void* context, char* buffer, int length) {
        auto* self = static_cast<DocXmlStream*>(context);
        if (self->read_ >= kDocPartBytes) return 0;
        const la_ssize_t got = archive_read_data(self->archive_.get(), buffer, static_cast<std::size_t>(length));
        if (got < 0) return -1;
        self->read_ += static_cast<std::size_t>(got);
        return static_cast<int>(got);
    }

    DocArchive archive_;
    xmlTextReaderPtr reader_ = nullptr;
    std::size_t read_ = 0;
};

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
        const std::string* found = parts_.find(part);
        if (!found) return {};
        std::string name = part;
        std::replace(name.begin(), name.end(), '/', '_');
        const auto path = folder_ / name;
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        if (!fileExists(path) && !writeFileAtomically(path, *found)) return {};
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

// "AB12" -> column 27 (0-based 27), or -1. Columns past the cut all answer the cut.
long docColumnOf(const std::string& reference) {
    long column = 0;
    std::size_t i = 0;
    for (; i < reference.size() && std::isalpha(static_cast<unsigned char>(reference[i])); ++i) {
        column = column * 26 + (std::toupper(static_cast<unsigned char>(reference[i])) - 'A' + 1);
        // Letters without end would overflow.
        column = std::min(column, static_cast<long>(kDocSheetColumns) + 1);
    }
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

// A cell of a sheet as read: its text, or the shared string it names.
struct DocCell {
    std::string text;
    long shared = -1;
};

struct DocSheet {
    std::string name;
    std::vector<std::vector<DocCell>> rows;
};

// The sheet's rows up to the cut, read from the part as a stream: a sheet of many
// thousand rows is unpacked and parsed only as far as it is shown. The shared strings the
// cells name go to `wanted`. False when stopped.
bool docReadSheet(DocXmlStream& stream, DocSheet& sheet, std::set<long>& wanted,
                  const std::function<bool()>& keepGoing) {
    bool skip = false;
    for (std::size_t seen = 0; sheet.rows.size() < kDocSheetRows; ++seen) {
        xmlNode* row = stream.nextElement("row", skip);
        skip = true;
        if (!row) break;
        if (keepGoing && seen % 64 == 0 && !keepGoing()) return false;
        std::vector<DocCell> cells;
        for (xmlNode* cell = row->children; cell; cell = cell->next) {
            if (!docIs(cell, "c")) continue;
            long column = docColumnOf(docAttribute(cell, "r"));
            if (column < 0) column = static_cast<long>(cells.size());
            if (static_cast<std::size_t>(column) >= kDocSheetColumns) continue;
            const std::string type = docAttribute(cell, "t");
            const std::string value = docNodeText(docChild(cell, "v"));
            DocCell read;
            if (type == "s") {
                const double index = docNumber(value, -1);
                if (index >= 0 && index < 1e9) {
                    read.shared = static_cast<long>(index);
                    wanted.insert(read.shared);
                }
            } else if (type == "inlineStr") {
                if (xmlNode* inline_ = docChild(cell, "is")) read.text = docStringItem(inline_);
            } else if (type == "b") {
                read.text = value == "1" ? "TRUE" : "FALSE";
            } else {
                read.text = value;
            }
            if (cells.size() <= static_cast<std::size_t>(column)) cells.resize(static_cast<std::size_t>(column) + 1);
            cells[static_cast<std::size_t>(column)] = std::move(read);
        }
        if (!cells.empty()) sheet.rows.push_back(std::move(cells));
    }
    return true;
}

std::optional<std::string> xlsxHtml(const DocParts& parts, const std::function<bool()>& keepGoing) {
    DocXml workbook = docParseXml(parts, "xl/workbook.xml");
    if (!workbook) return std::nullopt;
    const auto rels = docRelationships(parts, "xl/workbook.xml");
    std::vector<DocSheet> sheets;
    std::set<long> wanted;
    xmlNode* list = docFind(xmlDocGetRootElement(workbook.get()), "sheets");
    for (xmlNode* sheet = list ? list->children : nullptr; sheet; sheet = sheet->next) {
        if (!docIs(sheet, "sheet")) continue;
        auto target = rels.find(docRelationshipId(sheet, "id"));
        if (target == rels.end()) continue;
        auto stream = DocXmlStream::open(parts, target->second);
        if (!stream) continue;
        DocSheet read;
        read.name = docAttribute(sheet, "name");
        if (!docReadSheet(*stream, read, wanted, keepGoing)) return std::nullopt;
        sheets.push_back(std::move(read));
    }
    // Only the shared strings the shown cells name, read up to the last of them.
    std::map<long, std::string> shared;
    if (auto stream = wanted.empty() ? nullptr : DocXmlStream::open(parts, "xl/sharedStrings.xml")) {
        long index = 0;
        bool skip = false;
        for (xmlNode* item; index <= *wanted.rbegin() && (item = stream->nextElement("si", skip)); ++index) {
            skip = true;
            if (wanted.count(index)) shared[index] = docStringItem(item);
        }
    }
    std::string out;
    for (const auto& sheet : sheets) {
        out += "<h2>" + escapeHtml(sheet.name) + "</h2><table>";
        for (const auto& row : sheet.rows) {
            out += "<tr>";
            for (const auto& cell : row) {
                auto found = cell.shared >= 0 ? shared.find(cell.shared) : shared.end();
                out += "<td>" + escapeHtml(found != shared.end() ? found->second : cell.text) + "</td> ";
            }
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

namespace {

// The byte-order mark a text begins with: its length and the encoding it names.
struct DocByteOrderMark {
    std::size_t length;
    const char* charset;
};
std::optional<DocByteOrderMark> docByteOrderMark(const std::string& bytes) {
    auto starts = [&](const char* mark, std::size_t length) {
        return bytes.size() >= length && std::memcmp(bytes.data(), mark, length) == 0;
    };
    if (starts("\xEF\xBB\xBF", 3)) return DocByteOrderMark{3, "UTF-8"};
    if (starts("\xFF\xFE", 2)) return DocByteOrderMark{2, "UTF-16LE"};
    if (starts("\xFE\xFF", 2)) return DocByteOrderMark{2, "UTF-16BE"};
    return std::nullopt;
}

}  // namespace

std::optional<std::string> decodeTextFile(const std::string& bytes) {
    if (const auto mark = docByteOrderMark(bytes)) return docDecode(bytes.substr(mark->length), mark->charset);
    if (isValidUtf8(bytes)) return bytes;
    return docDecode(bytes, "GB18030");
}

std::string decodeTextFileShowingBadBytes(const std::string& bytes) {
    if (auto whole = decodeTextFile(bytes)) return *whole;
    std::size_t badUtf8 = 0, badGb = 0;
    if (const auto mark = docByteOrderMark(bytes))
        return docDecode(bytes.substr(mark->length), mark->charset, &badUtf8).value_or("");
    // Neither reads whole: the one that meets fewer bad bytes. A GBK text with a byte gone
    // wrong is GBK with one mark, not a page of mojibake from reading it as UTF-8.
    auto utf8 = docDecode(bytes, "UTF-8", &badUtf8);
    auto gb = docDecode(bytes, "GB18030", &badGb);
    if (gb && (!utf8 || badGb < badUtf8)) return *gb;
    return utf8.value_or("");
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

PdfDocument::~PdfDocument() {
    // Once the exit has begun, poppler's objects may be gone: the document is left as it is.
    const ModuleCall call;
    if (call) pages_.reset();
    else (void)pages_.release();
}

std::shared_ptr<PdfDocument> PdfDocument::open(const std::string& bytes) {
    const ModuleCall call;
    if (!call) return nullptr;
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
    const ModuleCall call;
    if (!call) return nullptr;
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
        std::unique_lock lock(drawing_);
        const bool drawn = pages_->renderPage(index, cr);
        lock.unlock();
        cairo_destroy(cr);
        if (drawn) image = Image::fromSurface(surface, pixelWidth / width);
    }
    cairo_surface_destroy(surface);
    return image;
}

std::optional<std::string> officeDocumentHtml(const std::string& bytes, const std::string& extension,
                                              const std::filesystem::path& pictureFolder,
                                              const std::function<bool()>& keepGoing) {
    DocParts parts(bytes);
    if (!parts.open()) return std::nullopt;
    DocPictures pictures(parts, pictureFolder);
    std::optional<std::string> body;
    if (extension == "docx") body = DocxWriter(parts, pictures).html();
    else if (extension == "xlsx") body = xlsxHtml(parts, keepGoing);
    else if (extension == "pptx") body = PptxWriter(parts, pictures).html();
    if (!body || parts.failed()) return std::nullopt;
    return "<html><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\"></head><body>" +
           *body + "</body></html>";
}

}  // namespace platform
