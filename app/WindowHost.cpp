#include "WindowHost.h"

#include "DisplayCycle.h"
#include "ScriptRunner.h"
#include "platform/Application.h"
#include "platform/DeviceOrientation.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/Window.h"

#include <iostream>

#ifdef TIRRA_HAVE_SDL2
#include <SDL.h>
#include <cairo.h>
#include <dlfcn.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <csignal>

using namespace platform;

namespace {

// SDL, and what it loads in turn (X11, Wayland and sound server clients: some two dozen
// libraries), is opened when a window is, not at every start of the app: the headless host
// never needs it. These are the calls this host makes, looked up once.
#define TIRRA_SDL_CALLS(X) \
    X(SDL_HasClipboardText) \
    X(SDL_GetClipboardText) \
    X(SDL_free) \
    X(SDL_SetClipboardText) \
    X(SDL_Init) \
    X(SDL_GetError) \
    X(SDL_GetDesktopDisplayMode) \
    X(SDL_SetHint) \
    X(SDL_CreateWindow) \
    X(SDL_GetWindowSurface) \
    X(SDL_Quit) \
    X(SDL_SetWindowMinimumSize) \
    X(SDL_StartTextInput) \
    X(SDL_GetWindowSize) \
    X(SDL_CreateRGBSurfaceWithFormatFrom) \
    X(SDL_SetSurfaceBlendMode) \
    X(SDL_FillRect) \
    X(SDL_MapRGB) \
    X(SDL_UpperBlit) \
    X(SDL_FreeSurface) \
    X(SDL_UpdateWindowSurface) \
    X(SDL_UpdateWindowSurfaceRects) \
    X(SDL_WaitEventTimeout) \
    X(SDL_GetMouseState) \
    X(SDL_GetModState) \
    X(SDL_PollEvent) \
    X(SDL_DestroyWindow)

struct SdlCalls {
#define TIRRA_SDL_POINTER(name) decltype(&::name) name = nullptr;
    TIRRA_SDL_CALLS(TIRRA_SDL_POINTER)
#undef TIRRA_SDL_POINTER
};
SdlCalls sdl;

// Loads SDL (its soname, as its package installs it); false with `error` saying why.
bool loadSdl(std::string& error) {
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        error = why ? why : "libSDL2-2.0.so.0 cannot be loaded";
        return false;
    }
#define TIRRA_SDL_LOOKUP(name)                                              \
    sdl.name = reinterpret_cast<decltype(sdl.name)>(dlsym(library, #name)); \
    if (!sdl.name) {                                                        \
        error = "SDL has no " #name;                                        \
        return false;                                                       \
    }
    TIRRA_SDL_CALLS(TIRRA_SDL_LOOKUP)
#undef TIRRA_SDL_LOOKUP
    return true;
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
    // A pixel of the window to a point of the screen.
    Point toPoint(double px, double py) const { return {(px - x) / scale, (py - y) / scale}; }
};

// What the window shows, for a test that drives the window from outside: the app's state,
// where the screen sits in the window (its top-left corner and window coordinates per
// point) and the visible view tree.
bool writeWindowDump(const std::string& file, View& root, double pixelsPerPoint, Point origin) {
    nlohmann::json dump = {{"applicationState", stateName(Application::shared().applicationState())},
                           {"pixelsPerPoint", pixelsPerPoint},
                           {"origin", {origin.x, origin.y}},
                           {"tree", nlohmann::json::parse(ScriptRunner::dumpJson(root))}};
    return writeFileAtomically(file, dump.dump(1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// The app goes to the background while the window is minimised or hidden, and comes back
// to the front when the window is restored or shown again.
void followWindowState(const SDL_WindowEvent& event) {
    auto& app = Application::shared();
    switch (event.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: app.enterBackground(); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_FOCUS_GAINED: app.becomeActive(); break;
        default: break;
    }
}

// The nearest scroll view at or above `view`.
ScrollView* scrollViewAt(std::shared_ptr<View> view) {
    for (; view; view = view->superview())
        if (auto* scroll = dynamic_cast<ScrollView*>(view.get()); scroll && scroll->isScrollEnabled()) return scroll;
    return nullptr;
}

void wheelScroll(ScrollView& scroll, double dy) {
    Point offset = scroll.contentOffset();
    EdgeInsets inset = scroll.contentInset();
    double maxY = std::max(-inset.top, scroll.contentSize().height + inset.bottom - scroll.bounds().height());
    offset.y = std::clamp(offset.y - dy * 40, -inset.top, maxY);
    scroll.setContentOffset(offset, false);
}

// The handset has no motion sensor here: the function keys turn it (F9 portrait, F10 and F11
// landscape left and right, F12 upside down), apart from the arrows, which move the caret.
bool turnDevice(SDL_Keycode key) {
    DeviceOrientation orientation;
    switch (key) {
        case SDLK_F9: orientation = DeviceOrientation::Portrait; break;
        case SDLK_F10: orientation = DeviceOrientation::LandscapeLeft; break;
        case SDLK_F11: orientation = DeviceOrientation::LandscapeRight; break;
        case SDLK_F12: orientation = DeviceOrientation::PortraitUpsideDown; break;
        default: return false;
    }
    Device::current().setOrientation(orientation);
    return true;
}

// The desktop's editing keys in the focused text input. Copy and cut hand the text on to
// the desktop's clipboard; paste takes the desktop's clipboard first.
bool editingKey(const SDL_Keysym& key) {
    const bool ctrl = (key.mod & KMOD_CTRL) != 0;
    EditingKey edit;
    if (ctrl && key.sym == SDLK_v) edit = EditingKey::Paste;
    else if (ctrl && key.sym == SDLK_c) edit = EditingKey::Copy;
    else if (ctrl && key.sym == SDLK_x) edit = EditingKey::Cut;
    else if (ctrl && key.sym == SDLK_a) edit = EditingKey::SelectAll;
    else if (!ctrl && key.sym == SDLK_LEFT) edit = EditingKey::Left;
    else if (!ctrl && key.sym == SDLK_RIGHT) edit = EditingKey::Right;
    else if (!ctrl && key.sym == SDLK_HOME) edit = EditingKey::Home;
    else if (!ctrl && key.sym == SDLK_END) edit = EditingKey::End;
    else return false;
    if (edit == EditingKey::Paste && sdl.SDL_HasClipboardText()) {
        if (char* text = sdl.SDL_GetClipboardText()) {
            Pasteboard::generalPasteboard().setString(text);
            sdl.SDL_free(text);
        }
    }
    if (!Keyboard::edit(edit)) return false;
    if (edit == EditingKey::Copy || edit == EditingKey::Cut) {
        auto& board = Pasteboard::generalPasteboard();
        if (board.hasString()) sdl.SDL_SetClipboardText(board.string().c_str());
    }
    return true;
}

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
    std::string sdlError;
    if (!loadSdl(sdlError)) {
        std::cerr << "tirra: no window (" << sdlError << "); try --headless\n";
        return 2;
    }
    if (sdl.SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::cerr << "tirra: no display (" << sdl.SDL_GetError() << "); try --headless\n";
        return 2;
    }
    Screen& screen = Screen::mainScreen();
    Size points = screen.bounds().size;
    double scale = screen.scale();

    // Opens fitted to the desktop: at most the screen's own scale, in steps of 0.25. The
    // window can then be resized or maximised: the screen is scaled to fit it.
    double fit = scale;
    SDL_DisplayMode mode;
    if (sdl.SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.h > 0)
        fit = std::clamp(std::floor((mode.h - 80) / points.height * 4) / 4, 0.5, scale);
    int winW = int(points.width * fit), winH = int(points.height * fit);

    // The frames are drawn at the window's pixel size already: they are copied into the
    // window's own pixels, which the display system shows as they are (X11: shared memory).
    // Uploading them to a texture and drawing that instead cost more than the frame itself
    // where the graphics are done in software.
    sdl.SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* sdlWindow = sdl.SDL_CreateWindow("Tirra", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, winW, winH,
                                             SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!sdlWindow || !sdl.SDL_GetWindowSurface(sdlWindow)) {
        std::cerr << "tirra: cannot open a window (" << sdl.SDL_GetError() << ")\n";
        sdl.SDL_Quit();
        return 2;
    }
    sdl.SDL_SetWindowMinimumSize(sdlWindow, int(points.width / 2), int(points.height / 2));

    auto& app = Application::shared();
    app.launch();
    auto window = Window::keyWindowRef();
    if (!window) {
        std::cerr << "tirra: the app made no window\n";
        sdl.SDL_Quit();
        return 2;
    }
    UiDriver driver(window);
    sdl.SDL_StartTextInput();

    // Where the screen sits in the window's pixels; window coordinates (those of mouse
    // events) are pixels over `pixelRatio` on a HiDPI display.
    Placement placement;
    double pixelRatio = 1;
    auto place = [&] {
        int pw = 0, ph = 0, ww = 0, wh = 0;
        if (SDL_Surface* pixels = sdl.SDL_GetWindowSurface(sdlWindow)) {
            pw = pixels->w;
            ph = pixels->h;
        }
        sdl.SDL_GetWindowSize(sdlWindow, &ww, &wh);
        pixelRatio = ww > 0 ? double(pw) / ww : 1;
        placement = Placement::fit(points, pw, ph);
    };
    place();
    auto toPoint = [&](int x, int y) { return placement.toPoint(x * pixelRatio, y * pixelRatio); };

    // The app's pictures are drawn at the window's own pixel size, so they stay sharp at any
    // size. The bars beside the screen are painted black once for each new window surface
    // (it is made anew when the window's size changes) and are not sent again.
    SDL_Surface* barsPainted = nullptr;
    DisplayCycle cycle(window, [&](ImageGraphicsContext& frame) {
        SDL_Surface* target = sdl.SDL_GetWindowSurface(sdlWindow);
        if (!target) return;
        cairo_surface_t* surface = frame.pixels();
        cairo_surface_flush(surface);
        SDL_Surface* picture = sdl.SDL_CreateRGBSurfaceWithFormatFrom(
            cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
            cairo_image_surface_get_height(surface), 32, cairo_image_surface_get_stride(surface),
            SDL_PIXELFORMAT_ARGB8888);
        if (!picture) return;
        sdl.SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
        SDL_Rect to{int(placement.x), int(placement.y), placement.width, placement.height};
        const bool whole = barsPainted != target;
        if (whole) {
            sdl.SDL_FillRect(target, nullptr, sdl.SDL_MapRGB(target->format, 0, 0, 0));
            barsPainted = target;
        }
        SDL_Rect from{0, 0, std::min(picture->w, to.w), std::min(picture->h, to.h)};
        to.w = from.w;
        to.h = from.h;
        sdl.SDL_UpperBlit(picture, &from, target, &to);
        sdl.SDL_FreeSurface(picture);
        if (whole) sdl.SDL_UpdateWindowSurface(sdlWindow);
        else sdl.SDL_UpdateWindowSurfaceRects(sdlWindow, &to, 1);
    });
    cycle.setPixelsPerPoint(placement.scale);
    cycle.recordFrameTimes(options.frameStats);

    // A script drives the app in the window as it does headless; each frame it draws is
    // put on the screen. The window takes no input meanwhile and closes when it ends.
    int code = 0;
    if (!options.script.empty()) {
        driver.pump();
        ScriptRunner runner(driver, std::cerr);
        runner.setFrameTimes(&cycle.frameTimes());
        code = runner.runFile(options.script);
    }

    bool fingerDown = false, running = options.script.empty();
    while (running) {
        double untilTimer = RunLoop::main().secondsUntilNextTimer();
        int waitMs = RunLoop::main().hasPendingTasks() ? 0 : int(std::clamp(untilTimer * 1000, 0.0, 16.0));
        SDL_Event event;
        if (sdl.SDL_WaitEventTimeout(&event, std::max(waitMs, 1))) {
            do {
                switch (event.type) {
                    case SDL_QUIT: running = false; break;
                    case SDL_MOUSEBUTTONDOWN:
                        if (event.button.button == SDL_BUTTON_LEFT) {
                            fingerDown = true;
                            window->touchBegan(toPoint(event.button.x, event.button.y));
                        }
                        break;
                    case SDL_MOUSEMOTION:
                        if (fingerDown) window->touchMoved(toPoint(event.motion.x, event.motion.y));
                        break;
                    case SDL_MOUSEBUTTONUP:
                        if (event.button.button == SDL_BUTTON_LEFT && fingerDown) {
                            fingerDown = false;
                            window->touchEnded(toPoint(event.button.x, event.button.y));
                        }
                        break;
                    case SDL_MOUSEWHEEL: {
                        int mx = 0, my = 0;
                        sdl.SDL_GetMouseState(&mx, &my);
                        const SDL_Keymod mods = sdl.SDL_GetModState();
                        if ((mods & (KMOD_CTRL | KMOD_SHIFT)) && !fingerDown) {
                            wheelGesture(driver, toPoint(mx, my), event.wheel.y, (mods & KMOD_SHIFT) != 0);
                            break;
                        }
                        if (auto* scroll = scrollViewAt(window->viewAtPoint(toPoint(mx, my))))
                            wheelScroll(*scroll, event.wheel.y);
                        break;
                    }
                    case SDL_TEXTINPUT: driver.type(event.text.text); break;
                    case SDL_KEYDOWN: {
                        const SDL_Keycode key = event.key.keysym.sym;
                        if (key == SDLK_RETURN || key == SDLK_KP_ENTER) driver.type("\n");
                        else if (key == SDLK_BACKSPACE) driver.type("\b");
                        else if (key == SDLK_ESCAPE) driver.goBack();
                        else if (!turnDevice(key)) editingKey(event.key.keysym);
                        break;
                    }
                    case SDL_WINDOWEVENT:
                        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                            event.window.event == SDL_WINDOWEVENT_RESIZED) {
                            place();
                            cycle.setPixelsPerPoint(placement.scale);
                            barsPainted = nullptr;
                        }
                        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                            cycle.invalidate();
                            barsPainted = nullptr;  // the window lost its pixels: all are sent again
                        }
                        followWindowState(event.window);
                        break;
                    default: break;
                }
            } while (running && sdl.SDL_PollEvent(&event));
        }
        // The display cycle runs at the end of the turn (see DisplayCycle).
        RunLoop::main().pump();
        if (dumpRequested) {
            dumpRequested = 0;
            if (!writeWindowDump(options.dumpFile, *window, placement.scale / pixelRatio,
                                 {placement.x / pixelRatio, placement.y / pixelRatio}))
                std::cerr << "tirra: cannot write " << options.dumpFile << "\n";
        }
    }
    if (options.frameStats) cycle.frameTimes().print(std::cerr);
    app.terminate();
    sdl.SDL_DestroyWindow(sdlWindow);
    sdl.SDL_Quit();
    return code;
}

#else

int runInWindow(const HostOptions&) {
    std::cerr << "tirra: built without SDL2; use --headless\n";
    return 2;
}

#endif
