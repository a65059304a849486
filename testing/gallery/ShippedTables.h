// The starting tables as the program installs them from resources/, for the
// database windows' gallery shots to show what ships.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

inline std::string ShippedEncoderTable()
{
    std::ifstream in(KV_RESOURCES "/program/QvxDatabase/AbsEncDB.txt", std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
}
