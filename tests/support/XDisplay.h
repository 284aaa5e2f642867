// A real X display for the tests that play in a window as a person would: Xvfb on a display
// number it picks itself (-displayfd), with openbox managing the windows (fullscreen, focus and
// title bars as a desktop has them), this process's DISPLAY pointing at it while it lives. Keys
// go in through XTest, the X server's own input path, so the window gets them as from a keyboard;
// another window can be made to take the keyboard away. Header only: just the executables that
// link X11 and Xtst include it. Main thread of the test.
#pragma once
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/Harness.h"

// Xlib's macros would spoil names below.
#undef None
#undef Status
#undef Bool
#undef True
#undef False

namespace testing_support {

class XDisplay {
public:
    // Starts the server (a screen of `width` x `height`) and the window manager; null and the
    // reason in `error` when either cannot be had.
    static std::unique_ptr<XDisplay> Start(int width, int height, std::string* error) {
        auto x = std::unique_ptr<XDisplay>(new XDisplay);
        int fds[2];
        if (pipe(fds) != 0) return Fail(error, "no pipe");
        const std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "x24";
        x->server_ = fork();
        if (x->server_ == 0) {
            // A test killed on its timeout takes its display with it, and with the display the
            // window manager and the game, which cannot live without it.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) dup2(devnull, STDERR_FILENO), dup2(devnull, STDOUT_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", geometry.c_str(), "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes the display number it took once it listens.
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return Fail(error, "Xvfb did not start (./dev installs it: package xvfb)");
        x->name_ = ":" + number;
        setenv("DISPLAY", x->name_.c_str(), 1);
        x->dpy_ = XOpenDisplay(x->name_.c_str());
        if (!x->dpy_) return Fail(error, "cannot open the display " + x->name_);
        // A window that goes while it is looked at (the game closing) is no reason to stop the
        // test, which Xlib's own handler would.
        XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
        int event = 0, errorBase = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(x->dpy_, &event, &errorBase, &major, &minor))
            return Fail(error, "the X server has no XTest");
        x->wm_ = StartProgram({"/usr/bin/openbox"}, {});
        if (!WaitUntilReal([&] { return x->ManagerRunning(); }, 20))
            return Fail(error, "openbox did not take the display (./dev installs it: package openbox)");
        return x;
    }
    ~XDisplay() {
        if (other_) XDestroyWindow(dpy_, other_);
        if (dpy_) XCloseDisplay(dpy_);
        StopProgram(wm_, 5);
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
        unsetenv("DISPLAY");
    }

    const std::string& name() const { return name_; }
    ::Display* display() const { return dpy_; }

    // A key of the keyboard pressed or released (an X keysym, e.g. XK_Left).
    void Key(unsigned long keysym, bool down) {
        XTestFakeKeyEvent(dpy_, XKeysymToKeycode(dpy_, keysym), down ? 1 : 0, 0);
        XFlush(dpy_);
    }
    void Tap(unsigned long keysym) {
        Key(keysym, true);
        Key(keysym, false);
    }
    // The mouse moved to a point of the screen (pixels from the top-left).
    void MoveMouse(int x, int y) {
        XTestFakeMotionEvent(dpy_, 0, x, y, 0);
        XFlush(dpy_);
    }

    // The left button pressed at one point of the screen, dragged to another and let go.
    void Drag(int fromX, int fromY, int toX, int toY) {
        MoveMouse(fromX, fromY);
        XTestFakeButtonEvent(dpy_, 1, 1, 0);
        XFlush(dpy_);
        for (int i = 1; i <= 10; ++i) {
            usleep(20000);
            MoveMouse(fromX + (toX - fromX) * i / 10, fromY + (toY - fromY) * i / 10);
        }
        XTestFakeButtonEvent(dpy_, 1, 0, 0);
        XFlush(dpy_);
    }

    // Another window, mapped and given the keyboard, as when the player switches to another
    // program; TakeBack gives the keyboard back to the window `to`.
    void FocusAnotherWindow() {
        if (!other_) {
            other_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 300, 200, 0, 0, 0);
            XStoreName(dpy_, other_, "another program");
            XMapRaised(dpy_, other_);
            XSync(dpy_, 0);
            WaitUntilReal([&] { return Viewable(other_); }, 10);
        }
        XRaiseWindow(dpy_, other_);
        XSetInputFocus(dpy_, other_, RevertToParent, CurrentTime);
        XSync(dpy_, 0);
    }
    void TakeBack(unsigned long window) {
        XRaiseWindow(dpy_, window);
        XSetInputFocus(dpy_, window, RevertToParent, CurrentTime);
        XSync(dpy_, 0);
    }
    // The window that holds the keyboard now.
    unsigned long Focused() const {
        ::Window w = 0;
        int revert = 0;
        XGetInputFocus(dpy_, &w, &revert);
        return w;
    }
    // Where a window's drawable area stands on the screen, and its size.
    bool Geometry(unsigned long window, int& x, int& y, int& width, int& height) const {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy_, window, &a)) return false;
        ::Window child = 0;
        XTranslateCoordinates(dpy_, window, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
        width = a.width;
        height = a.height;
        return true;
    }
    // The first window on show (managed by the window manager or not) named `title`, or 0.
    unsigned long FindWindow(const std::string& title) const {
        return Find(DefaultRootWindow(dpy_), title, 0);
    }

private:
    XDisplay() = default;
    static std::unique_ptr<XDisplay> Fail(std::string* error, const std::string& why) {
        if (error) *error = why;
        return nullptr;
    }
    bool ManagerRunning() const {
        const Atom check = XInternAtom(dpy_, "_NET_SUPPORTING_WM_CHECK", 0);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        const int got = XGetWindowProperty(dpy_, DefaultRootWindow(dpy_), check, 0, 1, 0, XA_WINDOW, &type,
                                           &format, &items, &left, &data);
        const bool running = got == Success && items == 1;
        if (data) XFree(data);
        return running;
    }
    bool Viewable(::Window w) const {
        XWindowAttributes a;
        return XGetWindowAttributes(dpy_, w, &a) && a.map_state == IsViewable;
    }
    unsigned long Find(::Window w, const std::string& title, int depth) const {
        char* name = nullptr;
        if (XFetchName(dpy_, w, &name) && name) {
            const bool same = title == name;
            XFree(name);
            if (same && Viewable(w)) return w;
        }
        if (depth > 3) return 0;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        unsigned long found = 0;
        if (XQueryTree(dpy_, w, &root, &parent, &children, &n)) {
            for (unsigned int i = 0; i < n && !found; ++i) found = Find(children[i], title, depth + 1);
            if (children) XFree(children);
        }
        return found;
    }

    pid_t server_ = -1, wm_ = -1;
    std::string name_;
    ::Display* dpy_ = nullptr;
    ::Window other_ = 0;
};

}  // namespace testing_support
