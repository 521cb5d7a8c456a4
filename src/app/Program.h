#pragma once
#include <functional>

class TApplication;
class TForm1;
enum class EndRequest;

// Title, style, font and icon of the application.
void PrepareApplication(TApplication& app);

// A signal or the session's end: the main window closes as by its close box (the settings are saved,
// the temporary document deleted, a run stopped), and the boxes left open close with it. When
// nobody can be asked, an unsaved list is kept for the next start instead of asked about; a
// session that lets the program ask hears the save question. Returns whether the window closed.
bool CloseForEndRequest(TForm1& mainWindow, EndRequest request);

// The entry point's steps: the command line (--help, --version, a list file), application, main
// window, About window, the list file given, message loop. Returns 0 once the window has closed,
// 2 for a wrong command line, 1 when no window can be shown.
// started, when given, runs once the application object exists (the start-up benchmark watches there).
int RunVelmora(int argc, char** argv, const std::function<void()>& started = {});
