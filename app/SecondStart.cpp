/*
 * Handles a second start on a home that is already in use, by searching the X server's window tree
 * for a window marked with that home's path. The running copy's window gets the mark in
 * runInWindow, through the same two functions that the search here uses, so writer and reader
 * agree on name and value. A match is raised and activated, and the function returns at once.
 * Otherwise a small notice window opens, with an event loop of its own that blocks until it is
 * closed. That notice carries no mark, so a later start does not mistake it for the running app.
 */
#include "SecondStart.h"

#include "core/InternationalControl.h"

#include "platform/Paths.h"

#include <filesystem>
#include <string>

const char* homeWindowProperty() { return "_TIRRA_HOME"; }

std::string homeWindowPropertyValue() {
    // The values are compared byte for byte, so the path is made canonical first: a home reached
    // through a symbolic link or a ".." gives the same string as the direct path. If that fails,
    // the path is used as it stands.
    std::error_code ec;
    const auto home = std::filesystem::weakly_canonical(platform::Paths::home(), ec);
    return (ec ? platform::Paths::home() : home).string();
}

#ifdef TIRRA_HAVE_X11

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A window of another program may go while it is looked at: its errors are no reason to end.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// The app's own words for the person, in the language the first copy shows (read, never
// written: the home is the first copy's).
std::string wordsFor(const std::string& key) {
    std::string code = InternationalControl::getUserlanguage();
    if (code.empty()) code = InternationalControl::systemPreferredLanguage();
    return TextBundle::load(code)->localizedStringForKey(key);
}

// This text is also the key that wordsFor looks up, so changing it here means changing it in the
// language tables too.
constexpr const char* kAlreadyRunning = "本应用已在运行，不能再打开一个。";

// The window that carries the home's mark, looked for among the screen's top windows and
// (under a window manager that frames them) their children.
::Window windowOfHome(Display* display, ::Window root, Atom property, const std::string& home) {
    // An explicit stack of windows still to look at, each with its depth below the root, which is
    // 0.
    std::vector<std::pair<::Window, int>> open{{root, 0}};
    while (!open.empty()) {
        const auto [window, depth] = open.back();
        open.pop_back();
        if (window != root) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* value = nullptr;
            // The length is counted in 32-bit units, so 4096 reads up to 16384 bytes. A window
            // without the property also gives Success, but with a null value, hence the second
            // test.
            if (XGetWindowProperty(display, window, property, 0, 4096, False, AnyPropertyType, &type, &format, &count,
                                   &after, &value) == Success &&
                value) {
                // Only with format 8 is the count a number of bytes.
                const bool mine = format == 8 && std::string(reinterpret_cast<char*>(value), count) == home;
                XFree(value);
                if (mine) return window;
            }
        }
        // Windows at depth 3 are still checked for the mark, but their children are not: this
        // bounds the walk while reaching through a window manager's frames.
        if (depth >= 3) continue;
        ::Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        // Fails when the window went away since it was listed; the search goes on with the others.
        if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count)) continue;
        for (unsigned int i = 0; i < count; ++i) open.emplace_back(children[i], depth + 1);
        if (children) XFree(children);
    }
    return 0;
}

// Shown again if it was hidden or minimised, raised, and activated by the window manager
// (as a task bar asks for it, the person having asked by starting the app).
void bringForward(Display* display, ::Window root, ::Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    // Sent to the root with these masks, the message reaches the window manager, which listens
    // there for such requests.
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XMapRaised(display, window);
    XSync(display, False);
}

// The small window's drawing: the words, and 确定 in the bottom right corner.
struct Notice {
    static constexpr int kWidth = 420, kHeight = 150, kMargin = 24;
    static constexpr int kButtonWidth = 96, kButtonHeight = 36;
    std::string words, ok;

    // The far edges are excluded: x from 300 to 395 and y from 90 to 125 are inside. draw fills
    // the same rectangle, from the same constants.
    static bool inButton(int x, int y) {
        return x >= kWidth - kMargin - kButtonWidth && x < kWidth - kMargin && y >= kHeight - kMargin - kButtonHeight &&
               y < kHeight - kMargin;
    }

    void draw(cairo_t* cr) const {
        cairo_set_source_rgb(cr, 0.976, 0.992, 0.973);
        cairo_paint(cr);
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* font = pango_font_description_from_string("Noto Sans CJK SC 15px");
        pango_layout_set_font_description(layout, font);
        // Pango measures in its own units, PANGO_SCALE to a pixel; the words wrap at 420 - 2 * 24
        // = 372 pixels.
        pango_layout_set_width(layout, (kWidth - 2 * kMargin) * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_text(layout, words.c_str(), -1);
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
        cairo_move_to(cr, kMargin, kMargin);
        pango_cairo_show_layout(cr, layout);

        const double bx = kWidth - kMargin - kButtonWidth, by = kHeight - kMargin - kButtonHeight;
        cairo_set_source_rgb(cr, 0.255, 0.651, 0.859);
        cairo_rectangle(cr, bx, by, kButtonWidth, kButtonHeight);
        cairo_fill(cr);
        // The layout is used again for the button: with its width set to the button's, centred
        // text needs no x offset. Only the height is worked out, so text 20 pixels high starts 8
        // below the button's top.
        pango_layout_set_width(layout, kButtonWidth * PANGO_SCALE);
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
        pango_layout_set_text(layout, ok.c_str(), -1);
        int textWidth = 0, textHeight = 0;
        pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_move_to(cr, bx, by + (kButtonHeight - textHeight) / 2.0);
        pango_cairo_show_layout(cr, layout);
        pango_font_description_free(font);
        g_object_unref(layout);
    }
};

// The small window of this copy, until the person closes it: 确定, Return, Escape or the
// window manager's close button.
void tellInAWindow(Display* display, int screen) {
    const Notice notice{wordsFor(kAlreadyRunning), wordsFor("确定")};
    const int x = std::max(0, (DisplayWidth(display, screen) - Notice::kWidth) / 2);
    const int y = std::max(0, (DisplayHeight(display, screen) - Notice::kHeight) / 2);
    const ::Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), x, y, Notice::kWidth, Notice::kHeight, 0, 0,
                            WhitePixel(display, screen));
    // Its title says it too, for a desktop that shows windows by their titles.
    XStoreName(display, window, "Tirra");
    // The full title goes here as UTF-8, its length given in bytes.
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(notice.words.data()), int(notice.words.size()));
    XClassHint classHint{const_cast<char*>("tirra"), const_cast<char*>("Tirra")};
    XSetClassHint(display, window, &classHint);
    XSizeHints size{};
    size.flags = PPosition | PMinSize | PMaxSize;
    size.x = x;
    size.y = y;
    // Equal least and greatest sizes ask the window manager for a fixed size, which the drawing
    // and inButton count on.
    size.min_width = size.max_width = Notice::kWidth;
    size.min_height = size.max_height = Notice::kHeight;
    XSetWMNormalHints(display, window, &size);
    // With this protocol the close button sends a message that the loop can act on, instead of the
    // window manager cutting the connection.
    Atom closing = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &closing, 1);
    XSelectInput(display, window, ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
    XMapRaised(display, window);
    cairo_surface_t* surface = cairo_xlib_surface_create(display, window, DefaultVisual(display, screen),
                                                         Notice::kWidth, Notice::kHeight);
    bool open = true, pressedInButton = false;
    while (open) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
            case Expose:
                // Exposures come in runs that count down to 0; drawing everything once at the last
                // is enough.
                if (event.xexpose.count == 0) {
                    cairo_t* cr = cairo_create(surface);
                    notice.draw(cr);
                    cairo_destroy(cr);
                    cairo_surface_flush(surface);
                    XFlush(display);
                }
                break;
            // A click counts only if pressed and released on the button, so sliding off it before
            // letting go cancels.
            case ButtonPress: pressedInButton = Notice::inButton(event.xbutton.x, event.xbutton.y); break;
            case ButtonRelease:
                if (pressedInButton && Notice::inButton(event.xbutton.x, event.xbutton.y)) open = false;
                break;
            case KeyPress: {
                // Index 0 is the key's symbol without modifiers, so Shift or Caps Lock makes no
                // difference.
                const KeySym key = XLookupKeysym(&event.xkey, 0);
                if (key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space) open = false;
                break;
            }
            case ClientMessage:
                if (Atom(event.xclient.data.l[0]) == closing) open = false;
                break;
            case DestroyNotify: open = false; break;
            default: break;
        }
    }
    // The surface draws on the window, so it goes first. After a DestroyNotify the window is
    // already gone, and ignoreXError swallows the resulting error.
    cairo_surface_destroy(surface);
    XDestroyWindow(display, window);
    XSync(display, False);
}

}  // namespace

void showSecondStart(const HostOptions&) {
    std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(nullptr), XCloseDisplay);
    Display* display = connection.get();
    if (!display) return;
    // Set before the search, since Xlib's default handler would end the process on the first
    // window that vanishes.
    XSetErrorHandler(ignoreXError);
    const int screen = DefaultScreen(display);
    const ::Window root = RootWindow(display, screen);
    const Atom property = XInternAtom(display, homeWindowProperty(), False);
    if (const ::Window first = windowOfHome(display, root, property, homeWindowPropertyValue())) {
        bringForward(display, root, first);
        return;
    }
    tellInAWindow(display, screen);
}

#else

void showSecondStart(const HostOptions&) {}

#endif
