// Korvane: starts the window system, the application object and its message loop.
#include <cstdio>
#include <cstring>

#include "KorvaneApp.h"
#include "ProductInfo.h"
#include "platform/ui/WinApp.h"

namespace {
void PrintUsage(std::FILE* out)
{
    std::fprintf(out,
                 "Usage: korvane [--help | --version]\n"
                 "%s: set up, tune, test and monitor servo drives over a serial link, UDP or the demo.\n"
                 "\n"
                 "  --help     show this help and exit\n"
                 "  --version  show the version and exit\n"
                 "\n"
                 "Settings and files go under $KORVANE_HOME when it is set, else the XDG folders.\n",
                 kProductTitle);
}

// The options a user asks of any Linux program answer on the terminal, with no display; so does
// an option the program does not know, which must not start the window system (it aborts there
// without a display).
bool AnsweredOnTerminal(int argc, char** argv, int& code)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", kProductName, kProductVersion);
            code = 0;
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintUsage(stdout);
            code = 0;
            return true;
        }
    }
    if (argc > 1) {
        std::fprintf(stderr, argv[1][0] == '-' ? "korvane: unknown option '%s'\n" : "korvane: unexpected argument '%s'\n",
                     argv[1]);
        PrintUsage(stderr);
        code = 2;
        return true;
    }
    return false;
}
}  // namespace

int main(int argc, char** argv)
{
    int code = 1;
    if (AnsweredOnTerminal(argc, argv, code))
        return code;
    if (!AfxWinInit(argc, argv))
        return 1;
    {
        CKorvaneApp app;
        if (app.InitInstance())
            code = app.Run();
        else
            app.ExitInstance();
    }
    AfxWinTerm();
    return code;
}
