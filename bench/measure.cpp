// SPDX-License-Identifier: MIT
// Starts a program on the current X display and prints how it fares:
//   measure start [--runs N] [--title T | --title-contains T] [--log FILE] -- COMMAND...
//       milliseconds from spawn to its toplevel window first being mapped
//   measure cpu [--runs N] [--wait S] [--span S] [title/log options] -- COMMAND...
//       CPU time over SPAN seconds after WAIT seconds, as % of one core
//   measure rss [--runs N] [--after S] [title/log options] -- COMMAND...
//       VmRSS of the process itself AFTER seconds from spawn
// Each figure is a median over the runs; the last lines are "RESULT key value" for scripts.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Launches a command several times and measures its time to first window, its CPU use or its
// resident memory. Parse picks the mode, and RunStart, RunCpu or RunRss then repeats the same
// cycle: arm the MapWatch, spawn a Child, sample, stop it. MapWatch learns of new windows from X
// events, while ReadStat, StatusKb, Descendants and Threads take snapshots from /proc. Arming has
// to come before the spawn, and the process must be a subreaper before the first Child so that
// orphaned helpers can be reaped. Times come from one monotonic clock, so differences between them
// are unaffected by changes to the system time.
double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Sorts its own copy, so the caller's order is kept. An even count averages the middle two: 1, 2,
// 3, 4 gives 2.5. An empty list gives -1.
double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Options {
  std::string mode;
  int runs = 0;  // 0: the mode's default
  // All four are in seconds; wait, after and the start timeout count from the spawn, span from the
  // first reading.
  double wait = 3, span = 20, after = 5, timeout = 30;
  std::string title = "Corvalen";
  bool titleContains = false;
  std::string log = "/dev/null";
  std::vector<std::string> command;
};

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: measure start|cpu|rss [--runs N] [--wait S] [--span S] [--after S] [--timeout S]\n"
               "               [--title T | --title-contains T] [--log FILE] -- COMMAND...\n");
  // Status 2 marks a wrong command line; 1 is used when the display cannot be opened or no run
  // gave a figure.
  std::exit(2);
}

// Reads the mode, then option and value pairs up to "--", and takes the rest as the command.
// Without "--" the command stays empty, which ends in Usage.
Options Parse(int argc, char** argv) {
  if (argc < 2) Usage();
  Options options;
  options.mode = argv[1];
  if (options.mode != "start" && options.mode != "cpu" && options.mode != "rss") Usage();
  int i = 2;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    // Each option takes a value, so a last argument with nothing after it is an error.
    if (i + 1 >= argc) Usage();
    std::string value = argv[++i];
    if (arg == "--runs") options.runs = std::atoi(value.c_str());
    else if (arg == "--wait") options.wait = std::atof(value.c_str());
    else if (arg == "--span") options.span = std::atof(value.c_str());
    else if (arg == "--after") options.after = std::atof(value.c_str());
    else if (arg == "--timeout") options.timeout = std::atof(value.c_str());
    else if (arg == "--title") options.title = value, options.titleContains = false;
    else if (arg == "--title-contains") options.title = value, options.titleContains = true;
    else if (arg == "--log") options.log = value;
    else Usage();
  }
  for (; i < argc; ++i) options.command.emplace_back(argv[i]);
  if (options.command.empty()) Usage();
  // atoi gives 0 for text that is not a number, so such a count also falls back to the default: 10
  // runs for start, 3 for the other modes.
  if (options.runs <= 0) options.runs = options.mode == "start" ? 10 : options.mode == "cpu" ? 3 : 3;
  return options;
}

// --- X: the first mapping of a toplevel with the wanted title ---------------------------------

int IgnoreXError(Display*, XErrorEvent*) { return 0; }  // windows vanish while we look at them

// Owns one X connection for the whole session. Arm resets it for a run, and Poll is then called
// repeatedly until it returns a time.
class MapWatch {
 public:
  MapWatch(const std::string& title, bool contains) : title_(title), contains_(contains) {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) {
      std::fprintf(stderr, "measure: cannot open display %s\n", getenv("DISPLAY") ? getenv("DISPLAY") : "(unset)");
      std::exit(1);
    }
    // Xlib's default handler ends the process on a protocol error, which a query on a window that
    // has just been destroyed would cause.
    XSetErrorHandler(IgnoreXError);
    root_ = DefaultRootWindow(display_);
    netWmName_ = XInternAtom(display_, "_NET_WM_NAME", False);
    utf8_ = XInternAtom(display_, "UTF8_STRING", False);
  }
  ~MapWatch() { XCloseDisplay(display_); }

  // Before each spawn, so that no event of an earlier run is taken for this one.
  void Arm() {
    // SubstructureNotify on the root reports the mapping of its direct children, the toplevel
    // windows or their frames.
    XSelectInput(display_, root_, SubstructureNotifyMask);
    // True discards the events still queued, once the server has handled all earlier requests.
    XSync(display_, True);
    mapped_.clear();
    found_.reset();
  }

  // Handles pending events; the time of the matching window's first mapping once known.
  std::optional<double> Poll(double timeoutSeconds) {
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    // Waits only when nothing is queued: Xlib may already have read events into its own queue, and
    // poll on the socket would not see those.
    if (XPending(display_) == 0) poll(&fd, 1, static_cast<int>(timeoutSeconds * 1000));
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      // Taken as the event is read, on the same clock as Child's start time, so the two can be
      // subtracted.
      const double at = Now();
      // Once the window is found, the remaining events are still read, to empty the queue, but
      // change nothing.
      if (found_) continue;
      // Override-redirect windows, such as menus and tooltips, bypass the window manager and are
      // not counted as the program's window.
      if (event.type == MapNotify && event.xmap.event == root_ && !event.xmap.override_redirect) {
        Window window = event.xmap.window;
        // emplace keeps an existing entry, so a window mapped twice retains its first time here.
        mapped_.emplace(window, at);
        // A title set only after mapping still counts from the mapping.
        XSelectInput(display_, window, PropertyChangeMask);
        if (Matches(window, 2)) found_ = at;
      } else if (event.type == PropertyNotify) {
        // The whole set is checked again, since the wanted title may belong to a window nested in
        // one of these. The time used is that of the mapping, not of the title change.
        for (auto& [window, when] : mapped_) {
          if (Matches(window, 2)) {
            found_ = when;
            break;
          }
        }
      }
    }
    return found_;
  }

 private:
  std::string Title(Window window) {
    std::string title;
    Atom type;
    int format;
    unsigned long count, left;
    unsigned char* data = nullptr;
    // The length is given in 32-bit units, so up to 4096 bytes of the title are read. The text is
    // UTF-8, where an item is one byte, so count is its length in bytes.
    if (XGetWindowProperty(display_, window, netWmName_, 0, 1024, False, utf8_, &type, &format, &count, &left,
                           &data) == Success &&
        data != nullptr) {
      title.assign(reinterpret_cast<char*>(data), count);
      XFree(data);
    }
    // Clients that do not set _NET_WM_NAME may still have the older WM_NAME, which XFetchName
    // reads.
    if (title.empty()) {
      char* name = nullptr;
      if (XFetchName(display_, window, &name) && name != nullptr) {
        title = name;
        XFree(name);
      }
    }
    return title;
  }

  // The window itself or, under a reparenting manager's frame, a window inside it.
  bool Matches(Window window, int depth) {
    std::string title = Title(window);
    if (contains_ ? title.find(title_) != std::string::npos : title == title_) return true;
    if (depth == 0) return false;
    Window rootReturn, parent, *children = nullptr;
    unsigned int count = 0;
    // Fails when the window is gone by now, which simply counts as no match.
    if (!XQueryTree(display_, window, &rootReturn, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) found = Matches(children[i], depth - 1);
    if (children != nullptr) XFree(children);
    return found;
  }

  Display* display_;
  Window root_;
  Atom netWmName_, utf8_;
  std::string title_;
  bool contains_;
  // Toplevel windows mapped since Arm, with the time of their first mapping.
  std::map<Window, double> mapped_;
  std::optional<double> found_;
};

// --- processes -------------------------------------------------------------------------------

struct Stat {
  std::string comm;
  int ppid = 0;
  long long ticks = 0;  // utime + stime
};

// Returns nothing when the process has gone or its line cannot be parsed, so callers must check
// before they use a reading.
std::optional<Stat> ReadStat(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // comm is parenthesised and may hold spaces; the fields after the last ')' are plain.
  size_t open = line.find('('), close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return std::nullopt;
  Stat stat;
  stat.comm = line.substr(open + 1, close - open - 1);
  // Skips the parenthesis and the space after it: "42 (my app) S 7 ..." leaves "S 7 ...", so
  // fields[0] is S and fields[1] is the parent, 7.
  std::istringstream rest(line.substr(close + 2));
  std::vector<std::string> fields;
  std::string field;
  while (rest >> field) fields.push_back(field);
  // fields[0] is state (field 3); ppid is field 4, utime 14, stime 15.
  if (fields.size() < 13) return std::nullopt;
  stat.ppid = std::atoi(fields[1].c_str());
  stat.ticks = std::atoll(fields[11].c_str()) + std::atoll(fields[12].c_str());
  return stat;
}

// Returns the number after the key, or -1 if the process or the line is not there. It is in kB for
// memory lines and a plain count for the context switch lines.
long long StatusKb(int pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    // The match is anchored at the start of the line, so voluntary_ctxt_switches does not pick up
    // the nonvoluntary line. atoll skips the blanks before the number.
    if (line.rfind(key + ":", 0) == 0) return std::atoll(line.c_str() + key.size() + 1);
  }
  return -1;
}

// Every live descendant of root (WebKit's helpers are the program's children).
std::map<int, Stat> Descendants(int root) {
  std::map<int, Stat> all;
  if (DIR* dir = opendir("/proc")) {
    while (dirent* entry = readdir(dir)) {
      int pid = std::atoi(entry->d_name);
      // atoi gives 0 for entries that are not processes, such as "self".
      if (pid <= 0) continue;
      if (auto stat = ReadStat(pid)) all.emplace(pid, *stat);
    }
    closedir(dir);
  }
  std::set<int> family{root};
  // Repeats until a pass adds nobody, because a child may have a lower pid than its parent. With
  // root 10, 30 a child of 10 and 20 a child of 30, the first pass adds 30, the second 20, and the
  // third ends the loop.
  for (bool grew = true; grew;) {
    grew = false;
    for (auto& [pid, stat] : all) {
      if (!family.count(pid) && family.count(stat.ppid)) grew = family.insert(pid).second;
    }
  }
  std::map<int, Stat> result;
  for (int pid : family) {
    if (pid != root && all.count(pid)) result.emplace(pid, all[pid]);
  }
  return result;
}

// Ticks of each thread of pid, by thread name.
std::map<int, Stat> Threads(int pid) {
  std::map<int, Stat> threads;
  const std::string base = "/proc/" + std::to_string(pid) + "/task/";
  if (DIR* dir = opendir(base.c_str())) {
    while (dirent* entry = readdir(dir)) {
      int tid = std::atoi(entry->d_name);
      if (tid <= 0) continue;
      std::ifstream in(base + entry->d_name + "/stat");
      std::string line;
      // A thread may end between the listing and this read; it is then left out.
      if (!std::getline(in, line)) continue;
      size_t open = line.find('('), close = line.rfind(')');
      if (open == std::string::npos || close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 2));
      std::vector<std::string> fields;
      std::string field;
      while (rest >> field) fields.push_back(field);
      if (fields.size() < 13) continue;
      // Same field positions as in ReadStat. The parent is set to 0 because the callers use just
      // the name and the ticks.
      threads[tid] = {line.substr(open + 1, close - open - 1), 0,
                      std::atoll(fields[11].c_str()) + std::atoll(fields[12].c_str())};
    }
    closedir(dir);
  }
  return threads;
}

// One run of the command, in a process group of its own. The destructor calls Stop, so leaving a
// run early through continue still cleans up.
class Child {
 public:
  Child(const std::vector<std::string>& command, const std::string& log) {
    // Taken before fork, so the cost of creating the process and loading the program is part of
    // the measured time.
    start_ = Now();
    pid_ = fork();
    if (pid_ == 0) {
      // A group of its own lets Stop signal the program together with the helpers that remain in
      // the group, without hitting this process.
      setpgid(0, 0);
      // Opened for appending, so the output of successive runs collects in one file.
      int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
      }
      int in = open("/dev/null", O_RDONLY);
      if (in >= 0) dup2(in, 0);
      std::vector<char*> argv;
      for (auto& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      // Reached only if execvp fails. _exit skips the exit handlers and stdio buffers copied from
      // the parent, which would otherwise run or be written twice.
      _exit(127);
    }
    setpgid(pid_, pid_);  // both sides, so neither races the other
  }
  ~Child() { Stop(); }

  int pid() const { return pid_; }
  double start() const { return start_; }
  // Does not block. A finished program is reaped here, so a true result also means that its pid is
  // no longer valid.
  bool Exited() {
    if (pid_ <= 0) return true;
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The kernel may give a reaped pid to another process, so it is forgotten and Stop cannot
      // signal it.
      pid_ = -1;
      return true;
    }
    return false;
  }

  // Ends the program and everything it started; as the subreaper we reap its helpers too.
  void Stop() {
    if (pid_ > 0) {
      // A negative pid addresses the whole group; the next line reaches the program itself even if
      // it has left that group.
      kill(-pid_, SIGTERM);
      kill(pid_, SIGTERM);
    }
    const double deadline = Now() + 3;
    while (Now() < deadline) {
      int status;
      pid_t reaped = waitpid(-1, &status, WNOHANG);
      if (reaped == pid_) pid_ = -1;
      // ECHILD means that no children are left, adopted helpers included, so the killing below is
      // not needed.
      if (reaped < 0 && errno == ECHILD) return;
      // Sleeps only when no child was ready, so a batch of ended helpers is reaped without delay.
      if (reaped == 0) usleep(20000);
    }
    if (pid_ > 0) kill(-pid_, SIGKILL);
    for (auto& [pid, stat] : leftovers_) kill(pid, SIGKILL);
    // Orphans of any kind are ours now: none may keep the blocking wait below waiting.
    for (auto& [pid, stat] : Descendants(getpid())) kill(pid, SIGKILL);
    while (waitpid(-1, nullptr, 0) > 0) {
    }
    pid_ = -1;
  }

  // Helpers that left the process group still need ending at Stop.
  void Remember(const std::map<int, Stat>& helpers) {
    for (auto& entry : helpers) leftovers_.insert(entry);
  }

 private:
  pid_t pid_ = -1;
  double start_ = 0;
  // Helpers seen during the run; killed by pid in Stop if the grace period runs out.
  std::map<int, Stat> leftovers_;
};

// Pumps X events until `until` (absolute), noting the window's mapping; false if the child died.
bool WaitWatching(MapWatch& watch, Child& child, double until, std::optional<double>& mapped) {
  while (Now() < until) {
    if (!mapped) {
      // Waits in slices of at most 50 ms, so an early exit is noticed soon, and clamps at 0 once
      // the time is up. The mapping is stored in seconds from the spawn.
      if (auto at = watch.Poll(std::min(0.05, std::max(0.0, until - Now())))) mapped = *at - child.start();
    } else {
      // With the mapping known, X needs no more attention and a plain sleep is enough.
      usleep(static_cast<useconds_t>(std::min(0.05, std::max(0.0, until - Now())) * 1e6));
    }
    if (child.Exited()) return false;
  }
  return true;
}

std::string Fixed(double value, int digits) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
  return buffer;
}

// Times each run from spawn to the first mapping of the wanted window. Runs without a window are
// reported but left out of the median; if none succeeded, the result is n/a and the status 1.
int RunStart(const Options& options, MapWatch& watch) {
  std::vector<double> times;
  for (int run = 1; run <= options.runs; ++run) {
    watch.Arm();
    Child child(options.command, options.log);
    std::optional<double> mapped;
    bool alive = true;
    const double deadline = child.start() + options.timeout;
    while (!mapped && alive && Now() < deadline) {
      // A short wait keeps the loop responsive to an exit; an arriving X event ends it sooner.
      if (auto at = watch.Poll(0.01)) mapped = *at - child.start();
      // Checked only while no window is known, so a program that maps its window and then quits
      // still counts.
      if (!mapped && child.Exited()) alive = false;
    }
    if (mapped) {
      times.push_back(*mapped * 1000);
      std::printf("  run %2d: %7.1f ms\n", run, *mapped * 1000);
    } else {
      std::printf("  run %2d: %s\n", run, alive ? "no window within the timeout" : "exited without a window");
    }
    std::fflush(stdout);
    child.Stop();
    usleep(300000);  // let the server and caches settle between runs
  }
  if (times.empty()) {
    std::printf("RESULT start_ms n/a\n");
    return 1;
  }
  std::printf("  median %.1f ms, min %.1f, max %.1f (%zu runs)\n", Median(times),
              *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()),
              times.size());
  std::printf("RESULT start_ms %s\n", Fixed(Median(times), 1).c_str());
  return 0;
}

// Lets the program settle, then compares two snapshots of its ticks, threads, helpers and context
// switches. A run that ends early gives no figure, and the destructor stops it.
int RunCpu(const Options& options, MapWatch& watch) {
  // Clock ticks per second, the unit of the CPU times in /proc.
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  std::vector<double> mains, helpersAll, switches;
  for (int run = 1; run <= options.runs; ++run) {
    watch.Arm();
    Child child(options.command, options.log);
    std::optional<double> mapped;
    if (!WaitWatching(watch, child, child.start() + options.wait, mapped)) {
      std::printf("  run %d: the program exited early\n", run);
      continue;
    }
    auto first = ReadStat(child.pid());
    auto threadsBefore = Threads(child.pid());
    auto helpersBefore = Descendants(child.pid());
    long long switchesBefore = StatusKb(child.pid(), "voluntary_ctxt_switches") +
                               StatusKb(child.pid(), "nonvoluntary_ctxt_switches");
    const double from = Now();
    if (!WaitWatching(watch, child, from + options.span, mapped) || !first) {
      std::printf("  run %d: the program exited during the span\n", run);
      continue;
    }
    auto last = ReadStat(child.pid());
    auto threadsAfter = Threads(child.pid());
    auto helpersAfter = Descendants(child.pid());
    long long switchesAfter = StatusKb(child.pid(), "voluntary_ctxt_switches") +
                              StatusKb(child.pid(), "nonvoluntary_ctxt_switches");
    // The measured span is used rather than the requested one, as waiting and reading /proc take a
    // little longer.
    const double span = Now() - from;
    // Must come before Stop, which would otherwise not know the helpers that have moved to another
    // group.
    child.Remember(helpersAfter);
    if (!last) continue;
    // With 100 ticks a second, 50 ticks over 20 s are 0.5 s of CPU time, or 2.5 %. A program with
    // several busy threads can exceed 100.
    const double main = static_cast<double>(last->ticks - first->ticks) / tick / span * 100;
    // Helpers by name; one that started during the span counts from zero.
    std::map<std::string, double> byName;
    double helpers = 0;
    // Goes through the helpers alive at the end, so one that ended during the span is not
    // included.
    for (auto& [pid, stat] : helpersAfter) {
      long long before = helpersBefore.count(pid) ? helpersBefore[pid].ticks : 0;
      double share = static_cast<double>(stat.ticks - before) / tick / span * 100;
      byName[stat.comm] += share;
      helpers += share;
    }
    const double wakeups = static_cast<double>(switchesAfter - switchesBefore) / span;
    mains.push_back(main);
    helpersAll.push_back(helpers);
    switches.push_back(wakeups);
    std::printf("  run %d: main %.2f %%, helpers %.2f %%", run, main, helpers);
    for (auto& [name, share] : byName) std::printf(" [%s %.2f]", name.c_str(), share);
    std::printf(", %.0f context switches/s", wakeups);
    if (mapped) std::printf(", window mapped at %.0f ms", *mapped * 1000);
    // Where the program's own time goes, by thread name (busiest first).
    std::map<std::string, double> byThread;
    for (auto& [tid, stat] : threadsAfter) {
      long long before = threadsBefore.count(tid) ? threadsBefore[tid].ticks : 0;
      // Threads that share a name are added up, and one that started during the span counts from
      // zero.
      byThread[stat.comm] += static_cast<double>(stat.ticks - before) / tick / span * 100;
    }
    std::vector<std::pair<double, std::string>> busiest;
    for (auto& [name, share] : byThread) {
      if (share > 0) busiest.emplace_back(share, name);
    }
    // Sorting through reverse iterators puts the largest share first; the share leads the pair, so
    // names only decide ties.
    std::sort(busiest.rbegin(), busiest.rend());
    std::printf("\n         threads:");
    for (size_t i = 0; i < busiest.size() && i < 6; ++i) {
      std::printf(" [%s %.2f]", busiest[i].second.c_str(), busiest[i].first);
    }
    std::printf("\n");
    std::fflush(stdout);
    child.Stop();
    usleep(300000);
  }
  if (mains.empty()) {
    std::printf("RESULT cpu_main_pct n/a\nRESULT cpu_helpers_pct n/a\n");
    return 1;
  }
  // The medians are taken separately, so the main and helper figures may come from different runs.
  std::printf("  median: main %.2f %%, helpers %.2f %% of one core (%zu runs of %.0f s)\n", Median(mains),
              Median(helpersAll), mains.size(), options.span);
  std::printf("RESULT cpu_main_pct %s\n", Fixed(Median(mains), 2).c_str());
  std::printf("RESULT cpu_helpers_pct %s\n", Fixed(Median(helpersAll), 2).c_str());
  std::printf("RESULT ctxsw_per_s %s\n", Fixed(Median(switches), 0).c_str());
  return 0;
}

// Takes a single reading per run, once the program has been up for the given time. The program and
// its helpers are kept apart in the results.
int RunRss(const Options& options, MapWatch& watch) {
  std::vector<double> mains, helpersAll;
  for (int run = 1; run <= options.runs; ++run) {
    watch.Arm();
    Child child(options.command, options.log);
    std::optional<double> mapped;
    if (!WaitWatching(watch, child, child.start() + options.after, mapped)) {
      std::printf("  run %d: the program exited early\n", run);
      continue;
    }
    const long long rss = StatusKb(child.pid(), "VmRSS");
    const long long anon = StatusKb(child.pid(), "RssAnon");
    const long long file = StatusKb(child.pid(), "RssFile");
    auto helpers = Descendants(child.pid());
    child.Remember(helpers);
    long long helperRss = 0;
    std::map<std::string, long long> byName;
    for (auto& [pid, stat] : helpers) {
      // StatusKb gives -1 for a helper that has just ended; as 0 it does not lower the sum.
      long long kb = std::max(0LL, StatusKb(pid, "VmRSS"));
      // Pages shared between processes are resident in each of them, so this sum can exceed the
      // memory really taken.
      helperRss += kb;
      byName[stat.comm] += kb;
    }
    mains.push_back(static_cast<double>(rss));
    helpersAll.push_back(static_cast<double>(helperRss));
    std::printf("  run %d: VmRSS %.1f MB (anon %.1f, file %.1f); helpers %.1f MB", run, rss / 1024.0, anon / 1024.0,
                file / 1024.0, helperRss / 1024.0);
    for (auto& [name, kb] : byName) std::printf(" [%s %.1f]", name.c_str(), kb / 1024.0);
    if (mapped) std::printf(", window mapped at %.0f ms", *mapped * 1000);
    std::printf("\n");
    std::fflush(stdout);
    child.Stop();
    usleep(300000);
  }
  if (mains.empty()) {
    std::printf("RESULT rss_mb n/a\nRESULT rss_helpers_mb n/a\n");
    return 1;
  }
  std::printf("  median: VmRSS %.1f MB, helpers %.1f MB (%zu runs)\n", Median(mains) / 1024,
              Median(helpersAll) / 1024, mains.size());
  // The readings are in kB, so 51200 is printed as 50.0.
  std::printf("RESULT rss_mb %s\n", Fixed(Median(mains) / 1024, 1).c_str());
  std::printf("RESULT rss_helpers_mb %s\n", Fixed(Median(helpersAll) / 1024, 1).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = Parse(argc, argv);
  // WebKit's helpers outlive a killed program; as subreaper they come back to us to be reaped.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  signal(SIGPIPE, SIG_IGN);
  // One connection serves all runs; if the display cannot be opened, the process ends here, before
  // anything is spawned.
  MapWatch watch(options.title, options.titleContains);
  // Line buffering makes each finished line appear at once, even when the output goes to a pipe or
  // a file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (options.mode == "start") return RunStart(options, watch);
  if (options.mode == "cpu") return RunCpu(options, watch);
  return RunRss(options, watch);
}
