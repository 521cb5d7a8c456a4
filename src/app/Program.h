#pragma once
// The entry point's steps: application, main window, About window, message loop. Returns 0.
int RunVelmora(int argc, char** argv);
