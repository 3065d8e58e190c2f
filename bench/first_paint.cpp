// first_paint PROGRAM [ARGS...]: starts PROGRAM on the X display and prints two times in
// milliseconds, counted from just before the start: when its first top-level window was mapped,
// and when that window first showed drawn content. Then it ends the program.
//
// "Drawn content" is what the X server holds for the window, not what the program believes it
// did: every drawing into a top-level window raises a DAMAGE event here, and after each one the
// window's pixels are read back; the first time they are not all one colour (a label's text, a
// button's frame), the window counts as painted. The program under test needs no change for this,
// so the window and a minimal Qt program are measured in exactly the same way.
// Exit status: 0 measured, 1 no painted window within 30 s, 2 usage, 3 no X display.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// True when the window's pixels are not all the same.
bool HasContent(xcb_connection_t* c, xcb_window_t window) {
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (geometry == nullptr)
        return false;
    const uint16_t w = geometry->width, h = geometry->height;
    std::free(geometry);
    auto* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, w, h, ~0u), nullptr);
    if (image == nullptr)
        return false;
    const uint8_t* data = xcb_get_image_data(image);
    const int length = xcb_get_image_data_length(image);
    bool varied = false;
    // 32 bits a pixel at the usual depths of 24 and 32.
    for (int i = 4; i + 4 <= length && !varied; i += 4)
        varied = std::memcmp(data, data + i, 3) != 0;
    std::free(image);
    return varied;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: first_paint PROGRAM [ARGS...]\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "first_paint: cannot connect to the X display\n");
        return 3;
    }
    const xcb_query_extension_reply_t* damageExt = xcb_get_extension_data(c, &xcb_damage_id);
    if (damageExt == nullptr || !damageExt->present) {
        std::fprintf(stderr, "first_paint: the X server has no DAMAGE extension\n");
        return 1;
    }
    std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // in effect now

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }

    std::map<xcb_damage_damage_t, xcb_window_t> damages;
    std::map<xcb_window_t, bool> mapped;
    double mappedAt = -1, paintedAt = -1;
    pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (paintedAt < 0 && Ms(start) < 30000) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (event == nullptr) {
            if (xcb_connection_has_error(c))
                break;
            poll(&pfd, 1, 100);
            continue;
        }
        const uint8_t type = event->response_type & 0x7F;
        if (type == XCB_CREATE_NOTIFY) {
            auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
            if (e->parent == root) {
                const xcb_damage_damage_t d = xcb_generate_id(c);
                xcb_damage_create(c, d, e->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                xcb_flush(c);
                damages[d] = e->window;
            }
        } else if (type == XCB_MAP_NOTIFY) {
            auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
            mapped[e->window] = true;
            if (mappedAt < 0)
                mappedAt = Ms(start);
        } else if (type == damageExt->first_event + XCB_DAMAGE_NOTIFY) {
            auto* e = reinterpret_cast<xcb_damage_notify_event_t*>(event);
            const double at = Ms(start);
            xcb_damage_subtract(c, e->damage, XCB_NONE, XCB_NONE);
            if (mapped[e->drawable] && HasContent(c, e->drawable))
                paintedAt = at;
        }
        std::free(event);
    }
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    xcb_disconnect(c);
    if (paintedAt < 0) {
        std::fprintf(stderr, "first_paint: no painted window within 30 s\n");
        return 1;
    }
    std::printf("mapped %.1f ms, painted %.1f ms\n", mappedAt, paintedAt);
    return 0;
}
