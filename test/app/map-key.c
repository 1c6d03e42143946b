/* Gives a key of the keyboard map a character, as a keyboard layout with that character
 * would, on $DISPLAY. Used by the window road tests to type text the test keyboard has no
 * key for, keeping the key's meaning until the window has read it.
 *   map-key spare               prints a key code that has no symbols (the highest one)
 *   map-key KEYCODE CODEPOINT   gives the key that character (CODEPOINT 0: nothing again)
 * Exits 0 once the server has the new map. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    if (!(argc == 2 && strcmp(argv[1], "spare") == 0) && argc != 3) {
        fprintf(stderr, "usage: map-key spare | map-key KEYCODE CODEPOINT\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "map-key: no display\n");
        return 1;
    }
    int status = 1;
    if (argc == 2) {
        int low = 0, high = 0, per = 0;
        XDisplayKeycodes(display, &low, &high);
        KeySym* map = XGetKeyboardMapping(display, (KeyCode)low, high - low + 1, &per);
        for (int code = high; map && code >= low; --code) {
            int used = 0;
            for (int i = 0; i < per; ++i) used |= map[(code - low) * per + i] != NoSymbol;
            if (!used) {
                printf("%d\n", code);
                status = 0;
                break;
            }
        }
        if (map) XFree(map);
    } else {
        int code = atoi(argv[1]);
        unsigned long point = strtoul(argv[2], NULL, 0);
        /* Latin-1 keysyms are their code points; every other character is 0x1000000 + it. */
        KeySym symbol = point == 0 ? NoSymbol : point < 0x100 ? (KeySym)point : (KeySym)(0x1000000 + point);
        KeySym symbols[2] = {symbol, symbol};
        XChangeKeyboardMapping(display, code, 2, symbols, 1);
        XSync(display, False);
        status = 0;
    }
    XCloseDisplay(display);
    return status;
}
