#include "support/AppTest.h"

#include "platform/NotificationCenter.h"
#include "platform/Values.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/KeyboardFollower.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace platform;

namespace {

class RecordingFieldDelegate : public TextFieldDelegate {
public:
    bool textFieldShouldBeginEditing(TextField&) override { return allowBegin; }
    void textFieldDidBeginEditing(TextField&) override { events.push_back("begin"); }
    bool textFieldShouldEndEditing(TextField&) override { return allowEnd; }
    void textFieldDidEndEditing(TextField&) override { events.push_back("end"); }
    bool textFieldShouldChangeCharacters(TextField&, Range range, const std::string& replacement) override {
        changes.push_back({range, replacement});
        // No digits.
        return replacement.find_first_of("0123456789") == std::string::npos;
    }
    bool textFieldShouldReturn(TextField& field) override {
        events.push_back("return");
        field.resignFirstResponder();
        return true;
    }
    bool textFieldShouldClear(TextField&) override { return allowClear; }
    bool allowBegin = true, allowEnd = true, allowClear = true;
    std::vector<std::string> events;
    std::vector<std::pair<Range, std::string>> changes;
};

class TextInputTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Screen::mainScreen().reset();
        driver_ = std::make_unique<UiDriver>();
        screen_ = std::make_shared<ViewController>();
        driver_->show(screen_);
        for (auto* name : {kKeyboardWillShowNotification, kKeyboardDidShowNotification, kKeyboardWillHideNotification,
                           kKeyboardDidHideNotification}) {
            tokens_.push_back(NotificationCenter::defaultCenter().addObserver(name, [this](const Notification& n) {
                posted_.push_back(n.name);
                lastInfo_ = n.userInfo;
            }));
        }
    }
    void TearDown() override {
        tokens_.clear();
        driver_.reset();
        AppTest::TearDown();
    }
    std::shared_ptr<TextField> addField(Rect frame, const std::string& placeholder) {
        auto f = std::make_shared<TextField>(frame);
        f->setPlaceholder(placeholder);
        screen_->view()->addSubview(f);
        return f;
    }
    std::unique_ptr<UiDriver> driver_;
    std::shared_ptr<ViewController> screen_;
    std::vector<ObserverToken> tokens_;
    std::vector<std::string> posted_;
    nlohmann::json lastInfo_;
};

TEST_F(TextInputTest, TappingAFieldBringsTheKeyboardWithItsFrameAndSwitchingFieldsKeepsItUp) {
    auto name = addField({20, 100, 280, 30}, "Name");
    auto mail = addField({20, 140, 280, 30}, "Mail");
    ASSERT_TRUE(driver_->tap(driver_->byPlaceholder("Name")));
    EXPECT_TRUE(name->isFirstResponder());
    EXPECT_EQ(posted_, (std::vector<std::string>{kKeyboardWillShowNotification, kKeyboardDidShowNotification}));
    EXPECT_EQ(keyboardFrameFromUserInfo(lastInfo_, kKeyboardFrameEndUserInfoKey), Rect(0, 568 - 216, 320, 216));
    EXPECT_DOUBLE_EQ(lastInfo_[kKeyboardAnimationDurationUserInfoKey].get<double>(), 0.25);

    posted_.clear();
    ASSERT_TRUE(driver_->tap(mail));
    EXPECT_TRUE(mail->isFirstResponder());
    EXPECT_TRUE(posted_.empty());
    EXPECT_TRUE(Keyboard::shared().isVisible());

    mail->resignFirstResponder();
    EXPECT_EQ(posted_, (std::vector<std::string>{kKeyboardWillHideNotification, kKeyboardDidHideNotification}));
    EXPECT_EQ(keyboardFrameFromUserInfo(lastInfo_, kKeyboardFrameEndUserInfoKey).y(), 568);
}

TEST_F(TextInputTest, TheKeyboardCoversWhatLiesUnderIt) {
    auto low = addField({20, 500, 280, 30}, "Low");
    auto high = addField({20, 100, 280, 30}, "High");
    ASSERT_TRUE(driver_->tap(high));
    EXPECT_FALSE(driver_->tap(low));
    EXPECT_TRUE(high->isFirstResponder());
}

// The drawn keyboard's key with `title`, in window points.
std::optional<Rect> keyFrame(const std::string& title) {
    auto view = Keyboard::shared().view();
    if (!view) return std::nullopt;
    for (const auto& key : Keyboard::shared().keys())
        if (key.title == title) return view->convertRectTo(key.frame, nullptr);
    return std::nullopt;
}

TEST_F(TextInputTest, TheReturnKeyIsTitledByTheInputsKindInTheInterfaceLanguage) {
    struct Case {
        ReturnKeyType type;
        std::string chinese, english;
    };
    const Case cases[] = {
        {ReturnKeyType::Next, "下一项", "Next"}, {ReturnKeyType::Done, "完成", "Done"},
        {ReturnKeyType::Go, "前往", "Go"},       {ReturnKeyType::Search, "搜索", "Search"},
        {ReturnKeyType::Send, "发送", "Send"},   {ReturnKeyType::Default, "换行", "return"},
    };
    auto field = addField({20, 100, 280, 30}, "Field");
    auto notes = std::make_shared<TextView>(Rect{20, 140, 280, 60});
    screen_->view()->addSubview(notes);
    std::string language = "zh-Hans";
    Keyboard::shared().setLanguageSource([&] { return language; });
    for (const auto& c : cases) {
        for (const auto& [code, title] : {std::pair{"zh-Hans", c.chinese}, std::pair{"en", c.english}}) {
            language = code;
            // A text field and a text view; moving between them keeps the keyboard up and
            // changes its Return key.
            field->setReturnKeyType(c.type);
            notes->setReturnKeyType(c.type);
            ASSERT_TRUE(driver_->tap(field));
            EXPECT_TRUE(keyFrame(title)) << title;
            notes->becomeFirstResponder();
            EXPECT_TRUE(keyFrame(title)) << title;
            notes->resignFirstResponder();
        }
    }
    EXPECT_FALSE(Keyboard::shared().isVisible());
    Keyboard::shared().setLanguageSource(nullptr);
}

TEST_F(TextInputTest, TappingDrawnKeysTypesThem) {
    auto field = addField({20, 100, 280, 30}, "Name");
    auto d = std::make_shared<RecordingFieldDelegate>();
    field->setDelegate(d);
    d->events.clear();
    ASSERT_TRUE(driver_->tap(field));
    auto press = [&](const std::string& title) {
        auto frame = keyFrame(title);
        ASSERT_TRUE(frame) << "no key " << title;
        EXPECT_TRUE(driver_->tapPoint({frame->midX(), frame->midY()})) << title;
    };
    // Shift capitalises the next letter only; space, the digits and back.
    // (The delegate refuses digits.)
    for (auto* key : {"shift", "H", "i", "space", "x", "delete", "123", "-", "!", "ABC", "q"}) press(key);
    EXPECT_EQ(field->text(), "Hi -!q");
    EXPECT_TRUE(field->isFirstResponder());  // taps on the keyboard leave the caret where it is
    // A finger in the gap between two keys takes the nearer one.
    auto w = keyFrame("w"), e = keyFrame("e");
    driver_->tapPoint({w->maxX() + 1, w->midY()});
    driver_->tapPoint({e->minX() - 1, e->midY()});
    EXPECT_EQ(field->text(), "Hi -!qwe");
    press("return");
    EXPECT_EQ(d->events, (std::vector<std::string>{"begin", "return", "end"}));

    // A field for numbers opens on the digits.
    auto phone = addField({20, 140, 280, 30}, "Phone");
    phone->setKeyboardType(KeyboardType::NumbersAndPunctuation);
    ASSERT_TRUE(driver_->tap(phone));
    press("1");
    EXPECT_EQ(phone->text(), "1");
    EXPECT_TRUE(keyFrame("ABC"));
}

TEST_F(TextInputTest, TheKeyboardIsDrawnAsRowsOfKeys) {
    auto field = addField({20, 100, 280, 30}, "Name");
    field->setReturnKeyType(ReturnKeyType::Done);
    ASSERT_TRUE(driver_->tap(field));
    auto picture = Renderer::render(driver_->window(), {320, 568}, 2);
    auto pixel = [&](Point p) { return picture->colorAt(int(p.x * 2), int(p.y * 2)); };
    auto near = [](Color a, int r, int g, int b) {
        return std::abs(a.r * 255 - r) + std::abs(a.g * 255 - g) + std::abs(a.b * 255 - b) < 12;
    };
    auto keys = Keyboard::shared().keys();
    ASSERT_EQ(keys.size(), 10u + 9u + 1u + 7u + 1u + 3u);  // three rows of letters, shift, delete, the bottom row
    ASSERT_TRUE(keyFrame("q") && keyFrame("Done"));
    Rect q = *keyFrame("q"), done = *keyFrame("Done");
    // A white key face with a dark letter on it, on the keyboard's grey; the Return key of
    // a field that is done blue.
    EXPECT_TRUE(near(pixel({q.minX() + 2, q.minY() + 3}), 255, 255, 255));
    int dark = 0;
    for (double y = q.minY(); y < q.maxY(); y += 0.5)
        for (double x = q.minX(); x < q.maxX(); x += 0.5) dark += pixel({x, y}).r < 0.4;
    EXPECT_GT(dark, 10);
    EXPECT_TRUE(near(pixel({q.maxX() + 3, q.midY()}), 209, 213, 219));
    EXPECT_TRUE(near(pixel({done.minX() + 5, done.minY() + 5}), 0, 122, 255));
    // All the keys lie inside the keyboard, none over another.
    for (size_t i = 0; i < keys.size(); ++i) {
        const Rect& k = keys[i].frame;
        EXPECT_TRUE(k.minX() >= 0 && k.minY() >= 0 && k.maxX() <= 320 && k.maxY() <= 216) << keys[i].title;
        for (size_t j = i + 1; j < keys.size(); ++j)
            EXPECT_FALSE(keys[i].frame.intersects(keys[j].frame)) << keys[i].title << " " << keys[j].title;
    }
}

TEST_F(TextInputTest, TypingGoesThroughTheDelegateInUtf16Ranges) {
    auto field = addField({20, 100, 280, 30}, "Name");
    auto d = std::make_shared<RecordingFieldDelegate>();
    field->setDelegate(d);
    int changed = 0;
    field->addTarget(ControlEventEditingChanged, [&](Control&) { ++changed; });
    ASSERT_TRUE(driver_->tap(field));
    EXPECT_TRUE(driver_->type("a1😀b"));
    EXPECT_EQ(field->text(), "a😀b");
    EXPECT_EQ(changed, 3);
    ASSERT_EQ(d->changes.size(), 4u);
    EXPECT_EQ(d->changes[1].first, (Range{1, 0}));
    EXPECT_EQ(d->changes[3].first, (Range{3, 0}));  // the emoji took two code units

    // Backspace removes "b", then the whole emoji.
    driver_->type("\b\b");
    EXPECT_EQ(field->text(), "a");
    EXPECT_EQ(d->changes[4], (std::pair<Range, std::string>{{3, 1}, ""}));
    EXPECT_EQ(d->changes[5], (std::pair<Range, std::string>{{1, 2}, ""}));

    // Return asks the delegate, which closes the keyboard here.
    driver_->type("\n");
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(d->events, (std::vector<std::string>{"begin", "return", "end"}));
    // Keystrokes with nobody editing are dropped.
    EXPECT_FALSE(driver_->type("x"));
    EXPECT_EQ(field->text(), "a");
}

TEST_F(TextInputTest, DelegateCanRefuseBeginningEndingAndClearing) {
    auto field = addField({20, 100, 280, 30}, "Name");
    auto d = std::make_shared<RecordingFieldDelegate>();
    field->setDelegate(d);
    d->allowBegin = false;
    driver_->tap(field);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_TRUE(posted_.empty());

    d->allowBegin = true;
    driver_->tap(field);
    d->allowEnd = false;
    auto other = addField({20, 140, 280, 30}, "Other");
    driver_->tap(other);
    EXPECT_TRUE(field->isFirstResponder());

    field->setText("abc");
    d->allowClear = false;
    field->clearButtonTapped();
    EXPECT_EQ(field->text(), "abc");
    d->allowClear = true;
    field->clearButtonTapped();
    EXPECT_EQ(field->text(), "");
}

TEST_F(TextInputTest, SecureFieldsShowBullets) {
    auto field = addField({20, 100, 280, 30}, "Password");
    field->setSecureTextEntry(true);
    field->setText("pw😀");
    EXPECT_EQ(field->displayedText(), "\u2022\u2022\u2022");
    EXPECT_EQ(field->text(), "pw😀");
}

class NoNewlineTextDelegate : public TextViewDelegate {
public:
    bool textViewShouldChangeText(TextView& view, Range, const std::string& replacement) override {
        if (replacement == "\n") {
            view.resignFirstResponder();
            return false;
        }
        return true;
    }
    void textViewDidChange(TextView&) override { ++changes; }
    void textViewDidBeginEditing(TextView&) override { ++begins; }
    int changes = 0, begins = 0;
};

TEST_F(TextInputTest, TextViewGrowsWithItsLinesAndItsDelegateSeesReturn) {
    auto view = std::make_shared<TextView>(Rect(10, 100, 200, 60));
    screen_->view()->addSubview(view);
    view->setFont(Font::systemFontOfSize(14));
    double oneLine = view->contentSize().height;
    ASSERT_TRUE(driver_->tap(view));
    EXPECT_TRUE(view->isEditing());
    driver_->type("first\nsecond\nthird");
    EXPECT_EQ(view->text(), "first\nsecond\nthird");
    EXPECT_GT(view->contentSize().height, oneLine + 1.5 * Font::systemFontOfSize(14).lineHeight());
    Rect caret = view->caretRectForPosition(static_cast<long>(view->text().size()));
    EXPECT_GT(caret.y(), view->caretRectForPosition(0).y() + Font::systemFontOfSize(14).lineHeight());

    auto d = std::make_shared<NoNewlineTextDelegate>();
    view->setDelegate(d);
    driver_->type("!\n");
    EXPECT_EQ(view->text(), "first\nsecond\nthird!");
    EXPECT_EQ(d->changes, 1);
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_EQ(posted_.back(), kKeyboardDidHideNotification);

    view->setEditable(false);
    driver_->tap(view);
    EXPECT_FALSE(view->isEditing());
}

class RecordingSearchDelegate : public SearchBarDelegate {
public:
    bool searchBarShouldBeginEditing(SearchBar&) override { return allow; }
    void searchBarTextDidChange(SearchBar&, const std::string& text) override { texts.push_back(text); }
    void searchBarSearchButtonClicked(SearchBar& bar) override { searched.push_back(bar.text()); }
    void searchBarCancelButtonClicked(SearchBar&) override { ++cancels; }
    bool allow = true;
    std::vector<std::string> texts, searched;
    int cancels = 0;
};

TEST_F(TextInputTest, SearchBarReportsTypingSearchAndCancel) {
    auto bar = std::make_shared<SearchBar>(Rect(0, 64, 320, 44));
    bar->setPlaceholder("Search");
    bar->setShowsCancelButton(true);
    screen_->view()->addSubview(bar);
    auto d = std::make_shared<RecordingSearchDelegate>();
    bar->setDelegate(d);
    d->allow = false;
    driver_->tap(driver_->byPlaceholder("Search"));
    EXPECT_FALSE(bar->searchField()->isFirstResponder());
    d->allow = true;
    driver_->tap(driver_->byPlaceholder("Search"));
    driver_->type("li\n");
    EXPECT_EQ(d->texts, (std::vector<std::string>{"l", "li"}));
    EXPECT_EQ(d->searched, std::vector<std::string>{"li"});
    EXPECT_TRUE(driver_->tapText("Cancel"));
    EXPECT_EQ(d->cancels, 1);
}

}  // namespace

namespace {

// The desktop's editing keys on a field and on a text view: caret moves by character (a
// character outside the basic plane is one step), select all, copy, cut and paste through
// the general pasteboard and the input's own checks.
TEST_F(TextInputTest, EditingKeysMoveTheCaretAndUseThePasteboard) {
    auto field = addField({20, 100, 280, 30}, "Name");
    auto view = std::make_shared<TextView>(Rect(20, 150, 280, 80));
    screen_->view()->addSubview(view);
    for (TextInput* input : {static_cast<TextInput*>(field.get()), static_cast<TextInput*>(view.get())}) {
        SCOPED_TRACE(input == field.get() ? "field" : "text view");
        ASSERT_TRUE(driver_->tap(input == field.get() ? std::static_pointer_cast<View>(field)
                                                      : std::static_pointer_cast<View>(view)));
        driver_->type("a😀b");
        EXPECT_TRUE(Keyboard::edit(EditingKey::Left));
        EXPECT_EQ(input->inputSelection(), (Range{3, 0}));
        Keyboard::edit(EditingKey::Left);
        EXPECT_EQ(input->inputSelection(), (Range{1, 0}));  // over the emoji's two units
        driver_->type("x");
        EXPECT_EQ(fromUtf16(input->inputText()), "ax😀b");
        Keyboard::edit(EditingKey::Right);
        EXPECT_EQ(input->inputSelection(), (Range{4, 0}));
        Keyboard::edit(EditingKey::Home);
        driver_->type("<");
        Keyboard::edit(EditingKey::End);
        driver_->type(">");
        EXPECT_EQ(fromUtf16(input->inputText()), "<ax😀b>");

        Pasteboard::generalPasteboard().clear();
        Keyboard::edit(EditingKey::SelectAll);
        Keyboard::edit(EditingKey::Copy);
        EXPECT_EQ(Pasteboard::generalPasteboard().string(), "<ax😀b>");
        Keyboard::edit(EditingKey::Cut);
        EXPECT_EQ(fromUtf16(input->inputText()), "");
        Pasteboard::generalPasteboard().setString("粘贴");
        Keyboard::edit(EditingKey::Paste);
        Keyboard::edit(EditingKey::Paste);
        EXPECT_EQ(fromUtf16(input->inputText()), "粘贴粘贴");
    }
    // A secure field gives nothing away; with nobody editing the keys do nothing.
    field->setText("secret");
    field->setSecureTextEntry(true);
    ASSERT_TRUE(driver_->tap(field));
    Pasteboard::generalPasteboard().setString("before");
    Keyboard::edit(EditingKey::SelectAll);
    Keyboard::edit(EditingKey::Copy);
    EXPECT_EQ(Pasteboard::generalPasteboard().string(), "before");
    field->resignFirstResponder();
    EXPECT_FALSE(Keyboard::edit(EditingKey::Paste));
}

// A paste goes through the field's checks like typing: a refused one changes nothing.
TEST_F(TextInputTest, APasteTheDelegateRefusesLeavesTheFieldAsItWas) {
    auto field = addField({20, 100, 280, 30}, "Name");
    auto d = std::make_shared<RecordingFieldDelegate>();
    field->setDelegate(d);
    ASSERT_TRUE(driver_->tap(field));
    driver_->type("ab");
    Pasteboard::generalPasteboard().setString("12");
    Keyboard::edit(EditingKey::Paste);
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(d->changes.back(), (std::pair<Range, std::string>{{2, 0}, "12"}));
}

}  // namespace

namespace {

// A field and a text view with the same text, for cases that hold for both.
struct EditedInput {
    const char* name;
    std::shared_ptr<View> view;
    TextInput* input;
};

class TextEditingTest : public TextInputTest {
protected:
    std::vector<EditedInput> inputs(const std::string& text) {
        auto field = addField({20, 100, 280, 30}, "Name");
        field->setText(text);
        auto view = std::make_shared<TextView>(Rect(20, 150, 280, 80));
        view->setFont(Font::systemFontOfSize(17));
        view->setText(text);
        screen_->view()->addSubview(view);
        return {{"field", field, field.get()}, {"text view", view, view.get()}};
    }
    // The point of `view` (window points) at the caret before `position`.
    Point caretPoint(const EditedInput& in, long position) {
        Rect caret = dynamic_cast<TextField*>(in.view.get())
                         ? dynamic_cast<TextField*>(in.view.get())->caretRect(position)
                         : dynamic_cast<TextView*>(in.view.get())->caretRectForPosition(position);
        return in.view->convertPointTo({caret.x(), caret.midY()}, nullptr);
    }
};

// A click between two characters puts the caret there, at the glyph boundary nearest the
// click (Chinese and Latin alike); typing goes in there.
TEST_F(TextEditingTest, AClickBetweenTwoCharactersPutsTheCaretThere) {
    for (auto& in : inputs("abc你好def")) {
        SCOPED_TRACE(in.name);
        for (long position : {0L, 2L, 4L, 8L}) {
            // A little right of the boundary: still nearest it.
            Point at = caretPoint(in, position);
            driver_->tapPoint({at.x + 1.5, at.y});
            driver_->settle();  // no double tap with the next
            EXPECT_EQ(in.input->inputSelection(), (Range{position, 0})) << "at " << position;
        }
        Point at = caretPoint(in, 3);
        driver_->tapPoint({at.x - 1.5, at.y});
        driver_->type("X");
        EXPECT_EQ(fromUtf16(in.input->inputText()), "abcX你好def");
        driver_->settle();
    }
}

// Shift with the arrows, Home and End grows the selection from where it began and shrinks
// it back; Delete removes the character after the caret or the selection; Ctrl+Backspace
// the word before the caret.
TEST_F(TextEditingTest, ShiftKeysSelectAndDeleteKeysRemove) {
    for (auto& in : inputs("hello big world")) {
        SCOPED_TRACE(in.name);
        ASSERT_TRUE(driver_->tap(in.view));
        in.input->setInputSelection({6, 0});
        Keyboard::edit(EditingKey::SelectRight);
        Keyboard::edit(EditingKey::SelectRight);
        EXPECT_EQ(in.input->inputSelection(), (Range{6, 2}));
        Keyboard::edit(EditingKey::SelectLeft);
        EXPECT_EQ(in.input->inputSelection(), (Range{6, 1}));
        Keyboard::edit(EditingKey::SelectLeft);
        Keyboard::edit(EditingKey::SelectLeft);
        EXPECT_EQ(in.input->inputSelection(), (Range{5, 1}));  // past the anchor, the other way
        Keyboard::edit(EditingKey::SelectHome);
        EXPECT_EQ(in.input->inputSelection(), (Range{0, 6}));
        Keyboard::edit(EditingKey::SelectEnd);
        EXPECT_EQ(in.input->inputSelection(), (Range{6, 9}));
        Keyboard::edit(EditingKey::Delete);
        EXPECT_EQ(fromUtf16(in.input->inputText()), "hello ");
        Keyboard::edit(EditingKey::Home);
        Keyboard::edit(EditingKey::Delete);
        EXPECT_EQ(fromUtf16(in.input->inputText()), "ello ");
        Keyboard::edit(EditingKey::End);
        Keyboard::edit(EditingKey::Delete);  // nothing after the caret
        EXPECT_EQ(fromUtf16(in.input->inputText()), "ello ");
        driver_->type("again😀 now");
        Keyboard::edit(EditingKey::DeleteWordBackward);
        EXPECT_EQ(fromUtf16(in.input->inputText()), "ello again😀 ");
        Keyboard::edit(EditingKey::DeleteWordBackward);  // the space, then the emoji alone
        EXPECT_EQ(fromUtf16(in.input->inputText()), "ello again");
        Keyboard::edit(EditingKey::DeleteWordBackward);
        EXPECT_EQ(fromUtf16(in.input->inputText()), "ello ");
        Keyboard::edit(EditingKey::DeleteWordBackward);
        EXPECT_EQ(fromUtf16(in.input->inputText()), "");
        in.view->resignFirstResponder();
    }
}

// A double tap selects the word under it; a drag across a field selects what it crossed.
TEST_F(TextEditingTest, ADoubleTapSelectsTheWordAndADragSelectsInAField) {
    auto all = inputs("one two three");
    for (auto& in : all) {
        SCOPED_TRACE(in.name);
        driver_->settle();
        Point at = caretPoint(in, 5);
        driver_->tapPoint(at);
        driver_->tapPoint(at);
        EXPECT_EQ(in.input->inputSelection(), (Range{4, 3}));
        Keyboard::edit(EditingKey::Copy);
        EXPECT_EQ(Pasteboard::generalPasteboard().string(), "two");
    }
    driver_->settle();
    auto& field = all[0];
    ASSERT_TRUE(driver_->tap(field.view));
    driver_->settle();
    driver_->drag(caretPoint(field, 1), caretPoint(field, 7), 5, 0.02);
    EXPECT_EQ(field.input->inputSelection(), (Range{1, 6}));
}

// A long press in a field shows the edit menu: 选择 / 全选 / 粘贴 with no selection, then
// 剪切 / 复制 / 粘贴 over one; its items do what they say.
TEST_F(TextEditingTest, ALongPressShowsTheEditMenu) {
    Keyboard::shared().setLanguageSource([] { return std::string("zh-Hans"); });
    auto field = addField({20, 100, 280, 30}, "Name");
    field->setText("hello world");
    Pasteboard::generalPasteboard().setString("X");
    ASSERT_TRUE(driver_->longPress(field, 0.8));
    EXPECT_TRUE(field->isFirstResponder());
    auto titles = [] {
        std::vector<std::string> out;
        for (auto& item : MenuController::shared().menuItems()) out.push_back(item.title);
        return out;
    };
    ASSERT_TRUE(MenuController::shared().isMenuVisible());
    EXPECT_EQ(titles(), (std::vector<std::string>{"选择", "全选", "粘贴"}));
    ASSERT_TRUE(driver_->tapText("全选"));
    EXPECT_EQ(field->selectedRange(), (Range{0, 11}));
    driver_->settle();
    ASSERT_TRUE(driver_->longPress(field, 0.8));
    // The long press put the caret where the finger was: the selection went.
    EXPECT_EQ(titles(), (std::vector<std::string>{"选择", "全选", "粘贴"}));
    ASSERT_TRUE(driver_->tapText("粘贴"));
    EXPECT_NE(field->text().find('X'), std::string::npos);
    Keyboard::edit(EditingKey::SelectAll);
    Keyboard::shared().showEditMenu(field, field->caretRect(0));
    EXPECT_EQ(titles(), (std::vector<std::string>{"剪切", "复制", "粘贴"}));
    ASSERT_TRUE(driver_->tapText("剪切"));
    EXPECT_EQ(field->text(), "");
    Keyboard::shared().setLanguageSource(nullptr);
}

// Tab goes to the next text input of the screen in reading order, Shift+Tab back, round
// at the ends; a hidden one is passed over.
TEST_F(TextEditingTest, TabMovesToTheNextFieldOfTheScreen) {
    auto second = addField({20, 160, 280, 30}, "Second");
    auto first = addField({20, 100, 280, 30}, "First");
    auto hidden = addField({20, 130, 280, 30}, "Hidden");
    hidden->setHidden(true);
    auto third = std::make_shared<TextView>(Rect(20, 200, 280, 60));
    screen_->view()->addSubview(third);
    ASSERT_TRUE(driver_->tap(first));
    Keyboard::edit(EditingKey::NextField);
    EXPECT_TRUE(second->isFirstResponder());
    Keyboard::edit(EditingKey::NextField);
    EXPECT_TRUE(third->isFirstResponder());
    Keyboard::edit(EditingKey::NextField);
    EXPECT_TRUE(first->isFirstResponder());
    Keyboard::edit(EditingKey::PreviousField);
    EXPECT_TRUE(third->isFirstResponder());
    EXPECT_TRUE(Keyboard::shared().isVisible());
}

// The input edited takes the desktop's keys only while nothing lies over it: a sheet, an
// alert or a cover put on the window takes them as a modal dialog does, until it goes; the
// drawn keyboard, the edit menu and a strip such as a banner are no such layer.
TEST_F(TextInputTest, AnInputTakesTheKeysOnlyWhileNoLayerLiesOverIt) {
    struct Case {
        const char* what;
        std::function<std::function<void()>()> cover;  // puts the layer up; answers what takes it down
        bool covers;
    };
    const Case cases[] = {
        {"an action sheet",
         [] {
             auto sheet = ActionSheet::make("", {}, "取消", "", {"拍照"});
             sheet->showInView(nullptr);
             return [sheet] { sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false); };
         },
         true},
        {"an alert",
         [] {
             auto alert = AlertView::make("提示", "消息", {}, "确定");
             alert->show();
             return [alert] { alert->dismissWithClickedButtonIndex(0, false); };
         },
         true},
        {"a cover put on the window",
         [] {
             auto window = Window::keyWindowRef();
             auto cover = std::make_shared<View>(window->bounds());
             window->addSubview(cover);
             return [cover] { cover->removeFromSuperview(); };
         },
         true},
        {"a banner across the top",
         [] {
             auto banner = std::make_shared<View>(Rect(0, 20, 320, 40));
             Window::keyWindowRef()->addOverlayView(banner);
             return [banner] { banner->removeFromSuperview(); };
         },
         false},
        {"the edit menu",
         [this] {
             Keyboard::showEditMenu(screen_->view(), {20, 100, 280, 30});
             return [] { MenuController::shared().setMenuVisible(false); };
         },
         false},
    };
    auto field = addField({20, 100, 280, 30}, "Name");
    Pasteboard::generalPasteboard().setString("粘贴");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(driver_->tap(field));
        ASSERT_TRUE(Keyboard::shared().isVisible());
        EXPECT_EQ(Keyboard::inputTakingKeys(), field);
        auto takeDown = c.cover();
        EXPECT_TRUE(field->isFirstResponder());
        EXPECT_EQ(Keyboard::inputTakingKeys(), c.covers ? nullptr : field);
        takeDown();
        EXPECT_EQ(Keyboard::inputTakingKeys(), field);
    }
    field->resignFirstResponder();
    EXPECT_EQ(Keyboard::inputTakingKeys(), nullptr);
}

// Words are ICU's: Chinese split by its dictionary, punctuation, emoji and full-width signs
// segments of their own. Ctrl+Backspace takes one at a time from the end, Ctrl+Left stops
// where it would, Ctrl+Right at each one's end, and a double click selects the one under it.
TEST_F(TextEditingTest, WordKeysAndDoubleClicksGoByIcuWords) {
    struct Case {
        std::string text;
        std::vector<std::string> removed;  // by Ctrl+Backspace from the end, in order
    };
    const std::vector<Case> cases = {
        {"你好，世界。再见", {"再见", "。", "世界", "，", "你好"}},
        {"今天的春游照片", {"照片", "游", "春", "的", "今天"}},
        {"Hello世界 abc123", {"abc123", "世界 ", "Hello"}},
        {"好的😀👍🏽！ok", {"ok", "！", "👍🏽", "😀", "好的"}},
        {"ＡＢＣ１２３，全角", {"全角", "，", "ＡＢＣ１２３"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (auto& in : inputs(c.text)) {
            SCOPED_TRACE(in.name);
            ASSERT_TRUE(driver_->tap(in.view));
            const std::u16string whole = toUtf16(c.text);
            const long size = long(whole.size());
            // Ctrl+Left from the end stops at each piece's start, Ctrl+Right back at its end.
            std::vector<long> starts{size};
            for (const auto& piece : c.removed) starts.push_back(starts.back() - long(toUtf16(piece).size()));
            // Where the piece at starts[i] ends, before the spaces after it.
            auto endOf = [&](size_t i) {
                long end = starts[i - 1];
                while (end > starts[i] && whole[size_t(end - 1)] == u' ') --end;
                return end;
            };
            Keyboard::edit(EditingKey::End);
            for (size_t i = 1; i < starts.size(); ++i) {
                Keyboard::edit(EditingKey::WordLeft);
                EXPECT_EQ(in.input->inputSelection(), (Range{starts[i], 0})) << "word left " << i;
            }
            for (size_t i = starts.size() - 1; i > 0; --i) {
                Keyboard::edit(EditingKey::WordRight);
                EXPECT_EQ(in.input->inputSelection(), (Range{endOf(i), 0})) << "word right " << i;
                in.input->setInputSelection({starts[i - 1], 0});
            }
            // With Shift they select, from where the selection began.
            Keyboard::edit(EditingKey::End);
            Keyboard::edit(EditingKey::SelectWordLeft);
            Keyboard::edit(EditingKey::SelectWordLeft);
            EXPECT_EQ(in.input->inputSelection(), (Range{starts[2], size - starts[2]}));
            Keyboard::edit(EditingKey::SelectWordRight);
            EXPECT_EQ(in.input->inputSelection(), (Range{endOf(2), size - endOf(2)}));
            // A double click on each piece selects it (its spaces are not part of it).
            Keyboard::edit(EditingKey::End);
            for (size_t i = 1; i < starts.size(); ++i) {
                in.input->setInputSelection({starts[i], 0});
                Keyboard::edit(EditingKey::SelectWord);
                EXPECT_EQ(in.input->inputSelection(), (Range{starts[i], endOf(i) - starts[i]})) << c.removed[i - 1];
            }
            Keyboard::edit(EditingKey::End);
            std::u16string left = whole;
            for (const auto& piece : c.removed) {
                Keyboard::edit(EditingKey::DeleteWordBackward);
                left.resize(left.size() - toUtf16(piece).size());
                EXPECT_EQ(fromUtf16(in.input->inputText()), fromUtf16(left)) << "after taking " << piece;
            }
            in.view->resignFirstResponder();
            in.view->removeFromSuperview();
            driver_->settle();
        }
    }
}

// Ctrl+Z takes back what was typed (the whole run), pasted, cut or removed by Ctrl+Backspace,
// with the caret (or selection) as it was; Ctrl+Shift+Z makes it again, with the caret it
// left. A new change forgets what was undone.
TEST_F(TextEditingTest, UndoTakesBackEachEditWithItsCaretAndRedoMakesItAgain) {
    for (auto& in : inputs("")) {
        SCOPED_TRACE(in.name);
        ASSERT_TRUE(driver_->tap(in.view));
        auto state = [&] { return std::pair{fromUtf16(in.input->inputText()), in.input->inputSelection()}; };
        using State = std::pair<std::string, Range>;
        driver_->type("今天 good");
        const State typed = state();
        Pasteboard::generalPasteboard().setString("粘贴");
        in.input->setInputSelection({2, 0});
        Keyboard::edit(EditingKey::Paste);
        const State pasted = state();
        EXPECT_EQ(pasted, (State{"今天粘贴 good", {4, 0}}));
        in.input->setInputSelection({0, 2});
        Keyboard::edit(EditingKey::Cut);
        const State cut = state();
        EXPECT_EQ(cut.first, "粘贴 good");
        Keyboard::edit(EditingKey::End);
        Keyboard::edit(EditingKey::DeleteWordBackward);
        EXPECT_EQ(state(), (State{"粘贴 ", {3, 0}}));

        Keyboard::edit(EditingKey::Undo);
        EXPECT_EQ(state(), (State{cut.first, {7, 0}})) << "the caret after good, where Ctrl+Backspace was";
        Keyboard::edit(EditingKey::Undo);
        EXPECT_EQ(state(), (State{pasted.first, {0, 2}})) << "what was cut, selected again";
        Keyboard::edit(EditingKey::Undo);
        EXPECT_EQ(state(), (State{typed.first, {2, 0}}));
        Keyboard::edit(EditingKey::Undo);
        EXPECT_EQ(state(), (State{"", {0, 0}})) << "the typing, in one step";
        EXPECT_FALSE(in.input->undoEdit());

        Keyboard::edit(EditingKey::Redo);
        EXPECT_EQ(state(), typed) << "with the caret the typing left";
        Keyboard::edit(EditingKey::Redo);
        EXPECT_EQ(state(), pasted);
        // Something new: what was undone after it is gone.
        driver_->type("!");
        EXPECT_FALSE(in.input->redoEdit());
        Keyboard::edit(EditingKey::Undo);
        EXPECT_EQ(state(), pasted);
        // Backspaces in a row are one step.
        Keyboard::edit(EditingKey::End);
        driver_->type("\b\b\b");
        Keyboard::edit(EditingKey::Undo);
        EXPECT_EQ(state(), (State{pasted.first, {long(toUtf16(pasted.first).size()), 0}}));
        // Text set in code while the person edits (a screen's own change) is a step too; set
        // when nobody edits, it starts the history anew.
        auto setText = [&](const std::string& text) {
            if (auto* field = dynamic_cast<TextField*>(in.view.get())) field->setText(text);
            else dynamic_cast<TextView*>(in.view.get())->setText(text);
        };
        setText("set");
        Keyboard::edit(EditingKey::Undo);
        EXPECT_EQ(fromUtf16(in.input->inputText()), pasted.first);
        in.view->resignFirstResponder();
        setText("again");
        ASSERT_TRUE(driver_->tap(in.view));
        EXPECT_FALSE(in.input->undoEdit());
        EXPECT_EQ(fromUtf16(in.input->inputText()), "again");
        in.view->resignFirstResponder();
    }
}

// An undo is a change its listeners hear of (a screen counting characters or sizing its
// input), and asks nobody: a delegate that refuses digits does not keep a pasted-over text
// from coming back.
TEST_F(TextInputTest, AnUndoIsHeardAsAChange) {
    auto field = addField({20, 100, 280, 30}, "Name");
    auto d = std::make_shared<RecordingFieldDelegate>();
    field->setDelegate(d);
    int changes = 0;
    field->addTarget(ControlEventEditingChanged, [&](Control&) { ++changes; });
    ASSERT_TRUE(driver_->tap(field));
    driver_->type("ab");
    Keyboard::edit(EditingKey::SelectAll);
    Keyboard::edit(EditingKey::Cut);
    changes = 0;
    const size_t asked = d->changes.size();
    EXPECT_TRUE(Keyboard::edit(EditingKey::Undo));
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(d->changes.size(), asked);
}

// Emptied by its clear button, a field can have its text back with Ctrl+Z (and lose it again
// with Ctrl+Shift+Z); a field that empties itself as editing begins starts its history then,
// and never brings back the text it had before.
TEST_F(TextInputTest, TheClearButtonIsAStepUndoTakesBack) {
    auto field = addField({20, 100, 280, 30}, "Name");
    field->setClearButtonMode(TextFieldViewMode::WhileEditing);
    ASSERT_TRUE(driver_->tap(field));
    driver_->type("abc");
    ASSERT_TRUE(field->isClearButtonShown());
    ASSERT_TRUE(driver_->tapPoint(field->convertPointTo({field->bounds().width() - 10, 15}, nullptr)));
    ASSERT_EQ(field->text(), "");
    EXPECT_TRUE(Keyboard::edit(EditingKey::Undo));
    EXPECT_EQ(field->text(), "abc");
    EXPECT_EQ(field->inputSelection(), (Range{3, 0}));
    Keyboard::edit(EditingKey::Redo);
    EXPECT_EQ(field->text(), "");
    driver_->type("x");
    Keyboard::edit(EditingKey::Undo);
    Keyboard::edit(EditingKey::Undo);
    EXPECT_EQ(field->text(), "abc") << "the typing after the clearing, then the clearing";
    field->resignFirstResponder();

    auto fresh = addField({20, 140, 280, 30}, "Fresh");
    ASSERT_TRUE(driver_->tap(fresh));
    driver_->type("old");
    fresh->resignFirstResponder();
    fresh->setClearsOnBeginEditing(true);
    ASSERT_TRUE(driver_->tap(fresh));
    EXPECT_EQ(fresh->text(), "");
    driver_->type("new");
    Keyboard::edit(EditingKey::Undo);
    EXPECT_EQ(fresh->text(), "");
    EXPECT_FALSE(fresh->undoEdit()) << "the text from before editing began came back";
    EXPECT_EQ(fresh->text(), "");
}

// Up and Down move between the lines of a text view, keeping to the column they began in;
// from the first line Up goes to the start, from the last Down to the end. A field has one
// line: they leave its caret.
TEST_F(TextEditingTest, UpAndDownMoveBetweenTheLinesOfATextView) {
    auto view = std::make_shared<TextView>(Rect(20, 150, 280, 120));
    view->setFont(Font::systemFontOfSize(17));
    view->setText("first line here\nab\nfirst line here");
    screen_->view()->addSubview(view);
    ASSERT_TRUE(driver_->tap(view));
    view->setSelectedRange({11, 0});  // "first line |here"
    Keyboard::edit(EditingKey::Down);
    EXPECT_EQ(view->selectedRange(), (Range{18, 0})) << "the end of the short line";
    Keyboard::edit(EditingKey::Down);
    EXPECT_EQ(view->selectedRange(), (Range{30, 0})) << "back in the first column";
    Keyboard::edit(EditingKey::Down);
    EXPECT_EQ(view->selectedRange(), (Range{34, 0})) << "the end";
    Keyboard::edit(EditingKey::SelectUp);
    EXPECT_EQ(view->selectedRange(), (Range{18, 16}));
    Keyboard::edit(EditingKey::Up);
    Keyboard::edit(EditingKey::Up);
    Keyboard::edit(EditingKey::Up);
    EXPECT_EQ(view->selectedRange(), (Range{0, 0})) << "the start";

    auto field = addField({20, 100, 280, 30}, "Name");
    ASSERT_TRUE(driver_->tap(field));
    driver_->type("one line");
    Keyboard::edit(EditingKey::Up);
    EXPECT_EQ(field->selectedRange(), (Range{8, 0}));
}

// A right click is a long press with no hold: in a field the edit menu shows at once; on a
// view with a long press recognizer it begins; on a button nothing happens, not even a tap.
TEST_F(TextEditingTest, AHeldTouchDoesWhatALongPressDoes) {
    Keyboard::shared().setLanguageSource([] { return std::string("zh-Hans"); });
    auto field = addField({20, 100, 280, 30}, "Name");
    field->setText("hello");
    driver_->window().touchBegan(driver_->centerOf(*field), 7);
    EXPECT_TRUE(driver_->window().touchHeld(7));
    driver_->window().touchEnded(driver_->centerOf(*field), 7);
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(MenuController::shared().isMenuVisible());
    MenuController::shared().setMenuVisible(false);
    field->resignFirstResponder();
    driver_->settle();

    auto bubble = std::make_shared<View>(Rect(20, 200, 200, 60));
    int began = 0;
    auto press = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& g) {
        if (g.state() == GestureState::Began) ++began;
    });
    press->setMinimumPressDuration(1.3);
    bubble->addGestureRecognizer(press);
    screen_->view()->addSubview(bubble);
    driver_->window().touchBegan(driver_->centerOf(*bubble), 8);
    EXPECT_TRUE(driver_->window().touchHeld(8));
    EXPECT_EQ(began, 1);
    driver_->window().touchEnded(driver_->centerOf(*bubble), 8);
    driver_->settle();
    EXPECT_EQ(began, 1);

    auto button = std::make_shared<Button>(Rect(20, 300, 100, 40));
    int tapped = 0;
    button->addTarget(ControlEventTouchUpInside, [&](Control&) { ++tapped; });
    screen_->view()->addSubview(button);
    driver_->window().touchBegan(driver_->centerOf(*button), 9);
    EXPECT_FALSE(driver_->window().touchHeld(9));
    driver_->window().touchCancelled(9);
    EXPECT_EQ(tapped, 0);
    Keyboard::shared().setLanguageSource(nullptr);
}

// Typing on a physical keyboard lowers the drawn one: the screens hear it go and inputs
// edited after it bring it no more, until it is brought back (at once over the input being
// edited), by F8 or a click where it would be on nothing of the screen's.
TEST_F(TextInputTest, PhysicalKeysLowerTheDrawnKeyboardUntilItIsBroughtBack) {
    auto name = addField({20, 100, 280, 30}, "Name");
    auto low = addField({20, 520, 280, 30}, "Low");
    auto button = std::make_shared<Button>(Rect(20, 400, 100, 40));
    screen_->view()->addSubview(button);
    auto tapped = std::make_shared<View>(Rect(160, 400, 60, 40));
    tapped->addGestureRecognizer(std::make_shared<TapGestureRecognizer>());
    screen_->view()->addSubview(tapped);
    auto scroll = std::make_shared<ScrollView>(Rect(200, 455, 120, 55));
    screen_->view()->addSubview(scroll);
    ASSERT_TRUE(driver_->tap(name));
    ASSERT_TRUE(Keyboard::shared().isVisible());
    posted_.clear();
    Keyboard::shared().physicalKeysTyped();
    EXPECT_FALSE(Keyboard::shared().isVisible());
    EXPECT_FALSE(Keyboard::shared().view());
    EXPECT_EQ(posted_, (std::vector<std::string>{kKeyboardWillHideNotification, kKeyboardDidHideNotification}));
    EXPECT_TRUE(name->isFirstResponder());
    EXPECT_TRUE(Keyboard::shared().isLoweredUnderInput());
    // The field under where the keyboard was takes a tap now; no keyboard comes with it.
    posted_.clear();
    ASSERT_TRUE(driver_->tap(low));
    EXPECT_TRUE(low->isFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());
    EXPECT_TRUE(posted_.empty());
    // A click there on a control or an input is the screen's; on bare ground it brings the
    // keyboard back.
    EXPECT_FALSE(Keyboard::shared().bringBackByClickAt(driver_->centerOf(*button)));
    EXPECT_FALSE(Keyboard::shared().bringBackByClickAt(driver_->centerOf(*low)));
    EXPECT_FALSE(Keyboard::shared().bringBackByClickAt(driver_->centerOf(*tapped)));
    EXPECT_FALSE(Keyboard::shared().bringBackByClickAt({160, 300})) << "above where the keyboard would be";
    EXPECT_TRUE(Keyboard::shared().bringBackByClickAt(driver_->centerOf(*scroll))) << "a scroll takes drags, not clicks";
    EXPECT_TRUE(Keyboard::shared().isVisible());
    EXPECT_EQ(posted_, (std::vector<std::string>{kKeyboardWillShowNotification, kKeyboardDidShowNotification}));
    // Lowered again with nobody editing: the next input edited shows none until brought back.
    Keyboard::shared().physicalKeysTyped();
    low->resignFirstResponder();
    EXPECT_FALSE(Keyboard::shared().bringBackByClickAt({100, 480}));
    ASSERT_TRUE(driver_->tap(name));
    EXPECT_FALSE(Keyboard::shared().isVisible());
    Keyboard::shared().bringBack();
    EXPECT_TRUE(Keyboard::shared().isVisible());
}

// A paste much longer than the text view leaves the caret's line in sight, and so does
// typing after it; a field slides its text so the caret stays inside it.
TEST_F(TextEditingTest, TheCaretStaysInViewWhileTypingAndPasting) {
    auto view = std::make_shared<TextView>(Rect(20, 150, 280, 60));
    screen_->view()->addSubview(view);
    ASSERT_TRUE(driver_->tap(view));
    std::string longText;
    for (int i = 0; i < 2000; ++i) longText += char('a' + i % 26);
    Pasteboard::generalPasteboard().setString(longText);
    Keyboard::edit(EditingKey::Paste);
    driver_->type("\nz");
    auto shows = [&](const Rect& caret) {
        const double top = view->contentOffset().y, bottom = top + view->bounds().height();
        return caret.minY() >= top - 0.5 && caret.maxY() <= bottom + 0.5;
    };
    EXPECT_GT(view->contentOffset().y, 100);
    EXPECT_TRUE(shows(view->caretRectForPosition(view->selectedRange().location)));
    Keyboard::edit(EditingKey::Home);
    EXPECT_TRUE(shows(view->caretRectForPosition(0)));

    auto field = addField({20, 100, 100, 30}, "Short");
    ASSERT_TRUE(driver_->tap(field));
    driver_->type("a long line that is much wider than the field");
    Rect caret = field->caretRect(field->selectedRange().location);
    EXPECT_GT(caret.x(), 50);
    EXPECT_LE(caret.maxX(), field->textRect().maxX() + 0.5);
    Keyboard::edit(EditingKey::Home);
    EXPECT_GE(field->caretRect(0).x(), field->textRect().x() - 0.5);
}

// A bar that follows the keyboard sits on it when it comes up, at the screen's bottom when
// it goes down while the bar's input is still edited (a physical keyboard), and where the
// screen puts it when the editing ends (not here); given the focus while the keyboard stays
// down, or is up already for another input, the bar sits on the keyboard as it stands, once.
TEST_F(TextInputTest, AFollowerSitsItsBarOnTheKeyboardAsItComesAndGoes) {
    auto other = addField({20, 100, 280, 30}, "Other");
    auto bar = addField({20, 500, 280, 30}, "Bar");
    std::vector<Rect> sat;
    KeyboardFollower follower;
    follower.follow([&]() -> std::shared_ptr<View> { return bar; }, [&](const Rect& frame) { sat.push_back(frame); });
    const Rect up(0, 568 - 216, 320, 216), down(0, 568, 320, 0);
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<Rect> sits;
    };
    const std::vector<Step> steps = {
        {"focus with the keyboard coming up", [&] { follower.focus(*bar); }, {up}},
        {"a physical key while the bar is edited", [&] { Keyboard::shared().physicalKeysTyped(); }, {down}},
        {"F8 brings the keyboard back", [&] { Keyboard::shared().bringBack(); }, {up}},
        {"the editing ends", [&] { bar->resignFirstResponder(); }, {}},
        {"focus with the keyboard lowered", [&] {
             Keyboard::shared().physicalKeysTyped();
             follower.focus(*bar);
         }, {down}},
        {"another input lowers it", [&] {
             Keyboard::shared().bringBack();
             sat.clear();
             other->becomeFirstResponder();
             Keyboard::shared().physicalKeysTyped();
         }, {}},
        {"focus with the keyboard up for another input", [&] {
             Keyboard::shared().bringBack();
             sat.clear();
             follower.focus(*bar);
         }, {up}},
        {"stopped", [&] {
             follower.stop();
             Keyboard::shared().physicalKeysTyped();
             Keyboard::shared().bringBack();
         }, {}},
    };
    for (const auto& step : steps) {
        sat.clear();
        step.act();
        EXPECT_EQ(sat, step.sits) << step.what;
    }
}

// Ctrl+Delete takes the word after the caret (the spaces before it with it) or the
// selection; a triple click selects the whole of a field and the paragraph of a text view,
// its line break with it.
TEST_F(TextEditingTest, CtrlDeleteTakesTheNextWordAndATripleClickTheParagraph) {
    for (auto& in : inputs("hello big world")) {
        SCOPED_TRACE(in.name);
        ASSERT_TRUE(driver_->tap(in.view));
        in.input->setInputSelection({5, 0});
        Keyboard::edit(EditingKey::DeleteWordForward);
        EXPECT_EQ(fromUtf16(in.input->inputText()), "hello world");
        in.input->setInputSelection({0, 2});
        Keyboard::edit(EditingKey::DeleteWordForward);
        EXPECT_EQ(fromUtf16(in.input->inputText()), "llo world");
        in.input->setInputSelection({9, 0});
        Keyboard::edit(EditingKey::DeleteWordForward);  // nothing after the caret
        EXPECT_EQ(fromUtf16(in.input->inputText()), "llo world");
        Keyboard::edit(EditingKey::Undo);
        EXPECT_EQ(fromUtf16(in.input->inputText()), "hello world");
        in.view->resignFirstResponder();
    }
    driver_->settle();
    auto all = inputs("first line\nsecond 段落 here\nthird");
    for (auto& in : all) {
        SCOPED_TRACE(in.name);
        const bool field = dynamic_cast<TextField*>(in.view.get()) != nullptr;
        ASSERT_TRUE(driver_->tap(in.view));
        driver_->settle();
        const Point at = caretPoint(in, field ? 3 : 14);
        for (int i = 0; i < 3; ++i) driver_->tapPoint(at);
        EXPECT_EQ(in.input->inputSelection(), (field ? Range{0, 31} : Range{11, 15}));
        driver_->settle();
    }
    // At the end of the text, the last paragraph, which has no line break after it.
    auto& view = all[1];
    view.input->setInputSelection({31, 0});
    Keyboard::edit(EditingKey::SelectParagraph);
    EXPECT_EQ(view.input->inputSelection(), (Range{26, 5}));
}

// An input shows each line of its text whole or not at all, at any height: one line in a
// box shorter than a line and its insets (its insets give way), and after a paste of many
// lines, scrolled to its end, the lines at its edges. Each line's ink is compared with the
// same line drawn in a box tall enough for all of them.
TEST_F(TextEditingTest, AnInputShowsEveryLineWholeOrNotAtAll) {
    // The last of them ends in Chinese: the caret stands in a run of the fallback font.
    const std::string oneLine = "你好 Agjpq", many = "第一行文字 gjpq\n第二行 Ag\n第三行文字很长一些\n最后一行 yg",
                      chinese = "第一段\n第二段内容\n第三段";
    const Font font = Font::systemFontOfSize(16);
    constexpr double kScale = 2, kWidth = 200;
    auto inkOf = [&](const Image& image, double top, double bottom) {
        int n = 0;
        for (int y = std::max(0, int(top * kScale)); y < std::min(image.pixelHeight(), int(bottom * kScale)); ++y)
            for (int x = 0; x < image.pixelWidth(); ++x)
                if ((image.pixelAt(x, y) & 0xff) < 128) ++n;
        return n;
    };
    // The ink of each line of `text` as the input of `height` shows it (with the caret at
    // the end, as after a paste), line by line in the lines' own places.
    auto linesInk = [&](const std::string& text, double height) {
        auto box = std::make_shared<View>(Rect(0, 0, kWidth, height));
        auto view = std::make_shared<TextView>(Rect(0, 0, kWidth, height));
        view->setFont(font);
        box->addSubview(view);
        screen_->view()->addSubview(box);
        EXPECT_TRUE(view->becomeFirstResponder());
        Keyboard::paste(text);
        view->resignFirstResponder();  // the caret is not ink of a line
        auto image = Renderer::render(*box, {kWidth, height}, kScale);
        const double top = view->caretRectForPosition(0).y() - view->contentOffset().y;
        std::vector<int> ink;
        for (const auto& [lineTop, lineBottom] :
             TextLayoutGeometry(toUtf16(text), font.withEvenLines(), kWidth - 10).lineExtents())
            ink.push_back(inkOf(*image, top + lineTop, top + lineBottom));
        box->removeFromSuperview();
        return ink;
    };
    for (const auto& text : {oneLine, many, chinese}) {
        const std::vector<int> whole = linesInk(text, 200);
        for (double height : {26.0, 32.0, 45.0, 62.0, 76.0}) {
            SCOPED_TRACE("height " + std::to_string(height) + ", " + text);
            const std::vector<int> shown = linesInk(text, height);
            ASSERT_EQ(shown.size(), whole.size());
            for (size_t i = 0; i < shown.size(); ++i) {
                EXPECT_GT(whole[i], 50);
                const bool none = shown[i] == 0, all = std::abs(shown[i] - whole[i]) <= whole[i] / 10;
                EXPECT_TRUE(none || all) << "line " << i << ": " << shown[i] << " of " << whole[i] << " ink";
            }
            // The last line, where the caret was, always shows.
            EXPECT_GT(shown.back(), whole.back() * 9 / 10);
        }
    }
}

// What the desktop's input method composes shows in the input being edited until it is
// typed or taken back, is none of the input's text, goes when the editing ends, and never
// reaches a password.
TEST_F(TextInputTest, ACompositionShowsWhileEditingAndNeverInAPassword) {
    auto field = std::make_shared<TextField>(Rect(10, 100, 200, 30));
    auto password = std::make_shared<TextField>(Rect(10, 140, 200, 30));
    password->setSecureTextEntry(true);
    auto view = std::make_shared<TextView>(Rect(10, 180, 200, 60));
    for (auto v : std::initializer_list<std::shared_ptr<View>>{field, password, view}) screen_->view()->addSubview(v);
    struct Case {
        const char* what;
        TextInput* input;
        View* asView;
        std::u16string shown;
    } cases[] = {{"a field", field.get(), field.get(), u"你好"},
                 {"a password", password.get(), password.get(), u""},
                 {"a text view", view.get(), view.get(), u"你好"}};
    for (const auto& c : cases) {
        c.input->setComposition(u"你好", 1);
        EXPECT_EQ(c.input->composition(), u"") << c.what << " composes while not edited";
        ASSERT_TRUE(c.asView->becomeFirstResponder()) << c.what;
        c.input->setComposition(u"你好", 1);
        EXPECT_EQ(c.input->composition(), c.shown) << c.what;
        EXPECT_EQ(c.input->inputText(), u"") << c.what << ": the composition went into the text";
        c.asView->resignFirstResponder();
        EXPECT_EQ(c.input->composition(), u"") << c.what << " keeps its composition after the editing";
    }
    const Composition composing{u"你好", 1};
    EXPECT_EQ(composing.shownIn(u"abcd", {1, 2}), u"a你好d");
    EXPECT_EQ(composing.caretIn({1, 2}), 2);
}

// An input's lines are all one height whatever their script: the box a line of Chinese (or
// of Chinese and Latin) needs is the one a Latin line needs, and lines of both follow each
// other a line's height apart (a fallback font neither makes its line taller nor pushes the
// next one down).
TEST_F(TextEditingTest, AnInputsLinesAreOneHeightWhateverTheirScript) {
    const Font font = Font::systemFontOfSize(16);
    auto view = std::make_shared<TextView>(Rect(0, 0, 180, 32));
    view->setFont(font);
    screen_->view()->addSubview(view);
    view->setText("Agjpq");
    const double latin = view->textHeight();
    const double line = font.withEvenLines().laidLineHeight();
    EXPECT_EQ(latin, 16 + line);
    for (const std::string text : {"你好世界", "好", "ab中文gy", "「你好」，ok。", "😀 ok"}) {
        view->setText(text);
        EXPECT_EQ(view->textHeight(), latin) << text;
    }
    const std::string lines = "Agjpq\n中文字\nab中文gy\n第四行 jq\n末";
    const auto extents = TextLayoutGeometry(toUtf16(lines), font.withEvenLines(), 170).lineExtents();
    ASSERT_EQ(extents.size(), 5u);
    for (size_t i = 0; i < extents.size(); ++i) {
        EXPECT_NEAR(extents[i].second - extents[i].first, line, 0.05) << "line " << i;
        if (i > 0) {
            EXPECT_NEAR(extents[i].first, extents[i - 1].second, 0.05) << "line " << i;
        }
    }
    view->setText(lines);
    EXPECT_EQ(view->textHeight(), 16 + 5 * line);
}

// At the chat input's tallest (76 points, a font of 16), Chinese text longer than the box
// shows three whole lines filling it between its insets: its lines are as tall as Latin
// ones, 20 points, so no third line is left out as an empty band.
TEST_F(TextEditingTest, AnInputAtItsTallestShowsAsManyLinesOfChineseAsOfLatin) {
    constexpr double kScale = 2, kWidth = 180, kHeight = 76;
    auto box = std::make_shared<View>(Rect(0, 0, kWidth, kHeight));
    auto view = std::make_shared<TextView>(Rect(0, 0, kWidth, kHeight));
    view->setFont(Font::systemFontOfSize(16));
    box->addSubview(view);
    screen_->view()->addSubview(box);
    ASSERT_TRUE(view->becomeFirstResponder());
    Keyboard::paste("第一行的字\n第二行的字\n第三行的字\n第四行的字\n第五行的字");
    view->resignFirstResponder();  // the caret is not ink of a line
    auto image = Renderer::render(*box, {kWidth, kHeight}, kScale);
    // The rows (in points from the top) with ink, and the runs of them: one a line.
    std::vector<std::pair<double, double>> inkLines;
    for (int y = 0; y < image->pixelHeight(); ++y) {
        bool ink = false;
        for (int x = 0; x < image->pixelWidth() && !ink; ++x) ink = (image->pixelAt(x, y) & 0xff) < 128;
        if (!ink) continue;
        const double at = y / kScale;
        if (!inkLines.empty() && at - inkLines.back().second <= 1.5 / kScale) inkLines.back().second = at;
        else inkLines.push_back({at, at});
    }
    EXPECT_EQ(inkLines.size(), 3u) << "the box shows " << inkLines.size() << " lines of ink";
    // Three lines fill the box between its insets: no empty band below the last.
    if (!inkLines.empty()) {
        EXPECT_LT(kHeight - inkLines.back().second, 8 + 6);
    }
    box->removeFromSuperview();
}

// The pasteboard is the desktop's clipboard when one is given: a copy writes to it and a
// read asks it (the in-process text does not stand in); without one it keeps its own.
TEST(PasteboardTest, ADesktopClipboardTakesEveryWriteAndAnswersEveryRead) {
    auto& board = Pasteboard::generalPasteboard();
    board.clear();
    std::vector<std::string> written;
    std::optional<std::string> desktop = "from elsewhere";
    board.setDesktopClipboard({[&](const std::string& text) { written.push_back(text); }, [&] { return desktop; }});
    EXPECT_EQ(board.string(), "from elsewhere");
    board.setString("copied");
    EXPECT_EQ(written, std::vector<std::string>{"copied"});
    // Another program took the clipboard since: its text is what pastes.
    EXPECT_EQ(board.string(), "from elsewhere");
    desktop.reset();
    EXPECT_FALSE(board.hasString());
    board.setDesktopClipboard({});
    EXPECT_EQ(board.string(), "copied");
    board.clear();
}

}  // namespace
