/*
 * Runs the on-screen keyboard: lays out its keys, draws them in an overlay on the key window, and
 * feeds text and editing commands to the first responder when that is a TextInput. A touch goes
 * from KeyboardView through keyAt and press to type, while editing commands, the edit menu's among
 * them, go through edit. Three flags decide whether it shows: requested_ (an input wants it),
 * lowered_ (physical keys are in use) and visible_ (it is up now). Keys are laid out anew for each
 * use, so a key pointer lives only as long as the list it was found in.
 */
#include "platform/ui/Keyboard.h"

#include "platform/ui/InterfaceLanguage.h"

#include "platform/NotificationCenter.h"
#include "platform/Values.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/Control.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace platform {

namespace {
const Color kKeyboardBackground = Color::rgb255(209, 213, 219);
const Color kLetterKey = Color::whiteColor();
const Color kFunctionKey = Color::rgb255(171, 178, 188);
const Color kKeyShadow = Color::rgb255(136, 138, 142);
const Color kActionKey = Color::rgb255(0, 122, 255);
const Color kKeyTitle = Color::black();

// The keyboard overlay: draws the keys the keyboard lays out and types the key a finger
// lifts on. Touches stay here, so the field under it keeps the caret.
class KeyboardView : public View {
public:
    explicit KeyboardView(const Rect& frame) : View(frame) { setBackgroundColor(kKeyboardBackground); }
    std::string className() const override { return "Keyboard"; }

    void draw(GraphicsContext& context, const Rect&) override {
        auto keys = Keyboard::shared().keys();
        for (size_t i = 0; i < keys.size(); ++i) drawKey(context, keys[i], static_cast<int>(i) == pressed_);
    }

    void touchesBegan(const Touches& touches) override { track(touches); }
    void touchesMoved(const Touches& touches) override { track(touches); }
    void touchesCancelled(const Touches&) override { setPressed(-1); }
    // The key is looked up again where the finger lifts, and keys must outlive the press because
    // key points into it. The highlight goes first: the press may switch layers, and an index from
    // the old layer would then light a different key.
    void touchesEnded(const Touches& touches) override {
        auto& keyboard = Keyboard::shared();
        auto keys = keyboard.keys();
        const KeyboardKey* key =
            touches.empty() ? nullptr : keyboard.keyAt(keys, touches.front()->locationInView(this));
        setPressed(-1);
        if (key) keyboard.press(*key);
    }

private:
    void track(const Touches& touches) {
        if (touches.empty()) return;
        auto keys = Keyboard::shared().keys();
        const KeyboardKey* key = Keyboard::shared().keyAt(keys, touches.front()->locationInView(this));
        setPressed(key ? static_cast<int>(key - keys.data()) : -1);
    }
    void setPressed(int index) {
        if (index == pressed_) return;
        pressed_ = index;
        setNeedsDisplay();
    }

    static void drawKey(GraphicsContext& context, const KeyboardKey& key, bool pressed) {
        using Kind = KeyboardKey::Kind;
        bool light = key.kind == Kind::Character || key.kind == Kind::Space;
        Color face = light ? kLetterKey : kFunctionKey;
        Color ink = kKeyTitle;
        // A lit return key is blue with a white title; a lit shift is white like a letter key. The
        // pressed colours come after and win over both.
        if (key.lit) {
            face = key.kind == Kind::Return ? kActionKey : kLetterKey;
            if (key.kind == Kind::Return) ink = Color::whiteColor();
        }
        if (pressed) {
            face = light ? kFunctionKey : kLetterKey;
            ink = kKeyTitle;
        }

        context.setFillColor(kKeyShadow);
        context.fillRoundedRect(key.frame.offsetBy(0, 1), 5);
        context.setFillColor(face);
        context.fillRoundedRect(key.frame, 5);

        if (key.kind == Kind::Shift) return drawShiftArrow(context, key.frame, ink);
        if (key.kind == Kind::Backspace) return drawBackspace(context, key.frame, ink);
        Font font = key.kind == Kind::Character ? Font::systemFontOfSize(22) : Font::systemFontOfSize(15);
        Size size = TextMeasure::sizeWithFont(key.title, font);
        context.drawTextAt(key.title, {key.frame.midX() - size.width / 2, key.frame.midY() - size.height / 2}, font,
                           ink);
    }

    static void drawShiftArrow(GraphicsContext& context, const Rect& f, const Color& ink) {
        double cx = f.midX(), top = f.midY() - 9, w = 8, stem = 4;
        context.setFillColor(ink);
        context.beginPath();
        context.moveTo({cx, top});
        context.lineTo({cx + w, top + 9});
        context.lineTo({cx + stem, top + 9});
        context.lineTo({cx + stem, top + 17});
        context.lineTo({cx - stem, top + 17});
        context.lineTo({cx - stem, top + 9});
        context.lineTo({cx - w, top + 9});
        context.closePath();
        context.fillPath();
    }

    static void drawBackspace(GraphicsContext& context, const Rect& f, const Color& ink) {
        double cx = f.midX() + 2, cy = f.midY(), h = 7;
        context.setStrokeColor(ink);
        context.setLineWidth(1.5);
        context.beginPath();
        context.moveTo({cx - 12, cy});
        context.lineTo({cx - 5, cy - h});
        context.lineTo({cx + 9, cy - h});
        context.lineTo({cx + 9, cy + h});
        context.lineTo({cx - 5, cy + h});
        context.closePath();
        context.strokePath();
        context.beginPath();
        context.moveTo({cx - 2, cy - 3.5});
        context.lineTo({cx + 5, cy + 3.5});
        context.moveTo({cx + 5, cy - 3.5});
        context.lineTo({cx - 2, cy + 3.5});
        context.strokePath();
    }

    int pressed_ = -1;
};

// Splits UTF-8 text into characters (code points).
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 0xC3 >> 5 is 6, so "é" (C3 A9) takes two bytes. A stray
        // continuation byte counts as one character, and a sequence cut off at the end takes what
        // is left, so the loop always moves on.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        n = std::min(n, text.size() - i);
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}
}  // namespace

// The input's text with the composition put in place of the selection; input itself is not
// changed. Both ends are clamped, so a selection past the end appends. With "abcd", selection {1,
// 2} and text "xy" the result is "axyd".
std::u16string Composition::shownIn(const std::u16string& input, Range selection) const {
    const size_t at = std::min(input.size(), size_t(std::max(0L, selection.location)));
    const size_t cut = std::min(input.size() - at, size_t(std::max(0L, selection.length)));
    std::u16string shown = input;
    shown.replace(at, cut, text);
    return shown;
}

// An empty rect stands for every malformed case: no object, no such key, not four values, or one
// that is no number. contains comes before the [] because a const json may not be indexed by a
// missing key.
Rect keyboardFrameFromUserInfo(const nlohmann::json& userInfo, const std::string& key) {
    if (!userInfo.is_object() || !userInfo.contains(key)) return {};
    const auto& v = userInfo[key];
    if (!v.is_array() || v.size() != 4) return {};
    for (auto& n : v)
        if (!n.is_number()) return {};
    return {v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>()};
}

nlohmann::json rectToJson(const Rect& rect) {
    return nlohmann::json::array({rect.x(), rect.y(), rect.width(), rect.height()});
}

namespace {
// The text input that has the keyboard, if any.
TextInput* currentInput() { return dynamic_cast<TextInput*>(View::firstResponder().get()); }

// A row of character keys of one width, centred in the keyboard.
void centredRow(std::vector<KeyboardKey>& out, const std::vector<std::string>& texts, double gap, double width,
                double y, double height, double keyWidth) {
    // n keys have n - 1 gaps between them: in a width of 320, ten keys of 26 with gaps of 6 take
    // 314 and start at 3, the side margin.
    double total = static_cast<double>(texts.size()) * keyWidth + static_cast<double>(texts.size() - 1) * gap;
    double x = (width - total) / 2;
    for (const auto& text : texts) {
        out.push_back({KeyboardKey::Kind::Character, text, text, {x, y, keyWidth, height}});
        x += keyWidth + gap;
    }
}

std::vector<std::string> letters(const char* row, bool upper) {
    std::vector<std::string> out;
    for (const char* c = row; *c; ++c) out.emplace_back(1, upper ? static_cast<char>(std::toupper(*c)) : *c);
    return out;
}
}  // namespace

std::string Keyboard::returnKeyTitle(ReturnKeyType type, bool chinese) {
    switch (type) {
        case ReturnKeyType::Go: return chinese ? "前往" : "Go";
        case ReturnKeyType::Google:
        case ReturnKeyType::Yahoo:
        case ReturnKeyType::Search: return chinese ? "搜索" : "Search";
        case ReturnKeyType::Join: return chinese ? "加入" : "Join";
        case ReturnKeyType::Next: return chinese ? "下一项" : "Next";
        case ReturnKeyType::Route: return chinese ? "路线" : "Route";
        case ReturnKeyType::Send: return chinese ? "发送" : "Send";
        case ReturnKeyType::Done: return chinese ? "完成" : "Done";
        case ReturnKeyType::EmergencyCall: return chinese ? "紧急呼叫" : "Emergency Call";
        case ReturnKeyType::Default: break;
    }
    return chinese ? "换行" : "return";
}

void Keyboard::setLanguageSource(std::function<std::string()> languageCode) {
    setInterfaceLanguageSource(std::move(languageCode));
}

bool Keyboard::showsChinese() const { return interfaceShowsChinese(); }

// Builds the current layer's keys from the screen width, the keyboard height and the first
// responder's return key type, so a change in any of them shows at the next call. Frames are in
// the keyboard's own coordinates, from its top left corner.
std::vector<KeyboardKey> Keyboard::keys() const {
    using Kind = KeyboardKey::Kind;
    const double width = Screen::mainScreen().bounds().width(), h = height_;
    // The handset's proportions: ten keys and nine gaps fill a row; four rows of keys with
    // gaps of a third of a key between them.
    const double margin = 3, gap = 6, unit = (width - 2 * margin - 9 * gap) / 10;
    // At a height of 216 a key is 38 high and the rows start at 10, 64, 118 and 172, which leaves
    // 6 points below the last. Other heights scale the same shares.
    const double keyHeight = h * 38 / 216, rowGap = h * 16 / 216, top = h * 10 / 216;
    auto rowY = [&](int row) { return top + row * (keyHeight + rowGap); };
    const double side = unit * 1.4;  // shift, backspace, the layer key

    std::vector<KeyboardKey> out;
    bool upper = shifted_ && layer_ == Layer::Letters;
    if (layer_ == Layer::Letters) {
        centredRow(out, letters("qwertyuiop", upper), gap, width, rowY(0), keyHeight, unit);
        centredRow(out, letters("asdfghjkl", upper), gap, width, rowY(1), keyHeight, unit);
        out.push_back({Kind::Shift, "shift", "", {margin, rowY(2), side, keyHeight}, shifted_});
        centredRow(out, letters("zxcvbnm", upper), gap, width, rowY(2), keyHeight, unit);
    } else {
        centredRow(out, letters("1234567890", false), gap, width, rowY(0), keyHeight, unit);
        centredRow(out, {"-", "/", ":", ";", "(", ")", "$", "&", "@", "\""}, gap, width, rowY(1), keyHeight, unit);
        // Five wider punctuation keys between the row's ends.
        double inner = width - 2 * (margin + side + gap);
        centredRow(out, {".", ",", "?", "!", "'"}, gap, width, rowY(2), keyHeight, (inner - 4 * gap) / 5);
    }
    out.push_back({Kind::Backspace, "delete", "", {width - margin - side, rowY(2), side, keyHeight}});

    bool chinese = showsChinese();
    auto* input = currentInput();
    ReturnKeyType returnType = input ? input->returnKeyType() : ReturnKeyType::Default;
    const double returnWidth = unit * 2.8, layerWidth = unit * 1.6;
    out.push_back(
        {Kind::Layer, layer_ == Layer::Letters ? "123" : "ABC", "", {margin, rowY(3), layerWidth, keyHeight}});
    double spaceX = margin + layerWidth + gap;
    double returnX = width - margin - returnWidth;
    out.push_back({Kind::Space, chinese ? "空格" : "space", " ", {spaceX, rowY(3), returnX - gap - spaceX, keyHeight}});
    out.push_back({Kind::Return, returnKeyTitle(returnType, chinese), "\n", {returnX, rowY(3), returnWidth, keyHeight},
                   returnType != ReturnKeyType::Default});
    return out;
}

// Returns a pointer into the caller's keys, or null when no key is within 4 points, counted as
// sideways plus up or down distance. In the gap of 6 between two letters the nearer one is at most
// 3 away, so a touch there finds a key; in the exact middle the one listed first wins.
const KeyboardKey* Keyboard::keyAt(const std::vector<KeyboardKey>& keys, Point point) const {
    // A finger between two keys takes the nearer one in its row, as on the handset.
    const KeyboardKey* best = nullptr;
    double bestDistance = 0;
    for (const auto& key : keys) {
        if (point.y < key.frame.minY() - 8 || point.y >= key.frame.maxY() + 8) continue;
        double dx = point.x < key.frame.minX() ? key.frame.minX() - point.x
                    : point.x > key.frame.maxX() ? point.x - key.frame.maxX()
                                                 : 0;
        double dy = point.y < key.frame.minY() ? key.frame.minY() - point.y
                    : point.y > key.frame.maxY() ? point.y - key.frame.maxY()
                                                 : 0;
        double distance = dx + dy;
        if (distance > 4) continue;
        if (!best || distance < bestDistance) {
            best = &key;
            bestDistance = distance;
        }
    }
    return best;
}

void Keyboard::press(const KeyboardKey& key) {
    using Kind = KeyboardKey::Kind;
    switch (key.kind) {
        case Kind::Character:
        case Kind::Space:
            type(key.text);
            // Shift holds for one character or space, so the letters go back to lower case after
            // it; return and delete leave it on.
            if (shifted_) {
                shifted_ = false;
                redraw();
            }
            break;
        case Kind::Return: type("\n"); break;
        case Kind::Backspace: type("\b"); break;
        case Kind::Shift:
            shifted_ = !shifted_;
            redraw();
            break;
        case Kind::Layer:
            layer_ = layer_ == Layer::Letters ? Layer::Digits : Layer::Letters;
            shifted_ = false;
            redraw();
            break;
    }
}

void Keyboard::redraw() {
    if (view_) view_->setNeedsDisplay();
}

Keyboard& Keyboard::shared() {
    static Keyboard keyboard;
    return keyboard;
}

Rect Keyboard::shownFrame() const {
    Rect s = Screen::mainScreen().bounds();
    return {0, s.height() - height_, s.width(), height_};
}

Rect Keyboard::hiddenFrame() const {
    Rect s = Screen::mainScreen().bounds();
    return {0, s.height(), s.width(), height_};
}

Rect Keyboard::frame() const { return visible_ ? shownFrame() : hiddenFrame(); }

// Null while hidden, and also while shown if there was no key window to hold the overlay when it
// was raised.
std::shared_ptr<View> Keyboard::view() const { return visible_ ? view_ : nullptr; }

// Records that an input wants the keyboard and raises it, unless it is up or physical keys have
// lowered it; requested_ stays set in that case for bringBack. If it is already up, only the layer
// and shift change and no notification goes out.
void Keyboard::show() {
    // Each input that takes the keyboard starts on the keys of its kind, unshifted.
    KeyboardType kind = currentInput() ? currentInput()->keyboardType() : KeyboardType::Default;
    bool digits = kind == KeyboardType::NumbersAndPunctuation || kind == KeyboardType::NumberPad ||
                  kind == KeyboardType::PhonePad || kind == KeyboardType::DecimalPad;
    layer_ = digits ? Layer::Digits : Layer::Letters;
    shifted_ = false;
    redraw();
    requested_ = true;
    if (!visible_ && !lowered_) raise();
}

void Keyboard::hide() {
    // While one input hands over to another inside a SwitchGuard, the old one's hide is ignored,
    // so the keyboard stays up and posts no hide and show in between.
    if (switching_ > 0) return;
    requested_ = false;
    takeDown();
}

// visible_ is set before the notifications, so an observer that asks for frame() or view() gets
// the raised state. Will and did follow each other at once; the duration in the info is for
// observers that animate along.
void Keyboard::raise() {
    visible_ = true;
    nlohmann::json info = {{kKeyboardFrameBeginUserInfoKey, rectToJson(hiddenFrame())},
                           {kKeyboardFrameEndUserInfoKey, rectToJson(shownFrame())},
                           {kKeyboardAnimationDurationUserInfoKey, duration_},
                           {kKeyboardAnimationCurveUserInfoKey, 7}};
    if (auto window = Window::keyWindowRef()) {
        view_ = std::make_shared<KeyboardView>(window->convertRectFrom(shownFrame(), nullptr));
        window->addOverlayView(view_);
    }
    NotificationCenter::defaultCenter().postNotification(kKeyboardWillShowNotification, nullptr, info);
    NotificationCenter::defaultCenter().postNotification(kKeyboardDidShowNotification, nullptr, info);
}

void Keyboard::takeDown() {
    // Does nothing when already down, so hide and physicalKeysTyped can both call it and the hide
    // notifications go out at most once per raise.
    if (!visible_) return;
    visible_ = false;
    nlohmann::json info = {{kKeyboardFrameBeginUserInfoKey, rectToJson(shownFrame())},
                           {kKeyboardFrameEndUserInfoKey, rectToJson(hiddenFrame())},
                           {kKeyboardAnimationDurationUserInfoKey, duration_},
                           {kKeyboardAnimationCurveUserInfoKey, 7}};
    if (view_) view_->removeFromSuperview();
    view_.reset();
    NotificationCenter::defaultCenter().postNotification(kKeyboardWillHideNotification, nullptr, info);
    NotificationCenter::defaultCenter().postNotification(kKeyboardDidHideNotification, nullptr, info);
}

// lowered_ is set even when the keyboard is not up, so a later show() only records the wish.
// requested_ stays as it was, which lets bringBack raise the keyboard for the same input.
void Keyboard::physicalKeysTyped() {
    lowered_ = true;
    takeDown();
}

void Keyboard::bringBack() {
    lowered_ = false;
    if (requested_ && !visible_ && currentInput()) raise();
}

// Answers true only when the click ended the lowering. The click must fall where the keyboard
// would stand, and nothing under it may want it: first the registered takers are asked, then each
// view from the one hit up to the window is checked.
bool Keyboard::bringBackByClickAt(Point point) {
    if (!isLoweredUnderInput()) return false;
    auto window = Window::keyWindowRef();
    if (!window || !window->convertRectFrom(shownFrame(), nullptr).contains(point)) return false;
    // The screens lie under it as with no keyboard: a click on one of their controls, inputs,
    // rows, taps, long presses or views whose touches are taken for them is theirs (a
    // scroll's drag takes no click).
    std::erase_if(touchTakers_, [](const TouchTaker& taker) { return taker.owner.expired(); });
    // The loop runs over a copy, since a callback may add a taker and move the vector's storage.
    // Each owner is checked again because an earlier callback may have let it go.
    const auto takers = touchTakers_;
    for (const auto& taker : takers)
        if (!taker.owner.expired() && taker.takes(point)) return false;
    for (auto v = window->viewAtPoint(point); v && !v->asWindow(); v = v->superview()) {
        if (dynamic_cast<Control*>(v.get()) || dynamic_cast<TextInput*>(v.get()) ||
            dynamic_cast<TableViewCell*>(v.get()))
            return false;
        for (auto& recognizer : v->gestureRecognizers())
            if (recognizer->isEnabled() && (dynamic_cast<TapGestureRecognizer*>(recognizer.get()) ||
                                            dynamic_cast<LongPressGestureRecognizer*>(recognizer.get())))
                return false;
    }
    bringBack();
    return true;
}

// The owner is held weakly: registering does not keep it alive, and a taker whose owner is gone is
// dropped at a later click.
void Keyboard::addTouchTaker(std::weak_ptr<const void> owner, std::function<bool(Point)> takes) {
    touchTakers_.push_back({std::move(owner), std::move(takes)});
}

// A count, not a flag, so nested guards work: hide() is heard again once the last one is gone.
Keyboard::SwitchGuard::SwitchGuard() { ++Keyboard::shared().switching_; }
Keyboard::SwitchGuard::~SwitchGuard() { --Keyboard::shared().switching_; }

// Types character by character and asks for the first responder each time, because a return key
// may move the focus: the rest then goes to the new input. False means no input had the focus at
// some character; those before it stay typed. Backspace and line breaks become calls of their own
// instead of text.
bool Keyboard::type(const std::string& text) {
    for (auto& ch : characters(text)) {
        auto responder = View::firstResponder();
        auto* input = dynamic_cast<TextInput*>(responder.get());
        if (!input) return false;
        if (ch == "\n" || ch == "\r") input->returnKeyPressed();
        else if (ch == "\b") input->deleteBackward();
        else input->insertText(ch);
    }
    return true;
}

namespace {
// Where a selection made with Shift held began: the end that stays while the other moves.
struct SelectionAnchor {
    std::weak_ptr<View> input;
    long at = 0;
};
SelectionAnchor& selectionAnchor() {
    static SelectionAnchor anchor;
    return anchor;
}
// Up and Down in a row keep to the column they began in, across shorter lines: where the
// last one left the caret and that column.
struct LineColumn {
    std::weak_ptr<View> input;
    // The caret position the last move gave; -1 matches no caret, so the first move measures its
    // column.
    long landed = -1;
    double x = 0;
};
LineColumn& lineColumn() {
    static LineColumn column;
    return column;
}

// The screen `view` lies in: the window's own subview that holds it.
const View* screenHolding(const View& view) {
    const View* v = &view;
    for (auto parent = v->superview(); parent; parent = parent->superview()) {
        if (parent->asWindow()) return v;
        v = parent.get();
    }
    return nullptr;
}

bool showsOnScreen(const View& view) {
    if (!view.window()) return false;
    for (const View* v = &view; v; v = v->superview().get())
        if (v->isHidden() || v->alpha() <= 0) return false;
    return true;
}

void collectInputs(const std::shared_ptr<View>& view, std::vector<std::shared_ptr<View>>& out) {
    // One hidden, transparent or disabled view shuts out everything inside it, so its subviews are
    // not visited.
    if (view->isHidden() || view->alpha() <= 0 || !view->isUserInteractionEnabled()) return;
    if (dynamic_cast<TextInput*>(view.get()) && view->canBecomeFirstResponder()) out.push_back(view);
    for (auto& sub : view->subviews()) collectInputs(sub, out);
}

// Tab and Shift+Tab: the text inputs of the first responder's screen in reading order (top
// to bottom, then left to right), the next or previous one after it, round at the ends.
bool moveToNeighbourInput(const std::shared_ptr<View>& current, bool forward) {
    const View* screen = screenHolding(*current);
    auto window = current->window();
    if (!screen || !window) return false;
    std::vector<std::shared_ptr<View>> inputs;
    for (auto& sub : window->subviews())
        if (sub.get() == screen) collectInputs(sub, inputs);
    std::erase_if(inputs, [&](const auto& v) { return v != current && !showsOnScreen(*v); });
    auto placeOf = [](const std::shared_ptr<View>& v) {
        Rect r = v->convertRectTo(v->bounds(), nullptr);
        // Rounding puts fields whose tops differ by a fraction of a point in one row, so tops of
        // 100.2 and 99.8 are ordered left to right.
        return std::pair{std::round(r.minY()), r.minX()};
    };
    std::stable_sort(inputs.begin(), inputs.end(),
                     [&](const auto& a, const auto& b) { return placeOf(a) < placeOf(b); });
    auto it = std::find(inputs.begin(), inputs.end(), current);
    if (it == inputs.end() || inputs.size() < 2) return false;
    const long n = static_cast<long>(inputs.size());
    // Adding n keeps the remainder from going negative: back from index 0 of 3 gives (0 - 1 + 3) %
    // 3 = 2, the last one.
    const long index = ((it - inputs.begin()) + (forward ? 1 : -1) + n) % n;
    return inputs[size_t(index)]->becomeFirstResponder();
}
}  // namespace

// Carries out one editing command on the first responder. Positions are UTF-16 code units. The
// selection is read once and clamped to the text, so the cases below can use it as an index. True
// means an input had the focus, even if the key changed nothing.
bool Keyboard::edit(EditingKey key) {
    auto responder = View::firstResponder();
    auto* input = dynamic_cast<TextInput*>(responder.get());
    if (!input) return false;
    const std::u16string text = input->inputText();
    const Range selection = input->inputSelection();
    const long size = static_cast<long>(text.size());
    const long start = std::clamp(selection.location, 0L, size);
    const long end = std::clamp(selection.location + selection.length, start, size);
    auto at = [&](long i) { return text[static_cast<size_t>(i)]; };
    // A character outside the basic plane is two code units and is stepped over whole.
    auto before = [&](long i) { return i <= 0 ? 0 : i - ((i >= 2 && isLowSurrogate(at(i - 1)) && isHighSurrogate(at(i - 2))) ? 2 : 1); };
    auto after = [&](long i) { return i >= size ? size : i + characterAfter(text, i).length; };
    // Shift held: the end away from the anchor moves; the anchor is where the selection
    // began (the caret, when there was no selection or another input had it).
    const bool backward = key == EditingKey::SelectLeft || key == EditingKey::SelectHome ||
                          key == EditingKey::SelectWordLeft || key == EditingKey::SelectUp;
    // With the caret at 3, SelectLeft sets the anchor at 3 and moves the other end to 2, selecting
    // {2, 1}; again gives {1, 2}, and SelectRight then shrinks it back to {2, 1}. An anchor that
    // is no longer an end of the selection is stale and replaced.
    auto extend = [&](auto moved) {
        auto& anchor = selectionAnchor();
        if (anchor.input.lock() != responder || (anchor.at != start && anchor.at != end)) {
            anchor.input = responder;
            anchor.at = backward ? end : start;
        }
        const long focus = anchor.at == start ? end : start;
        const long to = moved(focus);
        input->setInputSelection({std::min(anchor.at, to), std::abs(to - anchor.at)});
    };
    // A secure input shows no words: a word move goes to its start or end.
    auto wordBefore = [&](long i) { return input->hidesInput() ? 0L : wordStartBefore(text, i); };
    auto wordAfter = [&](long i) { return input->hidesInput() ? size : wordEndAfter(text, i); };
    // A line up or down, in the column the caret stood in when the moves began.
    auto line = [&](bool down) {
        return [&, down](long i) {
            auto& column = lineColumn();
            // A caret that is not where the last move left it was moved by other means, so its
            // column is measured anew. Otherwise the old x is kept: from x 80 over a line that
            // ends at 30, the next move aims for 80 again. Without a line that way the caret
            // stays.
            if (column.input.lock() != responder || column.landed != i) column.x = input->caretX(i);
            const long to = input->positionOnAdjacentLine(i, down, column.x).value_or(i);
            column.input = responder;
            column.landed = to;
            return to;
        };
    };
    auto moveTo = [&](long to) { input->setInputSelection({to, 0}); };
    auto removeRange = [&](Range range) {
        if (range.length > 0) input->deleteRange(range);
    };
    switch (key) {
        case EditingKey::Left: moveTo(start == end ? before(start) : start); break;
        case EditingKey::Right: moveTo(start == end ? after(end) : end); break;
        case EditingKey::Home: moveTo(0); break;
        case EditingKey::End: moveTo(size); break;
        case EditingKey::WordLeft: moveTo(wordBefore(start)); break;
        case EditingKey::WordRight: moveTo(wordAfter(end)); break;
        case EditingKey::Up: moveTo(line(false)(start)); break;
        case EditingKey::Down: moveTo(line(true)(end)); break;
        case EditingKey::SelectLeft: extend(before); break;
        case EditingKey::SelectRight: extend(after); break;
        case EditingKey::SelectHome: extend([](long) { return 0L; }); break;
        case EditingKey::SelectEnd: extend([&](long) { return size; }); break;
        case EditingKey::SelectWordLeft: extend(wordBefore); break;
        case EditingKey::SelectWordRight: extend(wordAfter); break;
        case EditingKey::SelectUp: extend(line(false)); break;
        case EditingKey::SelectDown: extend(line(true)); break;
        case EditingKey::SelectAll: input->setInputSelection({0, size}); break;
        case EditingKey::SelectWord: {
            Range word = wordRangeAt(text, start);
            if (input->hidesInput()) word = {0, size};
            input->setInputSelection(word);
            break;
        }
        case EditingKey::SelectParagraph: {
            if (!input->takesManyLines() || input->hidesInput()) {
                input->setInputSelection({0, size});
                break;
            }
            // From the line break before the caret to the one after it, which goes with it.
            const size_t breakBefore = start > 0 ? text.rfind(u'\n', size_t(start - 1)) : std::u16string::npos;
            const size_t breakAfter = text.find(u'\n', size_t(start));
            // In "ab\ncd\nef" with the caret at 4, the breaks are at 2 and 5, which gives from 3,
            // to 6 and the selection "cd" with its break. The search backward is skipped at 0,
            // where start - 1 would turn into npos and search from the text's end.
            const long from = breakBefore == std::u16string::npos ? 0 : long(breakBefore) + 1;
            const long to = breakAfter == std::u16string::npos ? size : long(breakAfter) + 1;
            input->setInputSelection({from, to - from});
            break;
        }
        case EditingKey::Copy:
        case EditingKey::Cut:
            // A secure input's text is not put on the pasteboard, and without a selection the
            // pasteboard keeps what it had.
            if (end == start || input->hidesInput()) break;
            Pasteboard::generalPasteboard().setString(fromUtf16(text.substr(size_t(start), size_t(end - start))));
            if (key == EditingKey::Cut) input->deleteBackward();
            break;
        case EditingKey::Paste:
            if (auto pasted = Pasteboard::generalPasteboard().stringIfAny()) paste(*pasted);
            break;
        case EditingKey::Delete: removeRange(start == end ? characterAfter(text, start) : Range{start, end - start}); break;
        // With a selection only that goes, as with Delete. With the caret at 7 and a word start at
        // 4 the range is {4, 3}; in a secure input wordBefore gives 0, so everything before the
        // caret goes.
        case EditingKey::DeleteWordBackward: {
            const long from = start == end ? wordBefore(start) : start;
            removeRange({from, end - from});
            break;
        }
        case EditingKey::DeleteWordForward: {
            const long to = start == end ? wordAfter(end) : end;
            removeRange({start, to - start});
            break;
        }
        case EditingKey::Undo: input->undoEdit(); break;
        case EditingKey::Redo: input->redoEdit(); break;
        case EditingKey::NextField:
        case EditingKey::PreviousField: moveToNeighbourInput(responder, key == EditingKey::NextField); break;
    }
    return true;
}

// Puts the text in with one insertText call, unlike type(), so a line break in it does not go
// through returnKeyPressed here. Empty text leaves the input and its selection alone.
bool Keyboard::paste(const std::string& text) {
    auto* input = currentInput();
    if (!input) return false;
    if (!text.empty()) input->insertText(text);
    return true;
}

// The first responder, unless a layer above it covers enough of the window to take its place; then
// null. Layers are walked from the front, so the first one that holds the input ends the search
// with it.
std::shared_ptr<View> Keyboard::inputTakingKeys() {
    auto responder = View::firstResponder();
    Window* window = responder && dynamic_cast<TextInput*>(responder.get()) ? responder->window() : nullptr;
    if (!window) return nullptr;
    const Rect whole = window->bounds();
    const auto layers = window->subviews();
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        const auto& layer = *it;
        if (responder->isDescendantOf(layer.get())) return responder;
        // Layers that cannot be seen or touched do not stand in the way; nor do the keyboard, the
        // edit menu and the status bar.
        if (layer->isHidden() || layer->alpha() <= 0 || !layer->isUserInteractionEnabled()) continue;
        if (layer == shared().view() || layer == MenuController::shared().menuView() ||
            layer->className() == "StatusBar")
            continue;
        // A strip (a network banner, a toast) covers nothing one types into.
        const Rect shown = layer->frame().intersection(whole);
        // In a window of 320 x 480 a third is 51,200: a layer of 320 x 159 is passed over, one of
        // 320 x 160 blocks. Only the part inside the window counts.
        if (shown.width() * shown.height() < whole.width() * whole.height() / 3) continue;
        return nullptr;
    }
    return nullptr;
}

// A selection offers cut and copy, a bare caret in text offers select and select all, and paste
// needs text on the pasteboard. A secure input gets neither cut nor copy.
void Keyboard::showEditMenu(const std::shared_ptr<View>& view, const Rect& target) {
    auto responder = View::firstResponder();
    auto* input = dynamic_cast<TextInput*>(responder.get());
    if (!input) return;
    const bool chinese = shared().showsChinese();
    const bool selected = input->inputSelection().length > 0;
    const bool hidden = input->hidesInput();
    std::vector<MenuItem> items;
    auto item = [&](const char* zh, const char* en, EditingKey key) {
        // The command runs on whatever has the focus when the item is chosen, not on the input
        // held here.
        items.push_back({chinese ? zh : en, [key] { edit(key); }});
    };
    if (selected) {
        if (!hidden) {
            item("剪切", "Cut", EditingKey::Cut);
            item("复制", "Copy", EditingKey::Copy);
        }
    } else if (!input->inputText().empty()) {
        item("选择", "Select", EditingKey::SelectWord);
        item("全选", "Select All", EditingKey::SelectAll);
    }
    if (auto pasted = Pasteboard::generalPasteboard().stringIfAny(); pasted && !pasted->empty())
        item("粘贴", "Paste", EditingKey::Paste);
    if (items.empty()) return;
    auto& menu = MenuController::shared();
    menu.setMenuVisible(false);
    menu.setMenuItems(std::move(items));
    menu.setTargetRect(target, view);
    menu.setMenuVisible(true);
}

// Unlike hide(), this posts no notifications and ignores a SwitchGuard. The height 216 is the one
// the shares in keys() are counted from.
void Keyboard::reset() {
    if (view_) view_->removeFromSuperview();
    view_.reset();
    visible_ = requested_ = lowered_ = false;
    switching_ = 0;
    height_ = 216;
    layer_ = Layer::Letters;
    shifted_ = false;
}

}  // namespace platform
