# Writes the source that holds the day the program is built, as About and the splash show it
# ("Dec 5 2026"). Run at every build; the file is replaced only when the day changed, so a build
# on the same day compiles nothing again. SOURCE_DATE_EPOCH, when set, gives the day instead.
string(TIMESTAMP month "%b" UTC)
string(TIMESTAMP day "%d" UTC)
string(TIMESTAMP year "%Y" UTC)
math(EXPR day "${day}")
file(WRITE "${OUTPUT}.new"
     "// Made by cmake/BuildDate.cmake at build time.\n#include \"app/ProductInfo.h\"\n\nconst char kProductBuildDate[] = \"${month} ${day} ${year}\";\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
