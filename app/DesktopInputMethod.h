#pragma once

// The desktop's input method as the window host speaks with it: composing characters from
// several keys (Chinese from pinyin, a compose key, dead keys). Only for the window host,
// which includes Xlib itself.

#include <X11/Xlib.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <utility>

// As GTK and Qt use a method: it is focused only while a text input is being edited and
// takes secure entry (a password) never, so that keys typed anywhere else are keys and a
// password is the letters typed; what it composes is drawn by the app in the field, at the
// caret, and the caret's rectangle is given to it so that its candidates keep off the line
// being edited (above it where the desktop has no room below); leaving the field cancels
// what was being composed.
//
// ibus, where the desktop names it (XMODIFIERS=@im=ibus, GTK_IM_MODULE or QT_IM_MODULE), is
// spoken with over its own bus as GTK's and Qt's modules do; any other method (and ibus when
// its bus cannot be reached) over X's protocol (XIM), where what is composed is drawn by
// the method itself over the spot it is given, the caret's bottom left. Without either,
// keys type the characters their symbols name.
class DesktopInputMethod {
public:
    // What the method hands the app: text it typed (composed, or a key's own), what it
    // composes now (empty: nothing; the caret in UTF-16 units into it), and a key it gives
    // back to be taken as typed (its symbol and modifier state).
    struct Handlers {
        std::function<void(const std::string& text)> commit;
        std::function<void(const std::u16string& text, long caret)> compose;
        std::function<void(KeySym symbol, unsigned state)> forwardKey;
    };

    // Opens the desktop's method for the window. Never null: without a method, one that
    // composes nothing. Costs a round trip or two to the method: after the first frame.
    static std::unique_ptr<DesktopInputMethod> open(Display* display, ::Window window, Handlers handlers);
    virtual ~DesktopInputMethod() = default;

    // The events the window must also select for the method to work.
    virtual long eventMask() const { return 0; }
    // A text input that composes (not secure entry) is being edited, or none is: the method
    // is focused only while one is; on leaving it, what was being composed is cancelled.
    virtual void editing(bool on) { (void)on; }
    // The caret moved in the field being edited by other than the method (a click, a
    // paste): what was being composed there is cancelled, as leaving the field does, and the
    // field stays edited.
    virtual void reset() {}
    // The window took or lost the keyboard's focus; losing it cancels what was being
    // composed, as leaving the field does.
    virtual void windowFocus(bool in) { (void)in; }
    // Gives the method the event; true when it took it (a key it composes with, or its own
    // message). Commits and compositions it makes meanwhile go to the handlers.
    virtual bool filter(XEvent& event) { (void)event; return false; }
    // A key the method did not take: its symbol and the text it types.
    virtual std::pair<KeySym, std::string> lookUp(XKeyEvent& key);
    // The caret's rectangle in the window's pixels (told again only when it moved).
    virtual void caretAt(const XRectangle& caret) { (void)caret; }
    // The window moved on the desktop: the caret's place there is told again.
    virtual void windowMoved() {}
    // Hands on what the method said on its own (a composition changed by a timer).
    virtual void dispatch() {}
    // What the window dump says of the method: its style, whether it is focused, and the
    // caret's place last given.
    virtual nlohmann::json describe() const { return {{"style", "none"}}; }

    // A key's character as UTF-8 from its key symbol: Latin-1 symbols are their own code
    // points; others carry theirs. Empty for a key that types nothing.
    static std::string characterOfKeySym(KeySym key);
};
