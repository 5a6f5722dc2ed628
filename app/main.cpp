#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program_end.h"
#include "app/startup.h"
#include "app/mouse.h"
#include "host/backend.h"
#include "host/audio/audio_device.h"
#include "host/audio/sdl_audio_device.h"
#include "host/backend_choice.h"

namespace {

void note_interrupt(int) { interrupt_requested = 1; }

// Ctrl+C stops a run like F12 and ends the program at the prompt. Without SA_RESTART a
// console wait on standard input returns at once to look at the flag.
void catch_ctrl_c()
{
    struct sigaction action {};
    action.sa_handler = note_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace

// Every way the program ends comes back here as a RunResult; the end sequence runs once,
// and the program ends by returning from main.
int main(int argc, char** argv)
{
    catch_ctrl_c();
    const CommandLine line = parse_command_line(std::vector<std::string>(argv, argv + argc));
    // A batch run is headless: no window, no picture in the terminal.
    std::unique_ptr<Backend> backend = line.batch_instructions ? nullptr : choose_backend(line.file_name.c_str());
    set_host_backend(backend.get());
    set_audio_device_opener(open_sdl_audio_device);
    // Destroyed before the backend it draws on: the cursor is hidden first.
    Mouse the_mouse;
    mouse = &the_mouse;
    Session session = session_from(line);
    const RunResult result = run_program(session, line, argc);
    const ExitStatus status = end_program(session, result);
    mouse = nullptr;
    return static_cast<int>(status);
}
