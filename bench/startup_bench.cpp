// Start-up of two commands side by side, by default the program beside a
// minimal Qt Widgets window showing one JPEG (minimal_window), run
// alternately A B A B on an X server of the benchmark's own with no window
// manager, each in the demo textbook's folder:
// - from starting the process to its first window mapped and painted, that
//   is showing what it still shows 2 s later;
// - the resident memory of the whole process tree 2 s after the start.
// Each pair is printed with its ratios, then the medians.
//
//   startup_bench [RUNS [COMMAND-A... [-- COMMAND-B...]]]
//       (default 9 runs of the program built here, then of the minimal window)
//
// e.g. startup_bench 15 build/pelomi FOLDER -- build/pelomi FILE.pelomi
//
// Sound goes where PULSE_SERVER says, as for the program itself (see clip_bench).

#include "tests/support/virtual_display.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

pid_t spawn(const std::vector<std::string>& command, const char* folder)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder) != 0)
            _exit(127);
        for (int fd = 3; fd < 256; ++fd)
            close(fd);
        std::vector<char*> argv;
        for (const std::string& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Every process of the tree under `root`, root first.
std::vector<pid_t> processTree(pid_t root)
{
    std::multimap<pid_t, pid_t> children;
    DIR* proc = opendir("/proc");
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = std::atoi(entry->d_name);
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        if (pid <= 0 || !std::getline(stat, line))
            continue;
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        char state;
        pid_t parent;
        rest >> state >> parent;
        children.emplace(parent, pid);
    }
    closedir(proc);
    std::vector<pid_t> tree{root};
    for (size_t i = 0; i < tree.size(); ++i) {
        const auto [first, last] = children.equal_range(tree[i]);
        for (auto child = first; child != last; ++child)
            tree.push_back(child->second);
    }
    return tree;
}

long residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// The benchmark's own X server, watched for the windows mapped on it.
class Display {
public:
    Display()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t events[] = {XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, events);
        xcb_flush(connection_);
    }
    ~Display() { xcb_disconnect(connection_); }

    // The next top-level window mapped, or none by `deadline`.
    xcb_window_t nextMapped(Clock::time_point deadline)
    {
        while (Clock::now() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                xcb_window_t mapped = XCB_NONE;
                if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                    const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                    if (!map->override_redirect)
                        mapped = map->window;
                }
                std::free(event);
                if (mapped != XCB_NONE)
                    return mapped;
            }
            std::this_thread::sleep_for(1ms);
        }
        return XCB_NONE;
    }

    // A few rows across the window, as they are on the screen now.
    std::string sample(xcb_window_t window)
    {
        const auto geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        if (!geometry)
            return {};
        const uint16_t width = geometry->width, height = geometry->height;
        std::free(geometry);
        std::string rows;
        for (int part = 1; part < 8; ++part) {
            const auto image = xcb_get_image_reply(connection_,
                xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, int16_t(height * part / 8), width, 1, ~0u),
                nullptr);
            if (!image)
                return {};
            rows.append(reinterpret_cast<const char*>(xcb_get_image_data(image)), size_t(xcb_get_image_data_length(image)));
            std::free(image);
        }
        return rows;
    }

private:
    VirtualDisplay server_{1280, 800};
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
};

struct Run {
    double paintedMs = -1;
    double residentMiB = 0;
};

Run measure(Display& display, const std::vector<std::string>& command)
{
    const Clock::time_point start = Clock::now();
    const pid_t program = spawn(command, CONTENT_DIR);
    Run run;
    const xcb_window_t window = display.nextMapped(start + 10s);
    if (window != XCB_NONE) {
        // Sampled until 2 s after the start; painted is when it first shows
        // what it shows at the end.
        std::vector<std::pair<Clock::time_point, std::string>> samples;
        while (Clock::now() < start + 2s) {
            samples.emplace_back(Clock::now(), display.sample(window));
            std::this_thread::sleep_for(2ms);
        }
        const std::string& last = samples.back().second;
        const auto painted = std::find_if(samples.begin(), samples.end(), [&](const auto& s) { return s.second == last; });
        run.paintedMs = std::chrono::duration<double, std::milli>(painted->first - start).count();
    }
    std::this_thread::sleep_until(start + 2s);
    const std::vector<pid_t> tree = processTree(program);
    for (pid_t pid : tree)
        run.residentMiB += double(residentKiB(pid)) / 1024;
    for (pid_t pid : tree)
        kill(pid, SIGKILL);
    waitpid(program, nullptr, 0);
    std::this_thread::sleep_for(300ms);
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 9;
    std::vector<std::string> commands[2] = {{PROGRAM}, {MINIMAL_WINDOW, PAGE}};
    const auto separator = std::find(argv + std::min(argc, 2), argv + argc, std::string_view("--"));
    if (argc > 2)
        commands[0].assign(argv + 2, separator);
    if (separator != argv + argc)
        commands[1].assign(separator + 1, argv + argc);
    Display display;
    for (int k = 0; k < 2; ++k) {
        std::printf("%c:", 'A' + k);
        for (const std::string& word : commands[k])
            std::printf(" %s", word.c_str());
        std::printf("\n");
    }
    std::printf("%-4s %28s %28s\n", "", "start to painted (ms)", "tree RSS at 2 s (MB)");
    std::printf("%-4s %9s %9s %8s %9s %9s %8s\n", "pair", "A", "B", "A/B", "A", "B", "A/B");
    std::vector<double> paintRatios, memoryRatios, paint[2], memory[2];
    for (int i = 0; i < runs; ++i) {
        const Run a = measure(display, commands[0]);
        const Run b = measure(display, commands[1]);
        if (a.paintedMs < 0 || b.paintedMs < 0) {
            std::fprintf(stderr, "pair %d: a window was not shown\n", i + 1);
            return 1;
        }
        paint[0].push_back(a.paintedMs);
        paint[1].push_back(b.paintedMs);
        memory[0].push_back(a.residentMiB);
        memory[1].push_back(b.residentMiB);
        paintRatios.push_back(a.paintedMs / b.paintedMs);
        memoryRatios.push_back(a.residentMiB / b.residentMiB);
        std::printf("%-4d %9.0f %9.0f %7.2fx %9.1f %9.1f %7.2fx\n", i + 1, a.paintedMs, b.paintedMs, paintRatios.back(),
            a.residentMiB, b.residentMiB, memoryRatios.back());
        std::fflush(stdout);
    }
    std::printf("%-4s %9.0f %9.0f %7.2fx %9.1f %9.1f %7.2fx\n", "med", median(paint[0]), median(paint[1]),
        median(paintRatios), median(memory[0]), median(memory[1]), median(memoryRatios));
    return 0;
}
