// SPDX-License-Identifier: MIT
// The real program, started as a user starts it, on a screen with a window manager.
#include <gtest/gtest.h>
// X11 after gtest: its macros would break gtest's templates.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

// Drives the built program through a live X display, with synthetic keys and clicks, and judges it
// from outside by its exit code and the state of its windows. Each test starts the window manager,
// then the program, waits for the main window and only then sends input. The fixture holds the
// display connection and both process ids, which teardown uses to end what was started. Polling
// loops with deadlines cover the slow steps, and fixed pauses cover those where nothing is polled.
extern char** environ;

namespace {

using namespace std::chrono_literals;

// The argv pointers refer to the strings in this by-value vector, so they stay valid until the
// spawn call has returned. The closing null marks the end of the list.
pid_t Spawn(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0) << arguments[0];
  return pid;
}

// The exit code once the process ends, or nothing if it is still running after `timeout`.
std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child runs. A match also reaps the child, so its
    // status can be collected only once. Death by signal becomes 128 plus the signal number, for
    // example 137 for SIGKILL (9), which cannot pass for a clean exit.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(20ms);
  }
  return std::nullopt;
}

class Desktop : public testing::Test {
 protected:
  void SetUp() override {
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    if (program_ > 0 && !WaitForExit(program_, 0ms)) {
      kill(program_, SIGKILL);
      waitpid(program_, nullptr, 0);
    }
    if (manager_ > 0) {
      kill(manager_, SIGTERM);
      waitpid(manager_, nullptr, 0);
    }
    XCloseDisplay(display_);
  }

  void StartWindowManager() {
    // Started before the program, so that the manager is there when the program's window is first
    // mapped.
    manager_ = Spawn({"openbox", "--sm-disable"});
    std::this_thread::sleep_for(700ms);
  }

  // Starts the program and waits for its window to be mapped.
  Window StartProgram() {
    program_ = Spawn({CORVALEN_BINARY});
    auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end) {
      if (Window window = FindWindow("Corvalen")) return window;
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "the window did not appear";
    return 0;
  }

  // A mapped window with that name, below the root or one level down (a manager's frame).
  Window FindWindow(const char* name) {
    Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return 0;
    // Depth 2 covers a child of the root, its children and its grandchildren. The search stops at
    // the first match.
    for (unsigned i = 0; i < count && !found; ++i) found = Named(children[i], name, 2);
    if (children) XFree(children);
    return found;
  }

  Window Named(Window window, const char* name, int depth) {
    XWindowAttributes attributes;
    // A window is viewable only if all its ancestors are mapped, so an unviewable one can be
    // skipped with its whole subtree.
    if (!XGetWindowAttributes(display_, window, &attributes) || attributes.map_state != IsViewable) return 0;
    char* title = nullptr;
    if (XFetchName(display_, window, &title) && title) {
      bool match = std::strcmp(title, name) == 0;
      XFree(title);
      if (match) return window;
    }
    if (depth == 0) return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display_, window, &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !found; ++i) found = Named(children[i], name, depth - 1);
      if (children) XFree(children);
    }
    return found;
  }

  // The modifier goes down first and up last, so the key arrives while it is held. The events go
  // to whichever window has the focus, hence Activate beforehand.
  void Press(KeySym key, std::optional<KeySym> modifier = std::nullopt) {
    if (modifier) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *modifier), True, CurrentTime);
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), True, CurrentTime);
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), False, CurrentTime);
    if (modifier) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *modifier), False, CurrentTime);
    XSync(display_, False);
  }

  void ClickAt(Window window, int x, int y) {
    int root_x = 0, root_y = 0;
    Window child = 0;
    // XTest moves the pointer in root coordinates, while callers give positions inside the window.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &root_x, &root_y, &child);
    XTestFakeMotionEvent(display_, -1, root_x, root_y, CurrentTime);
    XSync(display_, False);
    std::this_thread::sleep_for(100ms);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
  }

  void Activate(Window window) {
    // Clicking the window's background gives it the focus, as a user would.
    ClickAt(window, 560, 150);
    // Sets the focus explicitly as well, so the keys do not depend on how the manager treats a
    // click. X requires the window to be viewable here.
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
    std::this_thread::sleep_for(300ms);
  }

  Display* display_ = nullptr;
  // Zero means not started. Teardown must check for it, because kill with pid 0 signals the whole
  // process group.
  pid_t program_ = 0, manager_ = 0;
};

TEST_F(Desktop, EscClosesTheProgramWithExitCodeZero) {
  StartWindowManager();
  Window window = StartProgram();
  ASSERT_NE(window, 0u);
  Activate(window);
  Press(XK_Escape);
  // A timeout gives an empty optional, so a program that hangs fails here just like one with a
  // nonzero code.
  EXPECT_EQ(WaitForExit(program_, 15s), std::optional<int>(0));
}

TEST_F(Desktop, AltF4ClosesTheProgramWithExitCodeZero) {
  StartWindowManager();
  Window window = StartProgram();
  ASSERT_NE(window, 0u);
  Activate(window);
  Press(XK_F4, XK_Alt_L);
  EXPECT_EQ(WaitForExit(program_, 15s), std::optional<int>(0));
}

TEST_F(Desktop, TheCloseButtonEndsAnUnchangedNoteWithoutAQuestion) {
  StartWindowManager();
  Window window = StartProgram();
  ASSERT_NE(window, 0u);
  std::this_thread::sleep_for(300ms);
  // With a window 640 wide, this is 20 pixels from the right edge and 14 below the top, inside the
  // program's own window rather than the manager's frame.
  ClickAt(window, 620, 14);
  EXPECT_EQ(WaitForExit(program_, 15s), std::optional<int>(0));
}

TEST_F(Desktop, TheMinimiseButtonMinimisesAndAsksNothing) {
  StartWindowManager();
  Window window = StartProgram();
  ASSERT_NE(window, 0u);
  std::this_thread::sleep_for(300ms);
  ClickAt(window, 592, 14);
  auto end = std::chrono::steady_clock::now() + 5s;
  bool unmapped = false;
  while (!unmapped && std::chrono::steady_clock::now() < end) {
    XWindowAttributes attributes;
    // Comparing against IsViewable accepts both ways of hiding: the window itself unmapped, or
    // only its frame.
    unmapped = XGetWindowAttributes(display_, window, &attributes) && attributes.map_state != IsViewable;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(unmapped);
  EXPECT_FALSE(WaitForExit(program_, 500ms));  // still running
  EXPECT_EQ(FindWindow("信息提示"), 0u);      // and nothing was asked
}

TEST_F(Desktop, TheWindowOpensCentredUnderAWindowManager) {
  StartWindowManager();
  Window window = StartProgram();
  ASSERT_NE(window, 0u);
  std::this_thread::sleep_for(300ms);
  int x = 0, y = 0;
  Window child = 0;
  // The window may sit inside a manager's frame, so its own x and y would be relative to that.
  // Translating its corner gives the true screen position. On a 1280 by 800 screen the expected
  // corner is (320, 200).
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  int width = DisplayWidth(display_, DefaultScreen(display_));
  int height = DisplayHeight(display_, DefaultScreen(display_));
  EXPECT_EQ(x, (width - 640) / 2);
  EXPECT_EQ(y, (height - 400) / 2);
}

}  // namespace
