#pragma once

// Spreadsheets (.xlsx) as a records program exports them, written at test time: one sheet
// whose cells are shared strings of their own ("R<row>C<column>", counted from 1), the
// shared strings in the order the cells name them.

#include "support/ZipWriter.h"

#include <filesystem>
#include <string>

namespace testing_support {

inline std::string sheetCellText(long row, long column) {
    return "R" + std::to_string(row) + "C" + std::to_string(column);
}

struct SheetParts {
    std::string sheet;    // xl/worksheets/sheet1.xml
    std::string strings;  // xl/sharedStrings.xml
};

// `rows` x `columns` cells. With `whole` false the two parts stop after their last row and
// string, their closing tags left for the caller to write (or not).
inline SheetParts sharedStringSheet(long rows, long columns, bool whole = true) {
    const std::string main = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
    const std::string head = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
    SheetParts parts;
    parts.sheet = head + "<worksheet " + main + "><sheetData>";
    parts.strings = head + "<sst " + main + " count=\"" + std::to_string(rows * columns) + "\">";
    long index = 0;
    for (long r = 1; r <= rows; ++r) {
        parts.sheet += "<row r=\"" + std::to_string(r) + "\">";
        for (long c = 1; c <= columns; ++c, ++index) {
            std::string reference;
            for (long n = c; n > 0; n = (n - 1) / 26) reference.insert(reference.begin(), char('A' + (n - 1) % 26));
            parts.sheet +=
                "<c r=\"" + reference + std::to_string(r) + "\" t=\"s\"><v>" + std::to_string(index) + "</v></c>";
            parts.strings += "<si><t>" + sheetCellText(r, c) + "</t></si>";
        }
        parts.sheet += "</row>";
    }
    if (whole) {
        parts.sheet += "</sheetData></worksheet>";
        parts.strings += "</sst>";
    }
    return parts;
}

// The package of one sheet named `sheetName` with these parts.
inline bool writeSheetPackage(const std::filesystem::path& path, const std::string& sheetName, const SheetParts& parts) {
    const std::string head = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
    // Appended piece by piece: GCC 12 at -O2 takes a chain of + here for an overrun (-Warray-bounds).
    std::string workbook = head;
    workbook += R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)";
    workbook += "<sheet name=\"";
    workbook += sheetName;
    workbook += "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const std::string relationships =
        head + R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
               R"(<Relationship Id="rId1" Type="t" Target="worksheets/sheet1.xml"/></Relationships>)";
    return writeZipArchive(
        path, {{"[Content_Types].xml",
                head + R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)"},
               {"xl/workbook.xml", workbook},
               {"xl/_rels/workbook.xml.rels", relationships},
               {"xl/sharedStrings.xml", parts.strings},
               {"xl/worksheets/sheet1.xml", parts.sheet}});
}

inline bool writeSharedStringSheet(const std::filesystem::path& path, const std::string& sheetName, long rows,
                                   long columns) {
    return writeSheetPackage(path, sheetName, sharedStringSheet(rows, columns));
}

}  // namespace testing_support
