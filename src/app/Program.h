#pragma once
#include <functional>

class TApplication;

// Title, style, font and icon of the application.
void PrepareApplication(TApplication& app);

// The entry point's steps: application, main window, About window, message loop. Returns 0.
// started, when given, runs once the application object exists (the start-up benchmark watches there).
int RunVelmora(int argc, char** argv, const std::function<void()>& started = {});
