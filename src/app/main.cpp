#include "app/Program.h"
#include "office/Worker.h"

int main(int argc, char** argv) {
    const int status = RunVelmora(argc, argv);
    // The statics are destroyed from here on: not while an office call given up is still under way.
    office::ExitAtOnceIfWorkerStuck(status);
    return status;
}
