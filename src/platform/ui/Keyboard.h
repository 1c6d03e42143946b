#pragma once

#include "platform/ui/Geometry.h"

#include <nlohmann/json_fwd.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class View;

enum class KeyboardType { Default, ASCIICapable, NumbersAndPunctuation, URL, NumberPad, PhonePad, NamePhonePad, EmailAddress, DecimalPad };
enum class ReturnKeyType { Default, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall };

// Posted through the NotificationCenter when the simulated keyboard comes up or goes
// down. userInfo holds the frames as [x, y, width, height] in screen points and the
// animation duration in seconds.
inline constexpr const char* kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* kKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* kKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* kKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

// Reads a frame of the keyboard's userInfo ([x, y, width, height]); an empty rectangle
// when the key is missing or malformed.
Rect keyboardFrameFromUserInfo(const nlohmann::json& userInfo, const std::string& key);
nlohmann::json rectToJson(const Rect& rect);

// Text inputs take keystrokes from the keyboard: text fields, text views, search bars.
class TextInput {
public:
    virtual ~TextInput() = default;
    // One keystroke's text (a character, or a composed text).
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
    virtual void returnKeyPressed() = 0;
    // What the keyboard offers while this input has it: the Return key's kind (its title)
    // and the kind of keys (digits first for numbers).
    virtual ReturnKeyType returnKeyType() const { return ReturnKeyType::Default; }
    virtual KeyboardType keyboardType() const { return KeyboardType::Default; }
    // What the editing keys of a desktop keyboard work on (see Keyboard::edit): the text in
    // UTF-16 code units and the selection. An input without them ignores those keys; one
    // that hides its text (secure entry) gives nothing to copy.
    virtual std::u16string inputText() const { return {}; }
    virtual Range inputSelection() const { return {}; }
    virtual void setInputSelection(Range range) { (void)range; }
    virtual bool hidesInput() const { return false; }
    // Removes `range` (Delete, Ctrl+Backspace) through the same checks as Backspace; the
    // caret stays where it was for the input's undo history.
    virtual void deleteRange(Range range) {
        setInputSelection(range);
        deleteBackward();
    }
    // Ctrl+Z and Ctrl+Shift+Z: the input's last change taken back, or made again; false
    // when there is none.
    virtual bool undoEdit() { return false; }
    virtual bool redoEdit() { return false; }
    // An input of many lines: the position nearest `x` on the line above or below the one
    // `position` lies on (the start or the end past the first or last line); nothing in
    // an input of one line. `x` is in the same points as caretX.
    virtual std::optional<long> positionOnAdjacentLine(long position, bool down, double x) const {
        (void)position;
        (void)down;
        (void)x;
        return std::nullopt;
    }
    virtual double caretX(long position) const {
        (void)position;
        return 0;
    }
    // Holds lines and paragraphs (a text view), not one line (a field).
    virtual bool takesManyLines() const { return false; }
    // The caret (at the selection's moving end) in the input's own points, where it is drawn:
    // where the desktop's input method shows what is being composed. Nothing when unknown.
    virtual std::optional<Rect> inputCaretRect() const { return std::nullopt; }
    // What the desktop's input method is composing (the pre-edit): shown in place of the
    // selection, underlined, with the caret `caret` units into it, until the method types it
    // (insertText) or takes it back (an empty text). Nothing of it is the input's text: no
    // delegate hears of it. An input that takes none shows none (secure entry is never given
    // one).
    virtual void setComposition(const std::u16string& text, long caret) {
        (void)text;
        (void)caret;
    }
    virtual std::u16string composition() const { return {}; }
};

// A composition as an input keeps and shows it (see TextInput::setComposition).
struct Composition {
    std::u16string text;
    long caret = 0;  // UTF-16 units into `text`

    bool empty() const { return text.empty(); }
    // `shown` is the input's text with the composition in place of `selection`: the range
    // it takes there and where the caret then stands.
    Range rangeIn(Range selection) const { return {selection.location, static_cast<long>(text.size())}; }
    long caretIn(Range selection) const { return selection.location + std::clamp(caret, 0L, long(text.size())); }
    std::u16string shownIn(const std::u16string& input, Range selection) const;
};

// The editing keys of a desktop keyboard: caret moves (by a character, a word with Ctrl,
// a line up or down), the same with Shift held (the selection grows from where it began),
// select all, the word and the paragraph (a triple click: the whole text of a field of one
// line), the pasteboard, Delete (the character after the caret), Ctrl+Backspace and
// Ctrl+Delete (the word before and after it), undo and redo, and Tab / Shift+Tab (the next /
// previous text input of the screen).
enum class EditingKey {
    Left, Right, Home, End, WordLeft, WordRight, Up, Down,
    SelectLeft, SelectRight, SelectHome, SelectEnd, SelectWordLeft, SelectWordRight, SelectUp, SelectDown,
    SelectAll, SelectWord, SelectParagraph,
    Copy, Cut, Paste,
    Delete, DeleteWordBackward, DeleteWordForward,
    Undo, Redo,
    NextField, PreviousField
};

// One key of the drawn keyboard, in the keyboard's own points (top-left 0, 0).
struct KeyboardKey {
    enum class Kind { Character, Shift, Backspace, Layer, Space, Return };
    Kind kind = Kind::Character;
    std::string title;  // what the key shows
    std::string text;   // what a character key types
    Rect frame;
    // Drawn stand-out: shift while on, a Return key that does more than start a new line.
    bool lit = false;
};

// The simulated on-screen keyboard: 216 points high at the bottom of the screen while a
// text input is first responder. It lies in the key window as an overlay, so it covers
// what is under it, and is drawn as the handset's keyboard: three rows of letters (or
// digits and punctuation), shift, backspace, the digits switch, space and the Return key
// titled by the input's return key kind, in Chinese when the interface is. A tap on a key
// types it into the first responder.
class Keyboard {
public:
    static Keyboard& shared();

    double height() const { return height_; }
    void setHeight(double height) { height_ = height; }
    double animationDuration() const { return duration_; }
    bool isVisible() const { return visible_; }
    // In screen coordinates; below the screen while hidden.
    Rect frame() const;
    Rect shownFrame() const;
    Rect hiddenFrame() const;

    // Called by text inputs when they become or stop being first responder.
    void show();
    void hide();
    // While a guard lives, hide() does nothing: the first responder moves from one text
    // input to another and the keyboard stays up.
    class SwitchGuard {
    public:
        SwitchGuard();
        ~SwitchGuard();
        SwitchGuard(const SwitchGuard&) = delete;
        SwitchGuard& operator=(const SwitchGuard&) = delete;
    };

    // Types into the first responder, character by character, through its checks: "\n"
    // is the Return key and "\b" the Backspace key. Answers false when no text input is
    // first responder (the keystrokes after that are dropped).
    static bool type(const std::string& text);
    // Does an editing key in the first responder: Left/Right move the caret by a character
    // (or to the selection's edge), Home/End to the start/end, Copy and Cut put the selection
    // on the general pasteboard, Paste types the pasteboard's text in place of the selection
    // (through the input's checks, as the paste menu does); the rest as EditingKey says.
    // Answers false when no text input is first responder.
    static bool edit(EditingKey key);
    // Types `text` in place of the first responder's selection through its checks, as a
    // paste does (the desktop's middle click pastes its primary selection so). False when
    // no text input is first responder.
    static bool paste(const std::string& text);
    // The text input that takes the desktop's keys now: the first responder while nothing
    // lies over the layer it is in (an alert, a sheet, a screen or a cover put on the window
    // after it), as a desktop's modal dialog takes the keys from the window under it. The
    // drawn keyboard, the edit menu, the status bar and strips such as a banner are no such
    // layer. Null while no input is edited or one lies under another layer.
    static std::shared_ptr<View> inputTakingKeys();
    // The edit menu of the first responder over `target` (in `view`'s points), as a long
    // press in a text input shows it: 选择 / 全选 / 粘贴, or 剪切 / 复制 / 粘贴 over a
    // selection (in the interface language).
    static void showEditMenu(const std::shared_ptr<View>& view, const Rect& target);

    // The keyboard's view in the key window while shown.
    std::shared_ptr<View> view() const;

    // ---- The drawn keys
    // The keys as they show now (layer, shift and the first responder's Return key).
    std::vector<KeyboardKey> keys() const;
    // The key under `point` (keyboard points); nullptr between keys.
    const KeyboardKey* keyAt(const std::vector<KeyboardKey>& keys, Point point) const;
    // Does what the key does: types its character, deletes backward, shifts, switches
    // between letters and digits, or presses Return.
    void press(const KeyboardKey& key);
    // The Return key's title for a kind: Chinese ("完成", "下一项", ...) or English.
    static std::string returnKeyTitle(ReturnKeyType type, bool chinese);
    // Where the interface language comes from (a code such as "zh-Hans" or "en"); the key
    // titles are Chinese while it begins with "zh". Without one the titles are English.
    // (The source is the platform's one interface language, platform/ui/InterfaceLanguage.h.)
    void setLanguageSource(std::function<std::string()> languageCode);
    bool showsChinese() const;

    // ---- A physical keyboard, as a handset with one attached takes it
    // Keys were typed on a physical keyboard: the drawn one goes down (the screens hear it
    // go, as when editing ends, and lay out as with no keyboard) and stays down while inputs
    // are edited, until it is brought back.
    void physicalKeysTyped();
    // The drawn keyboard is back: at once over an input being edited, and for every input
    // edited after.
    void bringBack();
    // Down for a physical keyboard, whether or not an input is being edited.
    bool isLowered() const { return lowered_; }
    // An input is being edited with the drawn keyboard down for a physical one.
    bool isLoweredUnderInput() const { return lowered_ && requested_; }
    // A click at `point` (window points) while an input is edited with the drawn keyboard
    // down: where the keyboard would be and on nothing there that takes a click (no
    // control, input or cell, no tap or long press), it brings the keyboard back. Answers
    // whether it did (the click is spent).
    bool bringBackByClickAt(Point point);
    // Something that takes the touches at places of a screen itself, with no control or
    // recognizer there (hold-to-record takes its picture button's through the screen): a
    // click where `takes` says (window points) is its own, never one that brings the drawn
    // keyboard back. Asked while `owner` lives.
    void addTouchTaker(std::weak_ptr<const void> owner, std::function<bool(Point)> takes);

    // Down, without notifications, at the default height (tests start clean).
    void reset();

private:
    Keyboard() = default;
    // Letters, or digits and punctuation; chosen by the input's keyboard kind when it
    // takes the keyboard, switched by the layer key.
    enum class Layer { Letters, Digits };
    void redraw();
    // Puts the keyboard's view up or takes it down, telling the screens.
    void raise();
    void takeDown();

    Layer layer_ = Layer::Letters;
    bool shifted_ = false;
    double height_ = 216;
    double duration_ = 0.25;
    bool visible_ = false;
    bool requested_ = false;  // a text input is being edited
    bool lowered_ = false;    // down for a physical keyboard
    int switching_ = 0;
    std::shared_ptr<View> view_;
    struct TouchTaker {
        std::weak_ptr<const void> owner;
        std::function<bool(Point)> takes;
    };
    std::vector<TouchTaker> touchTakers_;
};

}  // namespace platform
