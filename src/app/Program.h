#pragma once
class TApplication;

// Title, style, font and icon of the application.
void PrepareApplication(TApplication& app);

// The entry point's steps: application, main window, About window, message loop. Returns 0.
int RunVelmora(int argc, char** argv);
