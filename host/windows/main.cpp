/*
 * Starts the program and runs its message loop. Console output and COM are set up first, then the
 * project receives the command-line arguments and is handed to the window. The loop runs until
 * quit, after which COM and the window are released.
 */
#include <windows.h>

#include <io.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>
#include <memory>

#include "command_line.h"
#include "engine_project.h"
#include "host_window.h"
#include "tavrimex/engine_api.h"

namespace {

using namespace tavrimex::win;

// A GUI program has no console; under a debugger one is opened so that log output is visible.
void OpenDebugConsole() {
    if (!AllocConsole()) {
        return;
    }
    FILE* stream = nullptr;
    if (freopen_s(&stream, "CONOUT$", "w", stdout) != 0) {
        _dup2(_fileno(stdout), 1);
    }
    if (freopen_s(&stream, "CONOUT$", "w", stderr) != 0) {
        _dup2(_fileno(stdout), 2);
    }
    // The C streams now point at the new console, so the C++ streams are tied to them again.
    std::ios::sync_with_stdio();
    tvx_resync_output_streams();
}

std::vector<std::string> CollectCommandLineArguments() {
    int count = 0;
    wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (split == nullptr) {
        return {};
    }
    std::vector<std::u16string_view> views;
    for (int i = 0; i < count; ++i) {
        // wchar_t is 16 bits wide on Windows. The views borrow from `split`, so they must be
        // converted before LocalFree.
        views.push_back(reinterpret_cast<const char16_t*>(split[i]));
    }
    std::vector<std::string> arguments = ArgumentsAfterProgramName(views);
    LocalFree(split);
    return arguments;
}

} // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    // A parent's console is preferred; a new one is opened only when attaching fails under a
    // debugger.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) {
        OpenDebugConsole();
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project(L"data");
    project.SetEntryPointArguments(CollectCommandLineArguments());

    auto window = std::make_unique<HostWindow>(project);
    if (!window->CreateTopLevel(L"Tavrimex", PointI{10, 10}, SizeI{500, 600})) {
        window.reset();
        CoUninitialize();
        return EXIT_FAILURE;
    }
    window->SetQuitWhenClosed(true);

    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 on error, so the comparison ends the loop on both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    window.reset();
    return EXIT_SUCCESS;
}
