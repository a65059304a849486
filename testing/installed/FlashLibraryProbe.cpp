// Factory programming's first step, taken from an installed program's folder:
// the flash-update library the parts lists name is found beside the program
// and linked with every entry point the programmer calls.
//   flash_library_probe <installed program>
#include <cstdio>
#include <cstdlib>

#include "firmware/FlashLibraryLocation.h"
#include "foundation/FileHelpers.h"
#include "firmware/SerialFlashProgrammer.h"

namespace {
constexpr const char* kLibraryName = "libkvflashupdate.so";
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: flash_library_probe <installed program>\n");
        return 2;
    }
    // The program takes its folder from its own path with links resolved, as here.
    char* program = realpath(argv[1], nullptr);
    if (!program) {
        std::fprintf(stderr, "no program at %s\n", argv[1]);
        return 1;
    }
    const CString folder = GetFolderFromPath(program);
    std::free(program);

    const CString path = LocateFlashUpdateLibrary(kLibraryName, folder);
    if (path.IsEmpty()) {
        std::printf("Could not find the flash update library \"%s\" (looked in %s).\n", kLibraryName,
                    FlashUpdateLibraryFolders(folder).GetString());
        return 1;
    }
    CSerialFlashProgrammer programmer;
    if (!programmer.LinkLibrary(path)) {
        std::printf("%s\n", programmer.GetLastErrorText().GetString());
        return 1;
    }
    std::printf("linked %s\n", path.GetString());
    return 0;
}
