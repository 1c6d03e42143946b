#include <gio/gio.h>

#include "DesktopInputMethod.h"

#include "platform/Values.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>

namespace {

std::string getenvString(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// ---- X's input method protocol ----------------------------------------------------------

// An input method over XIM: dead keys and a compose key (Xlib's own table) or a method
// server. Where it offers to, what it composes and its candidates show over the spot given
// (the caret's bottom left: the protocol carries a point, not a rectangle); a method that
// cannot (the built-in compose table) takes the keys with nothing shown. Opening it reads
// the locale's compose table, which costs more than the first frame itself.
class XimMethod : public DesktopInputMethod {
public:
    XimMethod(Display* display, ::Window window) : display_(display), window_(window) {}
    ~XimMethod() override {
        if (context_) XDestroyIC(context_);
        if (fonts_) XFreeFontSet(display_, fonts_);
        if (method_) XCloseIM(method_);
    }

    bool open() {
        // The method reads the character set of the desktop's locale; the program's own
        // locale (numbers, messages) stays as it is.
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        const std::string previous = current ? current : "C";
        // A desktop locale that is not installed still types UTF-8.
        const bool located = std::setlocale(LC_CTYPE, "") || std::setlocale(LC_CTYPE, "C.UTF-8");
        if (located && XSupportsLocale()) {
            XSetLocaleModifiers("");
            method_ = XOpenIM(display_, nullptr, nullptr, nullptr);
            if (method_ && offersOverTheSpot()) context_ = overTheSpot();
            if (method_ && !context_)
                context_ = XCreateIC(method_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                                     window_, XNFocusWindow, window_, nullptr);
        }
        std::setlocale(LC_CTYPE, previous.c_str());
        if (context_) {
            XGetICValues(context_, XNFilterEvents, &wanted_, nullptr);
            // Not focused until a field is edited: keys typed elsewhere are not composed.
            XUnsetICFocus(context_);
        }
        return context_ != nullptr;
    }

    long eventMask() const override { return wanted_; }

    void editing(bool on) override {
        if (!context_ || on == editing_) return;
        // What was being composed goes with the field, never into the next one.
        if (!on) reset();
        editing_ = on;
        focusContext();
    }
    void reset() override {
        if (!context_ || !editing_) return;
        if (char* left = Xutf8ResetIC(context_)) XFree(left);
        if (handlers_.compose) handlers_.compose({}, 0);
    }
    void windowFocus(bool in) override {
        // The window lost the keyboard: what was being composed goes, as on leaving the field.
        if (!in && windowFocused_) reset();
        windowFocused_ = in;
        focusContext();
    }

    bool filter(XEvent& event) override {
        if (!method_) return false;
        // Keys go to the method only while a field takes them: typed elsewhere they are
        // keys (a shortcut, a page turned), in a password the letters typed.
        if ((event.type == KeyPress || event.type == KeyRelease) && !focused_) return false;
        return XFilterEvent(&event, None);
    }

    std::pair<KeySym, std::string> lookUp(XKeyEvent& key) override {
        if (!context_ || !focused_) return DesktopInputMethod::lookUp(key);
        KeySym symbol = NoSymbol;
        std::string text(32, '\0');
        Status status = 0;
        int length = Xutf8LookupString(context_, &key, text.data(), int(text.size()), &symbol, &status);
        if (status == XBufferOverflow) {
            text.resize(size_t(length));
            length = Xutf8LookupString(context_, &key, text.data(), int(text.size()), &symbol, &status);
        }
        text.resize(status == XLookupChars || status == XLookupBoth ? size_t(std::max(length, 0)) : 0);
        if (status != XLookupKeySym && status != XLookupBoth) symbol = NoSymbol;
        return {symbol, text};
    }

    void caretAt(const XRectangle& caret) override {
        if (!context_ || !overTheSpot_) return;
        const XPoint spot{caret.x, short(std::clamp(long(caret.y) + long(caret.height), -32768L, 32767L))};
        if (told_ && spot.x == spot_.x && spot.y == spot_.y) return;
        spot_ = spot;
        told_ = true;
        XVaNestedList attributes = XVaCreateNestedList(0, XNSpotLocation, &spot_, nullptr);
        XSetICValues(context_, XNPreeditAttributes, attributes, nullptr);
        XFree(attributes);
    }

    // The place is the one last given to the input context, not asked back of it: ibus's
    // XIM bridge ends itself when asked for the spot.
    nlohmann::json describe() const override {
        if (!context_) return {{"style", "none"}};
        nlohmann::json out = {{"style", overTheSpot_ ? "over-the-spot" : "root"}, {"focused", focused_}};
        if (overTheSpot_ && told_) out["spot"] = {spot_.x, spot_.y};
        return out;
    }

    Handlers handlers_;

private:
    static constexpr XIMStyle kOverTheSpot = XIMPreeditPosition | XIMStatusNothing;

    void focusContext() {
        const bool wanted = editing_ && windowFocused_;
        if (!context_ || wanted == focused_) return;
        focused_ = wanted;
        if (wanted) XSetICFocus(context_);
        else XUnsetICFocus(context_);
    }

    bool offersOverTheSpot() const {
        XIMStyles* styles = nullptr;
        if (XGetIMValues(method_, XNQueryInputStyle, &styles, nullptr) || !styles) return false;
        bool offered = false;
        for (unsigned short i = 0; i < styles->count_styles; ++i)
            offered |= styles->supported_styles[i] == kOverTheSpot;
        XFree(styles);
        return offered;
    }

    // An input context over the spot, starting at the window's top left. The style asks for
    // a font set (a method that draws in the window uses it); any the server has will do.
    XIC overTheSpot() {
        char** missing = nullptr;
        int missingCount = 0;
        char* fallback = nullptr;
        fonts_ = XCreateFontSet(display_, "-*-*-medium-r-normal--16-*-*-*-*-*-*-*,-*-*-*-*-*--*-*-*-*-*-*-*-*,*",
                                &missing, &missingCount, &fallback);
        if (missing) XFreeStringList(missing);
        spot_ = {0, 0};
        XVaNestedList attributes = fonts_ ? XVaCreateNestedList(0, XNSpotLocation, &spot_, XNFontSet, fonts_, nullptr)
                                          : XVaCreateNestedList(0, XNSpotLocation, &spot_, nullptr);
        XIC context = XCreateIC(method_, XNInputStyle, kOverTheSpot, XNClientWindow, window_, XNFocusWindow, window_,
                                XNPreeditAttributes, attributes, nullptr);
        XFree(attributes);
        overTheSpot_ = context != nullptr;
        return context;
    }

    Display* display_;
    ::Window window_;
    XIM method_ = nullptr;
    XIC context_ = nullptr;
    XFontSet fonts_ = nullptr;
    long wanted_ = 0;
    bool overTheSpot_ = false;
    bool editing_ = false, windowFocused_ = true, focused_ = false;
    bool told_ = false;
    XPoint spot_{0, 0};
};

// ---- ibus over its own bus ----------------------------------------------------------------

constexpr const char* kIbusService = "org.freedesktop.IBus";
constexpr const char* kIbusPath = "/org/freedesktop/IBus";
constexpr const char* kInputContext = "org.freedesktop.IBus.InputContext";
// What the app takes of the method: the pre-edit drawn in the field, and the focus.
constexpr guint32 kCapabilityPreeditText = 1u << 0, kCapabilityFocus = 1u << 3;
constexpr guint32 kReleaseMask = 1u << 30;
constexpr int kCallTimeoutMs = 3000;

// Whether the desktop names ibus as its method, as GTK and Qt read it.
bool desktopNamesIbus() {
    const std::string modifiers = getenvString("XMODIFIERS");
    if (modifiers.find("@im=ibus") != std::string::npos) return true;
    return getenvString("GTK_IM_MODULE") == "ibus" || getenvString("QT_IM_MODULE") == "ibus";
}

std::string firstLineOf(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line;
}

// The address of the ibus bus of this desktop: IBUS_ADDRESS, else the file the daemon wrote
// for the display (IBUS_ADDRESS_FILE, or <config>/ibus/bus/<machine>-<host>-<display>)
// while the daemon named there lives.
std::optional<std::string> ibusAddress() {
    if (std::string address = getenvString("IBUS_ADDRESS"); !address.empty()) return address;
    std::string file = getenvString("IBUS_ADDRESS_FILE");
    if (file.empty()) {
        std::string machine = firstLineOf("/var/lib/dbus/machine-id");
        if (machine.empty()) machine = firstLineOf("/etc/machine-id");
        const std::string display = getenvString("DISPLAY");
        const size_t colon = display.rfind(':');
        if (machine.empty() || colon == std::string::npos) return std::nullopt;
        std::string host = display.substr(0, colon);
        if (host.empty()) host = "unix";
        const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
        std::string config = getenvString("XDG_CONFIG_HOME");
        if (config.empty()) {
            const std::string home = getenvString("HOME");
            if (home.empty()) return std::nullopt;
            config = home + "/.config";
        }
        file = config + "/ibus/bus/" + machine + "-" + host + "-" + number;
    }
    std::ifstream in(file);
    std::optional<std::string> address;
    long daemon = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("IBUS_ADDRESS=", 0) == 0) address = line.substr(13);
        else if (line.rfind("IBUS_DAEMON_PID=", 0) == 0) daemon = std::strtol(line.c_str() + 16, nullptr, 10);
    }
    // A daemon that is gone left its file behind.
    if (daemon > 0 && kill(pid_t(daemon), 0) != 0 && errno == ESRCH) return std::nullopt;
    if (address && address->empty()) return std::nullopt;
    return address;
}

// The text of an IBusText as the bus carries it: ("IBusText", attachments, text, attributes).
std::string textOfIbusText(GVariant* boxed) {
    GVariant* text = g_variant_get_variant(boxed);
    std::string out;
    if (g_variant_is_of_type(text, G_VARIANT_TYPE("(sa{sv}sv)"))) {
        GVariant* string = g_variant_get_child_value(text, 2);
        out = g_variant_get_string(string, nullptr);
        g_variant_unref(string);
    }
    g_variant_unref(text);
    return out;
}

// UTF-16 units of the first `characters` characters of a UTF-8 text.
long unitsOfCharacters(const std::string& text, unsigned characters) {
    const std::u16string units = platform::toUtf16(text);
    long at = 0;
    for (unsigned n = 0; n < characters && size_t(at) < units.size(); ++n)
        at += (units[size_t(at)] >= 0xD800 && units[size_t(at)] <= 0xDBFF && size_t(at) + 1 < units.size()) ? 2 : 1;
    return at;
}

class IbusMethod : public DesktopInputMethod {
public:
    IbusMethod(Display* display, ::Window window, Handlers handlers)
        : display_(display), window_(window), handlers_(std::move(handlers)) {}
    ~IbusMethod() override {
        if (!bus_) return;
        if (subscription_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
        if (!path_.empty()) call("Destroy", nullptr);
        g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
        g_object_unref(bus_);
    }

    bool open() {
        const auto address = ibusAddress();
        if (!address) return false;
        GError* error = nullptr;
        bus_ = g_dbus_connection_new_for_address_sync(
            address->c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (!bus_) {
            g_clear_error(&error);
            return false;
        }
        g_dbus_connection_set_exit_on_close(bus_, FALSE);
        GVariant* made = g_dbus_connection_call_sync(bus_, kIbusService, kIbusPath, kIbusService, "CreateInputContext",
                                                     g_variant_new("(s)", "tirra"), G_VARIANT_TYPE("(o)"),
                                                     G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
        if (!made) {
            g_clear_error(&error);
            return false;
        }
        const gchar* path = nullptr;
        g_variant_get(made, "(&o)", &path);
        path_ = path;
        g_variant_unref(made);
        subscription_ = g_dbus_connection_signal_subscribe(bus_, nullptr, kInputContext, nullptr, path_.c_str(),
                                                           nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &IbusMethod::signalled,
                                                           this, nullptr);
        call("SetCapabilities", g_variant_new("(u)", kCapabilityPreeditText | kCapabilityFocus));
        return true;
    }

    long eventMask() const override { return KeyPressMask | KeyReleaseMask; }

    void editing(bool on) override {
        if (on == editing_) return;
        // What was being composed goes with the field, never into the next one.
        if (!on) reset();
        editing_ = on;
        focusContext();
    }
    void reset() override {
        if (!editing_) return;
        call("Reset", nullptr);
        setComposition({}, 0, false);
    }
    void windowFocus(bool in) override {
        // The window lost the keyboard: what was being composed goes, as on leaving the field.
        if (!in && windowFocused_) reset();
        windowFocused_ = in;
        focusContext();
    }

    bool filter(XEvent& event) override {
        if ((event.type != KeyPress && event.type != KeyRelease) || !focused_ || !bus_) return false;
        XKeyEvent& key = event.xkey;
        KeySym symbol = NoSymbol;
        XLookupString(&key, nullptr, 0, &symbol, nullptr);
        const guint32 state = guint32(key.state) | (event.type == KeyRelease ? kReleaseMask : 0);
        GError* error = nullptr;
        GVariant* answer = g_dbus_connection_call_sync(
            bus_, kIbusService, path_.c_str(), kInputContext, "ProcessKeyEvent",
            g_variant_new("(uuu)", guint32(symbol), guint32(key.keycode >= 8 ? key.keycode - 8 : 0), state),
            G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
        gboolean taken = FALSE;
        if (answer) {
            g_variant_get(answer, "(b)", &taken);
            g_variant_unref(answer);
        } else {
            g_clear_error(&error);
        }
        // What the method typed or composes with this key arrived before its answer.
        dispatch();
        // A release is nothing the app takes.
        return taken || event.type == KeyRelease;
    }

    void caretAt(const XRectangle& caret) override {
        if (told_ && caret.x == caret_.x && caret.y == caret_.y && caret.width == caret_.width &&
            caret.height == caret_.height)
            return;
        caret_ = caret;
        told_ = true;
        tellCaret();
    }
    void windowMoved() override {
        if (told_) tellCaret();
    }

    void dispatch() override {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }

    nlohmann::json describe() const override {
        nlohmann::json out = {{"style", "ibus"}, {"focused", focused_}};
        if (told_) out["caret"] = {caret_.x, caret_.y, caret_.width, caret_.height};
        return out;
    }

private:
    // A call whose answer nobody waits for; the bus keeps the calls' order.
    void call(const char* method, GVariant* parameters) {
        g_dbus_connection_call(bus_, kIbusService, path_.c_str(), kInputContext, method, parameters, nullptr,
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, nullptr, nullptr);
    }

    void focusContext() {
        const bool wanted = editing_ && windowFocused_;
        if (wanted == focused_) return;
        focused_ = wanted;
        call(wanted ? "FocusIn" : "FocusOut", nullptr);
        if (wanted && told_) tellCaret();
    }

    // The method places its candidates by the caret's rectangle on the desktop: below it,
    // or above it where the desktop has no room below.
    void tellCaret() {
        int x = 0, y = 0;
        ::Window child = None;
        XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), caret_.x, caret_.y, &x, &y, &child);
        call("SetCursorLocation", g_variant_new("(iiii)", x, y, int(caret_.width), int(caret_.height)));
    }

    void setComposition(const std::string& text, unsigned cursor, bool visible) {
        shown_ = text;
        shownCursor_ = cursor;
        visible_ = visible;
        if (handlers_.compose)
            handlers_.compose(visible ? platform::toUtf16(text) : std::u16string(),
                              visible ? unitsOfCharacters(text, cursor) : 0);
    }

    static void signalled(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                          GVariant* parameters, gpointer self) {
        static_cast<IbusMethod*>(self)->heard(name, parameters);
    }
    void heard(const std::string& name, GVariant* parameters) {
        if (name == "CommitText" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(v)"))) {
            GVariant* text = g_variant_get_child_value(parameters, 0);
            const std::string typed = textOfIbusText(text);
            g_variant_unref(text);
            if (!typed.empty() && handlers_.commit) handlers_.commit(typed);
        } else if ((name == "UpdatePreeditText" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(vub)"))) ||
                   (name == "UpdatePreeditTextWithMode" &&
                    g_variant_is_of_type(parameters, G_VARIANT_TYPE("(vubu)")))) {
            GVariant* text = g_variant_get_child_value(parameters, 0);
            guint32 cursor = 0;
            gboolean visible = FALSE;
            g_variant_get_child(parameters, 1, "u", &cursor);
            g_variant_get_child(parameters, 2, "b", &visible);
            setComposition(textOfIbusText(text), cursor, visible && editing_);
            g_variant_unref(text);
        } else if (name == "ShowPreeditText") {
            if (editing_) setComposition(shown_, shownCursor_, true);
        } else if (name == "HidePreeditText") {
            setComposition(shown_, shownCursor_, false);
        } else if (name == "ForwardKeyEvent" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uuu)"))) {
            guint32 symbol = 0, code = 0, state = 0;
            g_variant_get(parameters, "(uuu)", &symbol, &code, &state);
            if (!(state & kReleaseMask) && handlers_.forwardKey) handlers_.forwardKey(KeySym(symbol), state);
        }
    }

    Display* display_;
    ::Window window_;
    Handlers handlers_;
    GDBusConnection* bus_ = nullptr;
    std::string path_;
    guint subscription_ = 0;
    bool editing_ = false, windowFocused_ = true, focused_ = false;
    bool told_ = false;
    XRectangle caret_{};
    std::string shown_;
    unsigned shownCursor_ = 0;
    bool visible_ = false;
};

}  // namespace

std::pair<KeySym, std::string> DesktopInputMethod::lookUp(XKeyEvent& key) {
    KeySym symbol = NoSymbol;
    XLookupString(&key, nullptr, 0, &symbol, nullptr);
    return {symbol, characterOfKeySym(symbol)};
}

std::string DesktopInputMethod::characterOfKeySym(KeySym key) {
    unsigned long code = 0;
    if ((key >= 0x20 && key <= 0x7e) || (key >= 0xa0 && key <= 0xff)) code = key;
    else if ((key & 0xff000000) == 0x01000000) code = key & 0x00ffffff;
    if (code == 0 || code > 0x10ffff) return {};
    std::string out;
    platform::appendUtf8(out, char32_t(code));
    return out;
}

std::unique_ptr<DesktopInputMethod> DesktopInputMethod::open(Display* display, ::Window window, Handlers handlers) {
    if (desktopNamesIbus()) {
        auto ibus = std::make_unique<IbusMethod>(display, window, handlers);
        if (ibus->open()) return ibus;
    }
    auto xim = std::make_unique<XimMethod>(display, window);
    xim->handlers_ = std::move(handlers);
    if (xim->open()) return xim;
    return std::make_unique<DesktopInputMethod>();
}
