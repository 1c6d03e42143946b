// Office documents turned into pages: a sheet is read only as far as it is shown (its first
// 2,000 rows and the shared strings they name), so that a sheet broken past its cut still
// shows and a huge one costs its shown part; a cell reference of endless letters lies past
// the last column; a reading stopped midway gives nothing.
#include "support/AppTest.h"
#include "support/SheetWriter.h"

#include "platform/Files.h"
#include "platform/ui/DocumentPages.h"

#include <gtest/gtest.h>

using namespace platform;
using testing_support::SheetParts;
using testing_support::sheetCellText;

namespace {

class DocumentPagesTest : public testing_support::AppTest {
protected:
    // The page of a one-sheet package of these parts.
    std::optional<std::string> pageOf(const SheetParts& parts, const std::function<bool()>& keepGoing = {}) {
        const auto path = home_ / "sheet.xlsx";
        EXPECT_TRUE(testing_support::writeSheetPackage(path, "表一", parts));
        const auto bytes = readFile(path, 64u << 20);
        EXPECT_TRUE(bytes);
        return officeDocumentHtml(bytes.value_or(""), "xlsx", home_ / "pictures", keepGoing);
    }
};

TEST_F(DocumentPagesTest, ASheetIsReadOnlyAsFarAsItsCut) {
    struct Case {
        const char* what;
        long rows;
        std::string sheetEnd, stringsEnd;
        long lastShown;
    } cases[] = {
        {"whole, longer than the cut", 2500, "</sheetData></worksheet>", "</sst>", 2000},
        // Past the cut the parts are not XML any more: they are never parsed there.
        {"broken after the cut", 2500, "<row r=\"2501\"><c r=\"A2501\"><<<", "<si><t>&broken;<<<", 2000},
        {"shorter than the cut", 30, "</sheetData></worksheet>", "</sst>", 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SheetParts parts = testing_support::sharedStringSheet(c.rows, 3, false);
        parts.sheet += c.sheetEnd;
        parts.strings += c.stringsEnd;
        const auto page = pageOf(parts);
        ASSERT_TRUE(page);
        for (long row : {1L, c.lastShown})
            for (long column : {1L, 3L})
                EXPECT_NE(page->find("<td>" + sheetCellText(row, column) + "</td>"), std::string::npos) << row;
        EXPECT_EQ(page->find(sheetCellText(c.lastShown + 1, 1) + "<"), std::string::npos);
    }
}

TEST_F(DocumentPagesTest, ACellReferenceOfEndlessLettersLiesPastTheLastColumn) {
    auto cell = [](const std::string& reference, const std::string& text) {
        return "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
    };
    SheetParts parts;
    parts.sheet = R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
                  "<row r=\"1\">" +
                  cell("A1", "前") + cell(std::string(40, 'Z') + "1", "远") + cell("B1", "后") +
                  "</row></sheetData></worksheet>";
    parts.strings = R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"/>)";
    const auto page = pageOf(parts);
    ASSERT_TRUE(page);
    EXPECT_NE(page->find("<td>前</td> <td>后</td>"), std::string::npos) << *page;
    EXPECT_EQ(page->find("远"), std::string::npos);
}

TEST_F(DocumentPagesTest, AReadingStoppedMidwayGivesNothing) {
    const SheetParts parts = testing_support::sharedStringSheet(500, 3);
    EXPECT_TRUE(pageOf(parts, [] { return true; }));
    int asked = 0;
    EXPECT_FALSE(pageOf(parts, [&] { return ++asked < 3; }));
    EXPECT_GE(asked, 3);
}

}  // namespace
