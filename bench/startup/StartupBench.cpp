// Start-up time and idle memory of the program against the stand-in on loopback,
// beside a minimal Qt Widgets window doing one libcurl GET of the same page, and a
// minimal Qt Widgets + libmpv program for memory. Runs its own Xvfb.
//
//   build/bin/bench_startup [runs]
#include "DemoSite.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Qt names its windows after the program (WM_CLASS), which Xlib reads without the
// text-encoding detour that a Chinese title would need.
bool viewableWindowNamed(Display* display, Window window, const std::string& name)
{
    // Zeroed first, so both string pointers are null until Xlib fills them in.
    XClassHint hint {};
    bool found = false;
    // A window without the property makes this call return zero, and then there is nothing to
    // release. On success Xlib has allocated both strings for the caller, so they are freed once
    // the comparison is done.
    if (XGetClassHint(display, window, &hint)) {
        XWindowAttributes attributes;
        // IsViewable needs the window and all its ancestors to be mapped, so a window that is
        // created but not yet shown does not stop the clock.
        found = hint.res_name && name == hint.res_name && XGetWindowAttributes(display, window, &attributes)
            && attributes.map_state == IsViewable;
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    if (found)
        return true;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    // Depth first, ending at the first match. The child list is Xlib's allocation and is null for
    // a window without children, hence the test before XFree.
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i)
            found = viewableWindowNamed(display, children[i], name);
        if (children)
            XFree(children);
    }
    return found;
}

pid_t spawn(const std::vector<std::string>& args)
{
    // The child works on its own copy of args, so the pointers collected below stay valid until
    // execv replaces the process.
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        freopen("/dev/null", "w", stderr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. Unlike exit, _exit neither flushes the stdio buffers
        // copied from the parent nor runs its exit handlers.
        _exit(127);
    }
    return pid;
}

long residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // For a line such as "VmRSS:   51200 kB" the offset 6 skips the label; atol passes over
        // the blanks and stops at the unit, giving 51200. A process that has already ended yields
        // -1.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

// A value of -1 stands for no measurement: the window was not seen in time, or the memory could
// not be read.
struct Run {
    double seconds = -1;
    long idleKiB = -1;
};

// Despite its name, title is compared with the WM_CLASS instance name and not with the visible
// caption, so "bench-minimal" would not match the minimal window.
Run measure(Display* display, const std::vector<std::string>& args, const std::string& title)
{
    // Taken before the fork, so creating the process and loading its libraries count as start-up.
    const auto start = Clock::now();
    const pid_t pid = spawn(args);
    Run run;
    while (Clock::now() - start < std::chrono::seconds(30)) {
        if (viewableWindowNamed(display, DefaultRootWindow(display), title)) {
            run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Lets the program settle before its memory is read. The wait also follows a time-out.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    run.idleKiB = residentKiB(pid);
    kill(pid, SIGKILL);
    // Reaps the killed child, so it is gone before the next measurement starts.
    waitpid(pid, nullptr, 0);
    return run;
}

double median(std::vector<double> values)
{
    // Sorts a copy, leaving the caller's values in run order. For an even count the upper middle
    // value is taken: 10, 20, 30, 40 gives index 2, that is 30.
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Without an argument there are five runs; text that is no number, zero or a negative number
    // gives one.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    int displayPipe[2];
    if (pipe(displayPipe) != 0)
        return 1;
    // With -displayfd Xvfb picks a free display number itself and writes it to the pipe once it is
    // ready, so the read below also serves as the wait for the server.
    const pid_t xvfb = fork();
    if (xvfb == 0) {
        close(displayPipe[0]);
        const std::string fd = std::to_string(displayPipe[1]);
        freopen("/dev/null", "w", stderr);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent must give up its write end: otherwise the read would block for ever if Xvfb ended
    // without writing.
    close(displayPipe[1]);
    char number[16] = {};
    if (read(displayPipe[0], number, sizeof number - 1) <= 0)
        return 1;
    // The number arrives with a newline, so "99\n" becomes ":99".
    const std::string displayName = ":" + std::string(number, strcspn(number, "\n"));
    // Set before any program is spawned, since the children find the server through the inherited
    // environment.
    setenv("DISPLAY", displayName.c_str(), 1);
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return 1;

    DemoSite site;
    if (!site.start())
        return 1;
    // The process id keeps the folders of benches running side by side apart.
    const fs::path folder = fs::temp_directory_path() / ("songtao-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    // The program runs as a copy, with the two settings files written below next to it.
    fs::copy_file(SONGTAO_PROGRAM, folder / "songtao", fs::copy_options::overwrite_existing);
    std::ofstream(folder / "sites.ini") << "[sites]\nCatalogueSite=" << site.base()
                                        << "\nCatalogueDomain=" << site.catalogueDomain()
                                        << "\nMakerSiteAddress=" << site.makerSite() << "\n";
    // "[选择线路] 收听线路=t5" in GBK: no line dialog at start-up.
    std::ofstream(folder / "data.ini", std::ios::binary)
        << "[\xd1\xa1\xd4\xf1\xcf\xdf\xc2\xb7]\n\xca\xd5\xcc\xfd\xcf\xdf\xc2\xb7=t5\n";
    const std::string page = site.base() + "/yousheng/lei_135_1.htm";

    std::vector<double> program, rival, programKiB, rivalKiB;
    // The three programs take turns within each run, so a change in the machine's load does not
    // fall on one of them alone.
    for (int i = 0; i < runs; ++i) {
        // The previous run ended by SIGKILL, which gave the program no chance to remove a lock
        // file itself.
        fs::remove(folder / "songtao.lock");
        Run p = measure(display, { (folder / "songtao").string() }, "songtao");
        // This run supplies the time only and the next one, with libmpv, the memory only.
        Run r = measure(display, { MINIMAL_WINDOW, page }, "bench_minimal_window");
        Run m = measure(display, { MINIMAL_WINDOW, page, "--mpv" }, "bench_minimal_window");
        program.push_back(p.seconds * 1000);
        rival.push_back(r.seconds * 1000);
        programKiB.push_back(static_cast<double>(p.idleKiB));
        rivalKiB.push_back(static_cast<double>(m.idleKiB));
    }
    const double p = median(program), r = median(rival);
    std::printf("start-up to main window shown with its list filled (median of %d runs)\n", runs);
    std::printf("  songtao:                          %8.1f ms\n", p);
    std::printf("  minimal Qt window + one curl GET: %8.1f ms\n", r);
    std::printf("  ratio %.2f (target <= 1.3)\n", p / r);
    // From KiB to units of 1024 KiB: 51200 becomes 50.0.
    const double pm = median(programKiB) / 1024, rm = median(rivalKiB) / 1024;
    std::printf("idle resident memory 3 s after the window appeared (median)\n");
    std::printf("  songtao:                     %7.1f MB\n", pm);
    std::printf("  minimal Qt window + libmpv:  %7.1f MB\n", rm);
    std::printf("  difference %+.1f MB (target <= +20 MB)\n", pm - rm);
    std::printf("reproduce: cmake --build build --target bench_startup && build/bin/bench_startup %d\n", runs);

    site.stop();
    fs::remove_all(folder);
    // Closed while the server still runs, because an Xlib call on a lost connection ends the
    // process by default.
    XCloseDisplay(display);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    return 0;
}
