// Preparing question texts and judging answers: each rule as one table.
#include "tests/QuestionText.h"

#include "core/InternationalControl.h"
#include "support/AppTest.h"

#include <gtest/gtest.h>

using platform::Json;
using testing_support::AppTest;

namespace {

// Sets the language for all tests here, because the answers in words are compared with Chinese
// text.
class QuestionTextTest : public AppTest {
protected:
    void SetUp() override {
        // The base set-up runs first, so that the language chosen here is the one in force when
        // the test starts.
        AppTest::SetUp();
        InternationalControl::setUserlanguage(InternationalControl::kChinese, false);
    }
};

TEST_F(QuestionTextTest, PreparationReplacesInItsOrder) {
    // Each input passes through all the rules in turn, so a rule also meets what an earlier one
    // put in. The heights show the limits of one rule: 37, 44 and 50 become 36, while 36 and 51
    // stay. The 36px that the "v:" rule inserts is outside that range and is left alone.
    const struct {
        const char* input;
        const char* prepared;
    } cases[] = {
        {"a</br>b", "a<span style=\"color:white;\">.</span></li><li>b"},
        {"<v:shape>", "<style=\"width: 72px; height: 36px;\"shape>"},
        // With a width or height the "v:" stays.
        {"<v:shape width=3>", "<v:shape width=3>"},
        {"<img style=\"height: 44px;\">", "<img style=\"height: 36px;\">"},
        {"<img style=\"height: 37px;\"><img style=\"height: 50px;\">",
         "<img style=\"height: 36px;\"><img style=\"height: 36px;\">"},
        {"<img style=\"height: 51px;\">", "<img style=\"height: 51px;\">"},
        {"<img style=\"height: 36px;\">", "<img style=\"height: 36px;\">"},
        {"a<br>b<br/>c", "abc"},
        {"<p>x</p>", "<span>x</span>"},
        // Only paragraph tags become spans: superscripts stay.
        {"x<sup>2</sup>", "x<sup>2</sup>"},
        {"<?xml:namespace prefix=o>", "<?<style=namespace prefix=o>"},
        {"a <xml:b>", "a <style=b>"},
        {"plain 文字", "plain 文字"},
    };
    for (const auto& c : cases) EXPECT_EQ(quiz::replaceStringWith(c.input), c.prepared) << c.input;
}

TEST_F(QuestionTextTest, FillInPiecesAndBlanks) {
    // The text is cut at each underscore and line breaks are dropped. The underscore at the end
    // would leave an empty fourth piece, which is not kept.
    EXPECT_EQ(quiz::fillInPieces("床前_光，\n疑是_霜。_"), (std::vector<std::string>{"床前", "光，疑是", "霜。"}));
    // An empty piece at the start is dropped as well: two blanks around one text give a single
    // piece.
    EXPECT_EQ(quiz::fillInPieces("_开头_"), (std::vector<std::string>{"开头"}));

    const Json answers = Json::array({{{"text", "a"}}, {{"text", "b"}}, {{"text", "c"}}});
    const std::string html = quiz::fillInHtml({"p1", "p2", "p3", "p4"}, AnswerPart::listOf(quiz::kFillIn, answers), 300);
    // piece, blank, piece, blank, piece, blank, then the fourth piece.
    std::vector<std::size_t> at;
    // Each part is searched from one past the previous hit. That checks the order and makes the
    // three blanks three different places; searching from the start would find the first one each
    // time.
    for (const char* part : {"p1", "tirra-blank", "p2", "tirra-blank", "p3", "tirra-blank", "p4"}) {
        const std::size_t from = at.empty() ? 0 : at.back() + 1;
        at.push_back(html.find(part, from));
        ASSERT_NE(at.back(), std::string::npos) << part << " in " << html;
    }
    // A missing piece is empty rather than read past the pieces.
    const std::string short_ = quiz::fillInHtml({"only"}, AnswerPart::listOf(quiz::kFillIn, answers), 300);
    // The one piece comes first and the three blanks follow it: the answers, not the pieces,
    // decide how many blanks there are.
    EXPECT_EQ(short_.find("only"), 0u);
    std::size_t blanks = 0;
    // Goes on one character past each hit until none is left.
    for (auto at = short_.find(quiz::kBlankPlaceholder); at != std::string::npos;
         at = short_.find(quiz::kBlankPlaceholder, at + 1))
        ++blanks;
    EXPECT_EQ(blanks, 3u);

    // A right answer wider than the line gives a blank exactly that wide.
    EXPECT_EQ(quiz::blankWidth(std::string(200, 'W'), 280), 280);
    // A short answer gets a narrow blank; the width follows the text until it meets the limit.
    EXPECT_LT(quiz::blankWidth("a", 280), 60);
}

TEST_F(QuestionTextTest, PictureDisplaySizes) {
    // The limit holds for both sides, and the shape is kept. 1000 by 500 is scaled by 0.3 to 300
    // by 150; 200 by 800 is limited by its height and scaled by 0.375 to 75 by 300. A picture
    // within the limit is not enlarged.
    const struct {
        double w, h, maxW, shownW, shownH;
    } cases[] = {
        {1000, 500, 300, 300, 150},
        {200, 800, 300, 75, 300},
        {40, 20, 300, 40, 20},
        {300, 300, 300, 300, 300},
    };
    for (const auto& c : cases) {
        const platform::Size size = quiz::displaySize(c.w, c.h, c.maxW);
        EXPECT_DOUBLE_EQ(size.width, c.shownW) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(size.height, c.shownH) << c.w << "x" << c.h;
    }
}

TEST_F(QuestionTextTest, FormulaKeysNeverNameOtherFiles) {
    // The key is what follows the last "/img_src/", or the whole text when it is a bare name. It
    // becomes part of a file name, so an empty key, a path going upwards, a backslash, or an
    // address outside that folder gives no key.
    const struct {
        const char* address;
        std::optional<std::string> key;
    } cases[] = {
        {"http://host/img_src/f1.png", "f1.png"},
        {"http://host/img_src/a/img_src/f2.png", "f2.png"},
        {"f3.png", "f3.png"},
        {"http://host/img_src/../../etc/passwd", std::nullopt},
        {"http://host/img_src/", std::nullopt},
        {"http://host/img_src/a\\b.png", std::nullopt},
        {"http://host/pictures/x.png", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(quiz::formulaKey(c.address), c.key) << c.address;
    EXPECT_TRUE(quiz::isWebAddress("https://a/b"));
    // The scheme is compared without regard to case.
    EXPECT_TRUE(quiz::isWebAddress("HTTP://a/b"));
    EXPECT_FALSE(quiz::isWebAddress("file:///etc/passwd"));
    EXPECT_FALSE(quiz::isWebAddress("javascript:alert(1)"));
    // The underscore in the folder name would count as a blank when a fill-in text is cut into
    // pieces. Hiding takes it out and restoring puts it back.
    EXPECT_EQ(quiz::hideImageSources("a/img_src/b"), "a/imgsrc/b");
    EXPECT_EQ(quiz::restoreImageSources("a/imgsrc/b"), "a/img_src/b");
}

TEST_F(QuestionTextTest, RightAnswerInWords) {
    const Json pair = Json::array({{{"text", "甲"}}, {{"text", "乙"}}});
    // Choices are indexes from 0: "0|2" gives A and C, while 30 and -1 name no option. Blanks
    // alternate with the pieces, and when these run out the remaining blanks follow each other. A
    // matching answer pairs a letter with each text and keeps the space after it. An answer that
    // is no list leaves the pieces alone, and an unknown kind gives empty text.
    const struct {
        int kind;
        Json answers;
        std::vector<std::string> pieces;
        const char* words;
    } cases[] = {
        {quiz::kMultiple, "0|2", {}, "A,C"},
        {quiz::kSingle, "30", {}, "有误"},
        {quiz::kSingle, -1, {}, "有误"},
        {quiz::kTrueFalse, "1", {}, "正确"},
        {quiz::kTrueFalse, 0, {}, "错误"},
        {quiz::kFillIn, pair, {"一", "二", "三"}, "一[甲]二[乙]三"},
        {quiz::kFillIn, pair, {"一"}, "一[甲][乙]"},
        {quiz::kMatching, pair, {}, "A 配 甲 ,B 配 乙 "},
        {quiz::kFillIn, Json("not a list"), {"一"}, "一"},
        {9, "1", {}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quiz::answerInWords(c.kind, AnswerPart::listOf(c.kind, c.answers), c.pieces), c.words) << c.kind;
    // Index 25 is the last with a letter. From 26 on the position counted from 1 is given, hence
    // "27".
    EXPECT_EQ(quiz::optionLetter(8), "I");
    EXPECT_EQ(quiz::optionLetter(25), "Z");
    EXPECT_EQ(quiz::optionLetter(26), "27");
}

// Drops the markup, so that lists can be compared by their readable text alone.
std::vector<std::string> textsOf(const std::vector<AnswerPart>& parts) {
    std::vector<std::string> texts;
    for (const auto& part : parts) texts.push_back(part.text);
    return texts;
}

TEST_F(QuestionTextTest, AnswerListsByKind) {
    using Texts = std::vector<std::string>;
    // Choice answers are split at "|", and a plain number is read as its text.
    EXPECT_EQ(textsOf(AnswerPart::listOf(quiz::kMultiple, "0|2")), (Texts{"0", "2"}));
    EXPECT_EQ(textsOf(AnswerPart::listOf(quiz::kSingle, 3)), Texts{"3"});
    // An entry shows its "text" read for a person; its markup stays as written.
    const auto entries = AnswerPart::listOf(quiz::kFillIn, Json::array({{{"text", "a &amp; b"}}, "plain"}));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "a & b");
    EXPECT_EQ(entries[0].markup, "a &amp; b");
    EXPECT_EQ(entries[1].text, "") << "an element that is no entry has no text";
    // Kinds 3 and 4 take only arrays: anything else is no answer at all.
    EXPECT_TRUE(AnswerPart::listOf(quiz::kFillIn, "a").empty());
    EXPECT_TRUE(AnswerPart::listOf(quiz::kMatching, Json::object()).empty());
}

using Outcome = quiz::Judgement::Outcome;

// `right` as the question's "answer" holds it.
quiz::AnswerInput choiceInput(int kind, const Json& right, std::vector<std::string> chosen) {
    // The right answer goes through listOf, as a loaded question's would, while the chosen values
    // are passed as given and in tick order.
    quiz::AnswerInput input;
    input.kind = kind;
    input.teacherAnswers = AnswerPart::listOf(kind, right);
    input.chosen = std::move(chosen);
    return input;
}

// The right answers cover letter case, a single space and a character outside ASCII. An entry
// without a value stands for a blank that gave no text, as distinct from an empty one.
quiz::AnswerInput blanksInput(std::vector<std::optional<std::string>> blanks) {
    quiz::AnswerInput input;
    input.kind = quiz::kFillIn;
    input.teacherAnswers =
        AnswerPart::listOf(quiz::kFillIn, Json::array({{{"text", "Apple"}}, {{"text", " "}}, {{"text", "猫"}}}));
    input.blanks = std::move(blanks);
    return input;
}

TEST_F(QuestionTextTest, JudgingTable) {
    quiz::AnswerInput free;
    free.kind = quiz::kFree;
    free.freeText = "two words\non two lines";
    // The variants are copies of the complete free answer and each changes one thing, so they must
    // be made after its fields are set.
    quiz::AnswerInput spaces = free;
    spaces.freeText = "  \n ";
    quiz::AnswerInput noText = free;
    noText.freeText.reset();
    quiz::AnswerInput noBlanks;
    noBlanks.kind = quiz::kFillIn;
    quiz::AnswerInput matchingBefore;
    matchingBefore.kind = quiz::kMatching;
    matchingBefore.teacherAnswers = AnswerPart::listOf(quiz::kMatching, Json::array({{{"text", "A"}}, {{"text", "B"}}}));
    matchingBefore.dragEntries = AnswerPart::listOf(quiz::kMatching, Json::array({{{"text", "B"}}, {{"text", "A"}}}));
    // Copied from the state before the swap, so the wrong order alone is not judged until dragDone
    // is set. The right one is copied from this and keeps that flag.
    quiz::AnswerInput matchingWrong = matchingBefore;
    matchingWrong.dragDone = true;
    quiz::AnswerInput matchingRight = matchingWrong;
    matchingRight.dragEntries = AnswerPart::listOf(quiz::kMatching, Json::array({{{"text", "A"}}, {{"text", "B"}}}));
    quiz::AnswerInput unknown = choiceInput(7, "1", {"1"});

    // An answer that is all right is recorded with its position as text, from "0".
    const Json blanksRight = Json::array({{{"text", "Apple"}, {"value", "0"}},
                                          {{"text", " "}, {"value", "1"}},
                                          {{"text", "猫"}, {"value", "2"}}});
    // Single choice compares numbers, so "01" matches "1"; multiple choice compares texts, so "02"
    // does not match "2". A half-filled set of blanks gives Nothing, while one with nothing but
    // spaces gives Withdraw. A space still counts as filled next to real text. A fourth blank with
    // no right answer makes the whole wrong. Free text loses its spaces and line breaks and gets
    // 2.
    const struct {
        const char* name;
        quiz::AnswerInput input;
        Outcome outcome;
        int success;
        Json answer;
    } cases[] = {
        {"single right", choiceInput(0, "1", {"1"}), Outcome::Record, 1, "1"},
        {"single wrong", choiceInput(0, "1", {"2"}), Outcome::Record, 0, "2"},
        {"single by integer value", choiceInput(0, "01", {"1"}), Outcome::Record, 1, "1"},
        {"single nothing chosen", choiceInput(0, "1", {}), Outcome::Nothing, 0, nullptr},
        {"true/false right", choiceInput(5, "1", {"1"}), Outcome::Record, 1, "1"},
        {"true/false wrong", choiceInput(5, "1", {"0"}), Outcome::Record, 0, "0"},
        {"multiple in tick order", choiceInput(1, "0|2", {"2", "0"}), Outcome::Record, 1, "2|0"},
        {"multiple one too many", choiceInput(1, "0|2", {"0", "1", "2"}), Outcome::Record, 0,
         "0|1|2"},
        {"multiple one too few", choiceInput(1, "0|2", {"0"}), Outcome::Record, 0, "0"},
        {"multiple exact texts", choiceInput(1, "0|2", {"0", "02"}), Outcome::Record, 0, "0|02"},
        {"multiple ticked off", choiceInput(1, "0|2", {}), Outcome::Withdraw, 0, nullptr},
        {"free answer", free, Outcome::Record, 2, "twowordsontwolines"},
        {"free answer of spaces", spaces, Outcome::Withdraw, 0, nullptr},
        {"free answer without text", noText, Outcome::Withdraw, 0, nullptr},
        {"blanks all right", blanksInput({"Apple", " ", "猫"}), Outcome::Record, 1, blanksRight},
        {"blanks case counts", blanksInput({"apple", " ", "猫"}), Outcome::Record, 0,
         Json::array({{{"text", "apple"}, {"value", "0"}}, {{"text", " "}, {"value", "1"}},
                      {{"text", "猫"}, {"value", "2"}}})},
        {"blanks one empty", blanksInput({"Apple", "", "猫"}), Outcome::Nothing, 0, nullptr},
        {"blanks one missing", blanksInput({"Apple", std::nullopt, "猫"}), Outcome::Nothing, 0, nullptr},
        {"blanks all spaces", blanksInput({" ", "", "  "}), Outcome::Withdraw, 0, nullptr},
        {"no blanks", noBlanks, Outcome::Withdraw, 0, nullptr},
        {"more blanks than answers", blanksInput({"Apple", " ", "猫", "x"}), Outcome::Record, 0,
         Json::array({{{"text", "Apple"}, {"value", "0"}}, {{"text", " "}, {"value", "1"}},
                      {{"text", "猫"}, {"value", "2"}}, {{"text", "x"}, {"value", "3"}}})},
        {"matching before a swap", matchingBefore, Outcome::Nothing, 0, nullptr},
        {"matching wrong order", matchingWrong, Outcome::Record, 0,
         Json::array({{{"text", "B"}, {"value", "1"}}, {{"text", "A"}, {"value", "2"}}})},
        {"matching right order", matchingRight, Outcome::Record, 1,
         Json::array({{{"text", "A"}, {"value", "1"}}, {{"text", "B"}, {"value", "2"}}})},
        {"unknown kind", unknown, Outcome::Nothing, 0, nullptr},
    };
    for (const auto& c : cases) {
        const quiz::Judgement judgement = quiz::judge(c.input);
        EXPECT_EQ(judgement.outcome, c.outcome) << c.name;
        // The success and answer columns of the other outcomes are fillers and are not compared.
        if (c.outcome != Outcome::Record) continue;
        EXPECT_EQ(judgement.success, c.success) << c.name;
        // Turned into JSON first, so that one column can hold both plain texts and lists of
        // entries.
        EXPECT_EQ(TestAnswer::valueJson(judgement.answer), c.answer) << c.name;
    }
}

}  // namespace
