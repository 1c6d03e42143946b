#include "WindowHost.h"

#include "ComposingField.h"
#include "DisplayCycle.h"
#include "DesktopInputMethod.h"
#include "ScriptRunner.h"
#include "SecondStart.h"
#include "platform/Application.h"
#include "platform/DeviceOrientation.h"
#include "platform/Files.h"
#include "platform/Values.h"
#include "platform/RunLoop.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/PixelMemory.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/Window.h"

#include <iostream>

#ifdef TIRRA_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <cairo.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <climits>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

using namespace platform;

namespace {

// The desktop's picture of the window (its task list, its switcher): the ring that heads
// the app's logo, 64 pixels square, as _NET_WM_ICON holds it: the width, the height, then
// each pixel as unpremultiplied ARGB, one to a long. Empty when the logo is missing.
std::vector<long> windowIcon() {
    constexpr int kSide = 64;
    auto logo = platform::Image::imageNamed("about-logo");
    if (!logo || logo->isPlaceholder()) return {};
    const int mark = std::min(logo->pixelWidth(), logo->pixelHeight());
    auto ring = logo->croppedToRect(platform::Rect(0, 0, mark, mark));
    auto icon = ring ? ring->redrawnToSize({kSide, kSide}, 1) : nullptr;
    if (!icon || icon->pixelWidth() != kSide || icon->pixelHeight() != kSide) return {};
    std::vector<long> data{kSide, kSide};
    data.reserve(2 + kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) data.push_back(long(icon->pixelAt(x, y)));
    return data;
}

volatile std::sig_atomic_t dumpRequested = 0;
void onDumpSignal(int) { dumpRequested = 1; }

const char* stateName(ApplicationState state) {
    switch (state) {
        case ApplicationState::Active: return "active";
        case ApplicationState::Background: return "background";
        case ApplicationState::Inactive: break;
    }
    return "inactive";
}

// How the window shows the screen: upright, or turned a quarter either way while the
// interface is in landscape. The app turns its own views inside the portrait screen; the
// window then takes the landscape shape and shows the screen turned back, so the turned
// interface stands upright in it.
enum class WindowTurn { Upright, Left, Right };

WindowTurn turnOfInterface() {
    switch (Device::current().statusBarOrientation()) {
        // The interface turned right (a quarter clockwise): shown a quarter anticlockwise.
        case InterfaceOrientation::LandscapeRight: return WindowTurn::Left;
        case InterfaceOrientation::LandscapeLeft: return WindowTurn::Right;
        default: return WindowTurn::Upright;
    }
}

// The turn from the screen's pixels (`width` x `height`) to the window's.
cairo_matrix_t turnMatrix(WindowTurn turn, double width, double height) {
    cairo_matrix_t m;
    if (turn == WindowTurn::Left) cairo_matrix_init(&m, 0, -1, 1, 0, 0, width);  // (x, y) -> (y, width - x)
    else if (turn == WindowTurn::Right) cairo_matrix_init(&m, 0, 1, -1, 0, height, 0);  // -> (height - y, x)
    else cairo_matrix_init_identity(&m);
    return m;
}

// Where the handset's screen sits in the window: scaled to fit with its shape kept, in the
// middle, the rest black. `scale` is window pixels per point.
struct Placement {
    double x = 0, y = 0, scale = 1;
    int width = 0, height = 0;  // window pixels the screen covers

    static Placement fit(Size points, int pixelWidth, int pixelHeight) {
        Placement p;
        p.scale = std::max(0.05, std::min(pixelWidth / points.width, pixelHeight / points.height));
        p.width = std::max(1, int(std::lround(points.width * p.scale)));
        p.height = std::max(1, int(std::lround(points.height * p.scale)));
        p.x = std::floor((pixelWidth - p.width) / 2.0);
        p.y = std::floor((pixelHeight - p.height) / 2.0);
        return p;
    }
    // A pixel of the window to a point of the screen (of `screen` points, upright), through
    // the window's turn.
    Point toPoint(double px, double py, WindowTurn turn = WindowTurn::Upright, Size screen = {}) const {
        const Point shown{(px - x) / scale, (py - y) / scale};
        if (turn == WindowTurn::Left) return {screen.width - shown.y, shown.x};
        if (turn == WindowTurn::Right) return {shown.y, screen.height - shown.x};
        return shown;
    }
    // A point of the screen to a pixel of the window: toPoint's way back.
    Point toPixel(Point point, WindowTurn turn = WindowTurn::Upright, Size screen = {}) const {
        Point shown = point;
        if (turn == WindowTurn::Left) shown = {point.y, screen.width - point.x};
        else if (turn == WindowTurn::Right) shown = {screen.height - point.y, point.x};
        return {x + shown.x * scale, y + shown.y * scale};
    }
};

// What the window shows, for a test that drives the window from outside: the app's state,
// where the screen sits in the window (its top-left corner and window coordinates per
// point) and the visible view tree.
bool writeWindowDump(const std::string& file, View& root, double pixelsPerPoint, Point origin, WindowTurn turn,
                     const nlohmann::json& inputMethod) {
    nlohmann::json dump = {{"applicationState", stateName(Application::shared().applicationState())},
                           {"inputMethod", inputMethod},
                           {"pixelsPerPoint", pixelsPerPoint},
                           {"origin", {origin.x, origin.y}},
                           {"turn", turn == WindowTurn::Left ? "left" : turn == WindowTurn::Right ? "right" : "none"},
                           {"tree", nlohmann::json::parse(ScriptRunner::dumpJson(root))}};
    return writeFileAtomically(file, dump.dump(1, ' ', false, nlohmann::json::error_handler_t::replace));
}


// The app goes to the background while the window is unmapped (minimised or hidden), and
// comes back to the front when it is mapped again or takes the focus.
void followWindowState(const XEvent& event) {
    auto& app = Application::shared();
    switch (event.type) {
        case UnmapNotify: app.enterBackground(); break;
        case MapNotify:
        case FocusIn: app.becomeActive(); break;
        default: break;
    }
}


// A wheel's notches turn the nearest scroll view at or above `view` that moves up and down,
// 40 points a notch, as a finger's drag would (see ScrollView::scrollByWheel).
void wheelScroll(std::shared_ptr<View> view, double notches) {
    for (; view; view = view->superview())
        if (auto* scroll = dynamic_cast<ScrollView*>(view.get()); scroll && scroll->scrollByWheel(notches * 40)) return;
}

// The handset has no motion sensor here: the function keys turn it (F9 portrait, F10 and F11
// landscape left and right, F12 upside down), apart from the arrows, which move the caret.
bool turnDevice(KeySym key) {
    DeviceOrientation orientation;
    switch (key) {
        case XK_F9: orientation = DeviceOrientation::Portrait; break;
        case XK_F10: orientation = DeviceOrientation::LandscapeLeft; break;
        case XK_F11: orientation = DeviceOrientation::LandscapeRight; break;
        case XK_F12: orientation = DeviceOrientation::PortraitUpsideDown; break;
        default: return false;
    }
    Device::current().setOrientation(orientation);
    return true;
}

// The atoms the window speaks with the window manager and other programs by.
struct Atoms {
    Atom wmProtocols, wmDeleteWindow, netWmName, utf8String, clipboard, targets, text, incoming, incr;

    explicit Atoms(Display* display)
        : wmProtocols(XInternAtom(display, "WM_PROTOCOLS", False)),
          wmDeleteWindow(XInternAtom(display, "WM_DELETE_WINDOW", False)),
          netWmName(XInternAtom(display, "_NET_WM_NAME", False)),
          utf8String(XInternAtom(display, "UTF8_STRING", False)),
          clipboard(XInternAtom(display, "CLIPBOARD", False)),
          targets(XInternAtom(display, "TARGETS", False)),
          text(XInternAtom(display, "TEXT", False)),
          incoming(XInternAtom(display, "TIRRA_CLIPBOARD", False)),
          incr(XInternAtom(display, "INCR", False)) {}
};

// A request the server refused comes back as an error event; Xlib's own handler would end
// the program for it. Most are harmless here (a program that asked for the clipboard and
// went away before the answer); the shared memory check looks at the last one.
int lastXError = 0;
int noteXError(Display*, XErrorEvent* error) {
    lastXError = error->error_code;
    return 0;
}

// Takes from the queue the first event `wanted` picks out, waiting for it at most `limit`;
// false when none came in time. The other events stay queued, in their order.
template <class Wanted>
bool takeEvent(Display* display, std::chrono::milliseconds limit, XEvent& event, Wanted wanted) {
    auto picks = [](Display*, XEvent* e, XPointer w) -> Bool { return (*reinterpret_cast<Wanted*>(w))(*e); };
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!XCheckIfEvent(display, &event, picks, reinterpret_cast<XPointer>(&wanted))) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd wait{ConnectionNumber(display), POLLIN, 0};
        poll(&wait, 1, int(left.count()));
    }
    return true;
}

// One of the desktop's selections: the clipboard (copy and paste) or the primary selection
// (what is selected, pasted with the middle button). The text this window offered, handed
// to whoever asks for it, and the text of another program, asked for when pasting.
class Clipboard {
public:
    Clipboard(Display* display, ::Window window, const Atoms& atoms, Atom selection)
        : display_(display), window_(window), atoms_(atoms), selection_(selection) {}

    void copy(const std::string& text, Time when) {
        text_ = text;
        XSetSelectionOwner(display_, selection_, window_, when);
        owned_ = XGetSelectionOwner(display_, selection_) == window_;
    }
    Atom selection() const { return selection_; }
    void lost() { owned_ = false; }

    // Another program asks for the text: as UTF-8 (or as STRING, TEXT), or which forms it has.
    void answer(const XSelectionRequestEvent& request) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = display_;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = None;
        // Old programs name no property: the answer then goes in one named as the form.
        const Atom property = request.property != None ? request.property : request.target;
        // Text larger than one request can carry is refused rather than sent in pieces.
        const long words = std::max(XExtendedMaxRequestSize(display_), XMaxRequestSize(display_));
        const bool fits = text_.size() + 1024 < size_t(words) * 4;
        if (owned_ && request.selection == selection_) {
            if (request.target == atoms_.targets) {
                Atom forms[] = {atoms_.targets, atoms_.utf8String, XA_STRING, atoms_.text};
                XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(forms), 4);
                reply.property = property;
            } else if (fits && (request.target == atoms_.utf8String || request.target == XA_STRING ||
                                request.target == atoms_.text)) {
                const Atom type = request.target == XA_STRING ? XA_STRING : atoms_.utf8String;
                XChangeProperty(display_, request.requestor, property, type, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text_.data()), int(text_.size()));
                reply.property = property;
            }
        }
        XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(display_);
    }

    // The clipboard's text now: this window's own, or asked of the program that holds it
    // (at most a second's wait). None when nobody holds text, or it comes in pieces.
    std::optional<std::string> paste() {
        const ::Window owner = XGetSelectionOwner(display_, selection_);
        if (owner == None) return std::nullopt;
        if (owner == window_ && owned_) return text_;
        XDeleteProperty(display_, window_, atoms_.incoming);
        XConvertSelection(display_, selection_, atoms_.utf8String, atoms_.incoming, window_, CurrentTime);
        XFlush(display_);
        XEvent event;
        const ::Window window = window_;
        if (!takeEvent(display_, std::chrono::seconds(1), event, [window](const XEvent& e) {
                return e.type == SelectionNotify && e.xselection.requestor == window;
            }))
            return std::nullopt;
        if (event.xselection.property == None) return std::nullopt;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, window_, atoms_.incoming, 0, LONG_MAX / 4, True, AnyPropertyType, &type,
                               &format, &count, &after, &data) != Success)
            return std::nullopt;
        std::optional<std::string> text;
        if (data && format == 8 && type != atoms_.incr) text = std::string(reinterpret_cast<char*>(data), count);
        if (data) XFree(data);
        return text;
    }

private:
    Display* display_;
    ::Window window_;
    const Atoms& atoms_;
    Atom selection_;
    std::string text_;
    bool owned_ = false;
};

// Text selected in the app is the desktop's primary selection, as in other programs: offered
// once for each selection made (the input and its range), so that another program's
// selection taken since is not taken back while the app's stays as it was.
class PrimarySelection {
public:
    explicit PrimarySelection(Clipboard& primary) : primary_(primary) {}
    void follow(Time when) {
        auto responder = View::firstResponder();
        auto* input = dynamic_cast<TextInput*>(responder.get());
        const Range range = input && !input->hidesInput() ? input->inputSelection() : Range{};
        if (range.length <= 0) {
            offered_ = {};
            return;
        }
        if (offered_.input.lock() == responder && offered_.range == range) return;
        offered_ = {responder, range};
        const std::u16string text = input->inputText();
        if (range.location < 0 || size_t(range.location + range.length) > text.size()) return;
        primary_.copy(fromUtf16(text.substr(size_t(range.location), size_t(range.length))), when);
    }

private:
    struct Offered {
        std::weak_ptr<View> input;
        Range range;
    };
    Clipboard& primary_;
    Offered offered_;
};

// The desktop's editing keys in the focused text input. The pasteboard is the desktop's
// clipboard (see runInWindow), so copy, cut and paste reach other programs.
bool editingKey(KeySym key, bool ctrl, bool shift) {
    EditingKey edit;
    const bool left = key == XK_Left || key == XK_KP_Left, right = key == XK_Right || key == XK_KP_Right;
    if (ctrl && (key == XK_z || key == XK_Z)) edit = shift ? EditingKey::Redo : EditingKey::Undo;
    else if (ctrl && (key == XK_y || key == XK_Y)) edit = EditingKey::Redo;
    else if (ctrl && left) edit = shift ? EditingKey::SelectWordLeft : EditingKey::WordLeft;
    else if (ctrl && right) edit = shift ? EditingKey::SelectWordRight : EditingKey::WordRight;
    else if (!ctrl && (key == XK_Up || key == XK_KP_Up)) edit = shift ? EditingKey::SelectUp : EditingKey::Up;
    else if (!ctrl && (key == XK_Down || key == XK_KP_Down)) edit = shift ? EditingKey::SelectDown : EditingKey::Down;
    else if (ctrl && (key == XK_v || key == XK_V)) edit = EditingKey::Paste;
    else if (ctrl && (key == XK_c || key == XK_C)) edit = EditingKey::Copy;
    else if (ctrl && (key == XK_x || key == XK_X)) edit = EditingKey::Cut;
    else if (ctrl && (key == XK_a || key == XK_A)) edit = EditingKey::SelectAll;
    else if (ctrl && key == XK_BackSpace) edit = EditingKey::DeleteWordBackward;
    // As in GTK and Qt: Ctrl+Delete the word after the caret; Shift+Delete cuts, Shift+Insert
    // pastes and Ctrl+Insert copies (the older keys of the pasteboard).
    else if (ctrl && (key == XK_Delete || key == XK_KP_Delete)) edit = EditingKey::DeleteWordForward;
    else if (shift && key == XK_Delete) edit = EditingKey::Cut;
    else if (shift && (key == XK_Insert || key == XK_KP_Insert)) edit = EditingKey::Paste;
    else if (ctrl && (key == XK_Insert || key == XK_KP_Insert)) edit = EditingKey::Copy;
    else if (key == XK_Delete || key == XK_KP_Delete) edit = EditingKey::Delete;
    else if (key == XK_ISO_Left_Tab || (key == XK_Tab && shift)) edit = EditingKey::PreviousField;
    else if (key == XK_Tab || key == XK_KP_Tab) edit = EditingKey::NextField;
    else if (left) edit = shift ? EditingKey::SelectLeft : EditingKey::Left;
    else if (right) edit = shift ? EditingKey::SelectRight : EditingKey::Right;
    // Home and End go to the text's ends, with Ctrl as without.
    else if (key == XK_Home || key == XK_KP_Home) edit = shift ? EditingKey::SelectHome : EditingKey::Home;
    else if (key == XK_End || key == XK_KP_End) edit = shift ? EditingKey::SelectEnd : EditingKey::End;
    else return false;
    return Keyboard::edit(edit);
}

// A key of the physical keyboard that types into the text input being edited (not a
// modifier, a function key or Escape): the drawn keyboard goes down for it.
bool typesIntoInput(KeySym key) {
    return Keyboard::inputTakingKeys() && key != XK_Escape && !IsModifierKey(key) && !IsFunctionKey(key);
}

// A text input is being edited under a layer put over it (an alert, a sheet, a screen):
// the layer takes the keys, as a desktop's modal dialog does, and the input none of them.
bool inputUnderLayer() {
    return dynamic_cast<TextInput*>(View::firstResponder().get()) && !Keyboard::inputTakingKeys();
}

// Text a key typed, as the field takes it: control characters are keys of their own.
bool isTypedText(const std::string& text) {
    if (text.empty()) return false;
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// The window's pixels, in memory the display server reads itself (shared memory) where it
// can, else sent with each picture. Black where the screen does not cover.
class WindowPixels {
public:
    WindowPixels(Display* display, Visual* visual, int depth) : display_(display), visual_(visual), depth_(depth) {}
    ~WindowPixels() { release(); }

    // The pixels for a window of this size; false when the display's pixels are not 32-bit
    // true colour, which this host does not convert to.
    bool resize(int width, int height) {
        if (image_ && image_->width == width && image_->height == height) return true;
        release();
        if (XShmQueryExtension(display_)) {
            image_ = XShmCreateImage(display_, visual_, unsigned(depth_), ZPixmap, nullptr, &shared_, unsigned(width),
                                     unsigned(height));
            if (image_) {
                shared_.shmid = shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
                shared_.shmaddr = shared_.shmid >= 0 ? static_cast<char*>(shmat(shared_.shmid, nullptr, 0))
                                                     : reinterpret_cast<char*>(-1);
                shared_.readOnly = True;
                lastXError = 0;
                if (shared_.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display_, &shared_)) {
                    XSync(display_, False);  // a remote server refuses: the error arrives here
                }
                // Removed now: it goes with the last detach, however the program ends.
                if (shared_.shmid >= 0) shmctl(shared_.shmid, IPC_RMID, nullptr);
                if (shared_.shmaddr != reinterpret_cast<char*>(-1) && lastXError == 0) {
                    image_->data = shared_.shmaddr;
                    attached_ = true;
                } else {
                    if (shared_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(shared_.shmaddr);
                    image_->data = nullptr;
                    XDestroyImage(image_);
                    image_ = nullptr;
                }
            }
        }
        if (!image_) {
            image_ = XCreateImage(display_, visual_, unsigned(depth_), ZPixmap, 0, nullptr, unsigned(width),
                                  unsigned(height), 32, 0);
            // Black from the start: calloc takes fresh pages that are zero already.
            if (image_) image_->data = static_cast<char*>(std::calloc(size_t(image_->bytes_per_line), size_t(height)));
        }
        if (!image_ || !image_->data || image_->bits_per_pixel != 32 || image_->red_mask != 0xff0000 ||
            image_->green_mask != 0xff00 || image_->blue_mask != 0xff || image_->byte_order != LSBFirst) {
            release();
            return false;
        }
        // A new shared segment is zero (black) already, as fresh memory is. Its pages are
        // filled in at once here rather than one by one in the first frame's drawing.
        if (attached_)
            platform::fillInPages(image_->data, size_t(image_->bytes_per_line) * size_t(height));
        return true;
    }

    // The part of the pixels at (x, y), `width` x `height` at most, for a frame to be drawn
    // into once the server has read the last one shown.
    DisplayCycle::Pixels region(int x, int y, int width, int height) {
        if (!image_) return {};
        waitUntilRead();
        x = std::clamp(x, 0, image_->width);
        y = std::clamp(y, 0, image_->height);
        DisplayCycle::Pixels part;
        part.memory = reinterpret_cast<unsigned char*>(image_->data) + size_t(y) * size_t(image_->bytes_per_line) +
                      size_t(x) * 4;
        part.width = std::min(width, image_->width - x);
        part.height = std::min(height, image_->height - y);
        part.stride = image_->bytes_per_line;
        part.generation = generation_;
        return part.width > 0 && part.height > 0 ? part : DisplayCycle::Pixels{};
    }

    // Shows a part of the pixels in the window. The server reads shared pixels while the app
    // goes on: the next picture is copied in once it has said it is done (read()).
    void show(::Window window, GC gc, int x, int y, int width, int height) {
        if (!image_) return;
        if (attached_) {
            XShmPutImage(display_, window, gc, image_, x, y, x, y, unsigned(width), unsigned(height), True);
            beingRead_ = true;
        } else {
            XPutImage(display_, window, gc, image_, x, y, x, y, unsigned(width), unsigned(height));
        }
        XFlush(display_);
    }
    // The event by which the server says it has read the shared pixels.
    bool isReadEvent(const XEvent& event) const {
        return attached_ && event.type == XShmGetEventBase(display_) + ShmCompletion;
    }
    void read() { beingRead_ = false; }
    int width() const { return image_ ? image_->width : 0; }
    int height() const { return image_ ? image_->height : 0; }

private:
    // Waits for the server to finish reading the last picture shown (a second at most: a
    // server that never says so is not waited for again).
    void waitUntilRead() {
        if (!beingRead_) return;
        XEvent event;
        takeEvent(display_, std::chrono::seconds(1), event, [this](const XEvent& e) { return isReadEvent(e); });
        beingRead_ = false;
    }

    void release() {
        if (!image_) return;
        ++generation_;
        waitUntilRead();
        if (attached_) {
            XShmDetach(display_, &shared_);
            XSync(display_, False);
            shmdt(shared_.shmaddr);
            image_->data = nullptr;
            attached_ = false;
        }
        XDestroyImage(image_);  // frees memory of its own
        image_ = nullptr;
    }

    Display* display_;
    Visual* visual_;
    int depth_;
    XImage* image_ = nullptr;
    XShmSegmentInfo shared_{};
    bool attached_ = false;
    bool beingRead_ = false;
    unsigned long generation_ = 0;
};


// A mouse has no second finger: one wheel notch with ctrl held is a small pinch about the
// pointer (up spreads the fingers), with shift held a small turn (up is clockwise).
void wheelGesture(UiDriver& driver, Point at, double notches, bool turn) {
    const double half = 50;
    auto place = [&](double step) -> std::pair<Point, Point> {
        if (turn) {
            const double angle = notches * 0.15 * step;
            return {{at.x - half * std::cos(angle), at.y - half * std::sin(angle)},
                    {at.x + half * std::cos(angle), at.y + half * std::sin(angle)}};
        }
        const double spread = half * (1 + notches * 0.1 * step);
        return {{at.x - spread, at.y}, {at.x + spread, at.y}};
    };
    auto [a, b] = place(0);
    const int first = driver.beginTouch(a), second = driver.beginTouch(b);
    // Several small steps: a recognizer's first callback only begins the gesture.
    for (int i = 1; i <= 4; ++i) {
        auto [p, q] = place(i / 4.0);
        driver.moveTouch(first, p);
        driver.moveTouch(second, q);
    }
    driver.endTouch(first);
    driver.endTouch(second);
}

}  // namespace

int runInWindow(const HostOptions& options) {
    // Before the window shows: whoever waits for it may ask for a dump at once.
    if (!options.dumpFile.empty()) std::signal(SIGUSR1, onDumpSignal);
    // Closed last, after everything below that speaks to it.
    std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(nullptr), XCloseDisplay);
    Display* display = connection.get();
    if (!display) {
        std::cerr << "tirra: no display (" << (std::getenv("DISPLAY") ? "cannot open DISPLAY" : "DISPLAY is not set")
                  << "); try --headless\n";
        return 2;
    }
    XSetErrorHandler(noteXError);
    const int screenNumber = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screenNumber);
    const int depth = DefaultDepth(display, screenNumber);
    const Atoms atoms(display);

    platform::Screen& screen = platform::Screen::mainScreen();
    Size points = screen.bounds().size;
    // The handset's scale on a desktop of 96 dpi, and as many times more as the desktop is
    // finer: its scale (GDK_SCALE, Xft.dpi) or the one asked for.
    const char* resources = XResourceManagerString(display);
    const double scale = screen.scale() * HostOptions::desktopScale(options.scale, std::getenv("TIRRA_SCALE"),
                                                                    std::getenv("GDK_SCALE"),
                                                                    resources ? resources : "");

    // Opens fitted to the desktop: at most that scale, in steps of 0.25, in its middle. The
    // window can then be resized or maximised: the screen is scaled to fit it.
    const int desktopW = DisplayWidth(display, screenNumber), desktopH = DisplayHeight(display, screenNumber);
    double fit = scale;
    if (desktopH > 0 && desktopW > 0)
        fit = std::clamp(std::floor(std::min((desktopH - 80) / points.height, (desktopW - 40) / points.width) * 4) / 4,
                         0.5, scale);
    const int winW = int(points.width * fit), winH = int(points.height * fit);
    const int winX = std::max(0, (desktopW - winW) / 2), winY = std::max(0, (desktopH - winH) / 2);

    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, screenNumber);
    attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask |
                            StructureNotifyMask | FocusChangeMask;
    const ::Window xWindow = XCreateWindow(display, RootWindow(display, screenNumber), winX, winY, unsigned(winW),
                                           unsigned(winH), 0, depth, InputOutput, visual, CWBackPixel | CWEventMask,
                                           &attributes);
    const std::string title = "Tirra";
    XStoreName(display, xWindow, title.c_str());
    XChangeProperty(display, xWindow, atoms.netWmName, atoms.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
    // The process behind the window, for the desktop's task list and its "force quit".
    const long pid = long(getpid());
    XChangeProperty(display, xWindow, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XClassHint classHint{const_cast<char*>("tirra"), const_cast<char*>("Tirra")};
    XSetClassHint(display, xWindow, &classHint);
    // The home this copy runs on: a second start on it finds this window and brings it forward.
    const std::string home = homeWindowPropertyValue();
    XChangeProperty(display, xWindow, XInternAtom(display, homeWindowProperty(), False), atoms.utf8String, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(home.data()), int(home.size()));
    XSizeHints sizeHints{};
    sizeHints.flags = PPosition | PMinSize;
    sizeHints.x = winX;
    sizeHints.y = winY;
    // Either way up: the window turns to landscape with the interface.
    sizeHints.min_width = sizeHints.min_height = int(std::min(points.width, points.height) / 2);
    XSetWMNormalHints(display, xWindow, &sizeHints);
    XWMHints wmHints{};
    wmHints.flags = InputHint | StateHint;
    wmHints.input = True;
    wmHints.initial_state = NormalState;
    XSetWMHints(display, xWindow, &wmHints);
    Atom protocols[] = {atoms.wmDeleteWindow};
    XSetWMProtocols(display, xWindow, protocols, 1);
    XMapWindow(display, xWindow);
    XFlush(display);  // the server maps it while the app launches
    GC gc = XCreateGC(display, xWindow, 0, nullptr);
    struct WindowGone {
        Display* display;
        ::Window window;
        GC gc;
        bool destroyed = false;  // by another program
        ~WindowGone() {
            XFreeGC(display, gc);
            if (!destroyed) XDestroyWindow(display, window);
        }
    } windowGone{display, xWindow, gc};

    WindowPixels pixels(display, visual, depth);
    if (!pixels.resize(winW, winH)) {
        std::cerr << "tirra: the display's pixels are not 32-bit true colour; try --headless\n";
        return 2;
    }

    auto& app = Application::shared();
    app.launch();
    auto window = platform::Window::keyWindowRef();
    if (!window) {
        std::cerr << "tirra: the app made no window\n";
        return 2;
    }
    UiDriver driver(window);
    Clipboard clipboard(display, xWindow, atoms, atoms.clipboard);
    Clipboard primary(display, xWindow, atoms, XA_PRIMARY);
    PrimarySelection selected(primary);
    // The app's pasteboard is the desktop's clipboard while the window is open: a copy from
    // a menu takes the clipboard as Ctrl+C does (at the time of the input that asked for
    // it), and a paste reads whatever the desktop holds now.
    Time lastInputTime = CurrentTime;
    Pasteboard::generalPasteboard().setDesktopClipboard(
        {[&](const std::string& text) { clipboard.copy(text, lastInputTime); }, [&] { return clipboard.paste(); }});
    struct ClipboardGone {
        ~ClipboardGone() { Pasteboard::generalPasteboard().setDesktopClipboard({}); }
    } clipboardGone;
    // The desktop's input method, opened once the first frame is on the screen; until then
    // keys type the characters their symbols name.
    std::unique_ptr<DesktopInputMethod> inputMethod = std::make_unique<DesktopInputMethod>();
    bool inputMethodOpened = false;
    unsigned long caretFrame = 0;  // the frame the caret's place was last looked at after
    // The text input the method composes in: the one being edited, unless it hides its text.
    ComposingField composing;
    // Its selection as the method last left it: moved otherwise (a click, a paste), what
    // is being composed no longer belongs where it shows.
    Range methodSelection;

    // Where the screen sits in the window's pixels (mouse events come in the same).
    Placement placement;
    int windowW = winW, windowH = winH;
    // Turned, the window shows the screen on its side (see WindowTurn).
    WindowTurn turn = WindowTurn::Upright;
    auto shownPoints = [&] { return turn == WindowTurn::Upright ? points : Size{points.height, points.width}; };
    auto place = [&] { placement = Placement::fit(shownPoints(), windowW, windowH); };
    place();
    auto toPoint = [&](int x, int y) { return placement.toPoint(x, y, turn, points); };

    // The app's pictures are drawn at the window's own pixel size, so they stay sharp at any
    // size. The bars beside the screen are black in the window's pixels from their start and
    // are sent again only when the window lost what it showed.
    bool barsShown = false;
    DisplayCycle cycle(window, [&](ImageGraphicsContext& frame) {
        cairo_surface_flush(frame.pixels());
        if (turn != WindowTurn::Upright) {
            // Drawn upright apart, then turned into the window's pixels.
            const auto region =
                pixels.region(int(placement.x), int(placement.y), placement.width, placement.height);
            if (!region.memory) return;
            cairo_surface_t* out = cairo_image_surface_create_for_data(region.memory, CAIRO_FORMAT_RGB24, region.width,
                                                                       region.height, region.stride);
            cairo_t* cr = cairo_create(out);
            const cairo_matrix_t m = turnMatrix(turn, cairo_image_surface_get_width(frame.pixels()),
                                                cairo_image_surface_get_height(frame.pixels()));
            cairo_transform(cr, &m);
            cairo_set_source_surface(cr, frame.pixels(), 0, 0);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
            cairo_destroy(cr);
            cairo_surface_destroy(out);
        }
        if (!barsShown) {
            pixels.show(xWindow, gc, 0, 0, pixels.width(), pixels.height());
            barsShown = true;
        } else {
            pixels.show(xWindow, gc, int(placement.x), int(placement.y), placement.width, placement.height);
        }
    });
    cycle.setPixelsPerPoint(placement.scale);
    cycle.drawInto([&] {
        if (turn != WindowTurn::Upright) return DisplayCycle::Pixels{};
        return pixels.region(int(placement.x), int(placement.y), placement.width, placement.height);
    });
    cycle.recordFrameTimes(options.frameStats);

    // The first frame goes to a window on the screen: drawn before, it would be lost.
    {
        XEvent event;
        if (takeEvent(display, std::chrono::seconds(2), event,
                      [xWindow](const XEvent& e) { return e.type == Expose && e.xexpose.window == xWindow; }))
            XPutBackEvent(display, &event);
    }

    // The right button's touch, held while the button is down once a long press took it.
    constexpr int kRightButtonTouch = 3, kMiddleButtonTouch = 2;
    bool rightPressed = false;
    // A middle click in a text input puts the caret there, as a click does, and pastes the
    // desktop's primary selection (what is selected in another program) at it.
    auto pastePrimaryAt = [&](Point at) {
        std::shared_ptr<View> input = window->viewAtPoint(at);
        while (input && !dynamic_cast<TextInput*>(input.get())) input = input->superview();
        if (!input) return;
        // One tap, never the second of a double click (which would select the word the
        // paste then replaces), nor the first of one.
        TouchDispatcher::shared().forgetTaps();
        window->touchBegan(at, kMiddleButtonTouch);
        window->touchEnded(at, kMiddleButtonTouch);
        TouchDispatcher::shared().forgetTaps();
        if (View::firstResponder() != input) return;
        if (auto text = primary.paste()) Keyboard::paste(*text);
    };

    // A key typed: into the field being edited, or a key of the window's own.
    auto keyPressed = [&](KeySym symbol, const std::string& text, unsigned state) {
        const bool ctrl = (state & ControlMask) != 0;
        const bool shift = (state & ShiftMask) != 0;
        // Typing into a text input on the physical keyboard lowers the drawn one;
        // F8 lowers it or brings it back.
        if (symbol == XK_F8) {
            if (Keyboard::shared().isLowered()) Keyboard::shared().bringBack();
            else Keyboard::shared().physicalKeysTyped();
            return;
        }
        if (typesIntoInput(symbol)) Keyboard::shared().physicalKeysTyped();
        const bool underLayer = inputUnderLayer();
        // Return presses the default button of an alert in front, else types.
        if (symbol == XK_Return || symbol == XK_KP_Enter)
            driver.pressAlertDefaultButton() || underLayer || driver.type("\n");
        else if (symbol == XK_Escape) driver.goBack();
        else if (turnDevice(symbol)) return;
        else if (underLayer) return;
        else if (symbol == XK_BackSpace && !ctrl) driver.type("\b");
        else if (editingKey(symbol, ctrl, shift)) return;
        // Without a text input the arrows turn the pages of a pager, as a swipe does.
        else if (!ctrl && (symbol == XK_Left || symbol == XK_Right)) driver.page(symbol == XK_Right);
        else if (!ctrl && isTypedText(text)) driver.type(text);
    };
    // What the input method hands the app: text it typed goes into the field being edited,
    // what it composes shows there, a key it gives back is taken as typed.
    auto methodMovedCaret = [&] {
        const auto view = composing.input();
        if (auto* input = dynamic_cast<TextInput*>(view.get())) methodSelection = input->inputSelection();
    };
    DesktopInputMethod::Handlers methodHandlers{
        [&](const std::string& text) {
            // Into the input it was composed for, and only while that one takes the keys: a
            // commit that comes after the input went (or under a layer, or with a password
            // edited by then) is typed nowhere.
            if (isTypedText(text) && composing.takesText()) driver.type(text);
            methodMovedCaret();
        },
        [&](const std::u16string& text, long caret) {
            // Taken back: from the input it showed in, even one no longer edited.
            if (!text.empty() && !composing.takesText()) return;
            const auto view = composing.input();
            if (auto* input = dynamic_cast<TextInput*>(view.get())) input->setComposition(text, caret);
        },
        [&](KeySym symbol, unsigned state) {
            keyPressed(symbol, DesktopInputMethod::characterOfKeySym(symbol), state);
            methodMovedCaret();
        }};
    // Points of an input that the input method's candidates keep off whole (see below).
    constexpr double kWholeInputHeight = 100;

    auto handle = [&](XEvent& event, bool& running) {
        if (pixels.isReadEvent(event)) {
            pixels.read();
            return;
        }
        if (inputMethod->filter(event)) {
            // A key the input method takes for what it composes is typed on the physical
            // keyboard all the same: the drawn one goes down from the first of them.
            if (event.type == KeyPress && typesIntoInput(XLookupKeysym(&event.xkey, 0)))
                Keyboard::shared().physicalKeysTyped();
            return;
        }
        if (event.type == KeyPress || event.type == ButtonPress || event.type == ButtonRelease)
            lastInputTime = event.xkey.type == KeyPress ? event.xkey.time : event.xbutton.time;
        switch (event.type) {
            case ClientMessage:
                if (event.xclient.message_type == atoms.wmProtocols &&
                    Atom(event.xclient.data.l[0]) == atoms.wmDeleteWindow)
                    running = false;
                break;
            // Another program destroyed the window (xdotool windowclose, a desktop's own
            // tools): the app ends as it does when the window is closed, rather than go on
            // with nothing to show it.
            case DestroyNotify:
                if (event.xdestroywindow.window == xWindow) {
                    windowGone.destroyed = true;
                    running = false;
                }
                break;
            case ButtonPress: {
                const auto& button = event.xbutton;
                if (button.button == Button1) {
                    // Where the drawn keyboard would be, lowered for the physical one, a
                    // click on nothing of the screen's brings it back.
                    if (!Keyboard::shared().bringBackByClickAt(toPoint(button.x, button.y)))
                        window->touchBegan(toPoint(button.x, button.y));
                    break;
                }
                // The right button does what a long press does there, with no hold; where
                // a long press does nothing, nothing happens (no tap either).
                if (button.button == Button3) {
                    TouchDispatcher::shared().forgetTaps();
                    window->touchBegan(toPoint(button.x, button.y), kRightButtonTouch);
                    rightPressed = window->touchHeld(kRightButtonTouch);
                    if (!rightPressed) window->touchCancelled(kRightButtonTouch);
                    break;
                }
                if (button.button == Button2) {
                    pastePrimaryAt(toPoint(button.x, button.y));
                    break;
                }
                if (button.button != Button4 && button.button != Button5) break;
                const double notches = button.button == Button4 ? 1 : -1;
                const bool held = (button.state & Button1Mask) != 0;
                if ((button.state & (ControlMask | ShiftMask)) && !held) {
                    wheelGesture(driver, toPoint(button.x, button.y), notches, (button.state & ShiftMask) != 0);
                    break;
                }
                wheelScroll(window->viewAtPoint(toPoint(button.x, button.y)), notches);
                break;
            }
            case MotionNotify:
                if (event.xmotion.state & Button1Mask) window->touchMoved(toPoint(event.xmotion.x, event.xmotion.y));
                break;
            case ButtonRelease:
                if (event.xbutton.button == Button1) window->touchEnded(toPoint(event.xbutton.x, event.xbutton.y));
                if (event.xbutton.button == Button3 && rightPressed) {
                    rightPressed = false;
                    window->touchEnded(toPoint(event.xbutton.x, event.xbutton.y), kRightButtonTouch);
                    TouchDispatcher::shared().forgetTaps();
                }
                break;
            case KeyPress: {
                auto [symbol, text] = inputMethod->lookUp(event.xkey);
                keyPressed(symbol, text, event.xkey.state);
                break;
            }
            case ConfigureNotify:
                if (event.xconfigure.width != windowW || event.xconfigure.height != windowH) {
                    windowW = event.xconfigure.width;
                    windowH = event.xconfigure.height;
                    if (!pixels.resize(windowW, windowH)) {
                        std::cerr << "tirra: the window's pixels cannot be made anew\n";
                        running = false;
                        break;
                    }
                    place();
                    cycle.setPixelsPerPoint(placement.scale);
                    cycle.invalidate();  // the new pixels are black until drawn
                    barsShown = false;
                }
                // Moved on the desktop: the method's candidates follow the caret there.
                inputMethod->windowMoved();
                break;
            case Expose:
                if (event.xexpose.count == 0) {
                    cycle.invalidate();
                    barsShown = false;  // the window lost its pixels: all are sent again
                }
                break;
            // A program that types for the person (an on-screen keyboard, xdotool) maps a spare
            // key to each character it lacks just before pressing it.
            case MappingNotify: XRefreshKeyboardMapping(&event.xmapping); break;
            case SelectionRequest:
                (event.xselectionrequest.selection == primary.selection() ? primary : clipboard)
                    .answer(event.xselectionrequest);
                break;
            case SelectionClear:
                (event.xselectionclear.selection == primary.selection() ? primary : clipboard).lost();
                break;
            case FocusIn:
            case FocusOut: inputMethod->windowFocus(event.type == FocusIn); break;
            default: break;
        }
        followWindowState(event);
    };

    // A script drives the app in the window as it does headless; each frame it draws is
    // put on the screen. The window takes no input meanwhile and closes when it ends.
    int code = 0;
    if (!options.script.empty()) {
        driver.pump();
        ScriptRunner runner(driver, std::cerr);
        runner.setFrameTimes(&cycle.frameTimes());
        code = runner.runFile(options.script);
    }

    bool running = options.script.empty();
    while (running) {
        if (XPending(display) == 0) {
            double untilTimer = RunLoop::main().secondsUntilNextTimer();
            int waitMs = RunLoop::main().hasPendingTasks() ? 0 : int(std::clamp(untilTimer * 1000, 0.0, 16.0));
            pollfd wait{ConnectionNumber(display), POLLIN, 0};
            poll(&wait, 1, std::max(waitMs, 1));
        }
        while (running && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            handle(event, running);
        }
        // Closed: nothing more is drawn into a window that is going or gone.
        if (!running) break;
        // The display cycle runs at the end of the turn (see DisplayCycle).
        RunLoop::main().pump();
        selected.follow(lastInputTime);
        // The interface turned to landscape or back: the window takes the shape of the
        // screen as it now stands, at the same scale.
        if (const WindowTurn wanted = turnOfInterface(); wanted != turn) {
            const bool across = (wanted == WindowTurn::Upright) != (turn == WindowTurn::Upright);
            turn = wanted;
            if (across) {
                const Size shown = shownPoints();
                windowW = std::max(1, int(std::lround(shown.width * placement.scale)));
                windowH = std::max(1, int(std::lround(shown.height * placement.scale)));
                // Turned about its centre and kept on the desktop: a portrait window in the
                // middle of the desktop would otherwise reach past its right edge.
                XWindowAttributes now{};
                int atX = 0, atY = 0;
                ::Window child = None;
                if (XGetWindowAttributes(display, xWindow, &now))
                    XTranslateCoordinates(display, xWindow, RootWindow(display, screenNumber), 0, 0, &atX, &atY,
                                          &child);
                const int centreX = atX + now.width / 2, centreY = atY + now.height / 2;
                const int newX = std::clamp(centreX - windowW / 2, 0, std::max(0, desktopW - windowW));
                const int newY = std::clamp(centreY - windowH / 2, 0, std::max(0, desktopH - windowH));
                XMoveResizeWindow(display, xWindow, newX, newY, unsigned(windowW), unsigned(windowH));
                if (!pixels.resize(windowW, windowH)) {
                    std::cerr << "tirra: the window's pixels cannot be made anew\n";
                    break;
                }
            }
            place();
            cycle.setPixelsPerPoint(placement.scale);
            cycle.invalidate();
            barsShown = false;
        }
        // The input method is focused while a field that composes is edited, and its
        // composition goes when that field does, by whatever road: left for another, let
        // go, gone with its screen, or covered by a layer.
        if (inputMethodOpened) {
            inputMethod->dispatch();
            const auto target = ComposingField::target();
            if (composing.isOther(target)) {
                inputMethod->editing(false);
                composing.hold(target);
                if (target) inputMethod->editing(true);
                methodMovedCaret();
                caretFrame = 0;
            }
            auto* input = dynamic_cast<TextInput*>(target.get());
            // The caret moved while something was composed, by a click or a key the method
            // let through: that composition is dropped, as the field had been left.
            if (input && input->inputSelection() != methodSelection) {
                if (!input->composition().empty()) inputMethod->reset();
                methodSelection = input->inputSelection();
            }
            // It composes at the caret: its rectangle in the window, told as it moves (it
            // moves with a frame drawn).
            if (input && cycle.framesDrawn() != caretFrame) {
                caretFrame = cycle.framesDrawn();
                if (auto caret = input->inputCaretRect()) {
                    // An input of a few lines (a field, the chat's input, a comment bar) is
                    // kept clear whole: its box, at the caret; a taller one, the caret's line.
                    const Rect box = target->bounds();
                    if (box.height() <= kWholeInputHeight)
                        caret = Rect(caret->x(), box.y(), caret->width(), box.height());
                    const Rect shown = target->convertRectTo(*caret, nullptr);
                    const Point a = placement.toPixel({shown.minX(), shown.minY()}, turn, points);
                    const Point b = placement.toPixel({shown.maxX(), shown.maxY()}, turn, points);
                    auto pixel = [](double v) { return short(std::clamp(std::lround(v), -32768L, 32767L)); };
                    const short left = pixel(std::min(a.x, b.x)), top = pixel(std::min(a.y, b.y));
                    inputMethod->caretAt({left, top, (unsigned short)std::max(1, pixel(std::max(a.x, b.x)) - left),
                                          (unsigned short)std::max(1, pixel(std::max(a.y, b.y)) - top)});
                }
            }
        }
        if (!inputMethodOpened && cycle.framesDrawn() > 0) {
            inputMethodOpened = true;
            // The desktop's picture of the window, made from the logo, once the first frame
            // is on the screen: the window is not waited for behind it.
            if (const auto icon = windowIcon(); !icon.empty())
                XChangeProperty(display, xWindow, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                                PropModeReplace, reinterpret_cast<const unsigned char*>(icon.data()),
                                int(icon.size()));
            inputMethod = DesktopInputMethod::open(display, xWindow, methodHandlers);
            if (long wanted = inputMethod->eventMask()) XSelectInput(display, xWindow, attributes.event_mask | wanted);
        }
        if (dumpRequested) {
            dumpRequested = 0;
            if (!writeWindowDump(options.dumpFile, *window, placement.scale, {placement.x, placement.y}, turn,
                                 inputMethod->describe()))
                std::cerr << "tirra: cannot write " << options.dumpFile << "\n";
        }
    }
    if (options.frameStats) cycle.frameTimes().print(std::cerr);
    app.terminate();
    return code;
}

#else

int runInWindow(const HostOptions&) {
    std::cerr << "tirra: built without X11; use --headless\n";
    return 2;
}

#endif
