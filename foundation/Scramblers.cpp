/*
 * Turns text into symbol pairs and files into byte-permuted copies, both driven by the platform's
 * seeded generator. Every function reseeds with SRand before drawing. A scramble and its inverse
 * with the same seed therefore draw the same values in the same order. ScrambleFile builds its
 * byte table from MakeSeededPermutation.
 */
#include "Scramblers.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/core/File.h"
#include "platform/core/Rand.h"

namespace {

// Position n stands for the 4-bit value n. Changing it makes every stored
// login and every update file written before unreadable.
constexpr char kSymbols[] = "Kq7#Zp2!Xm9$Rt4&";
static_assert(sizeof kSymbols == 17, "the symbol set holds 16 characters");

// The position of the symbol in kSymbols, or -1 for a character outside the set.
int SymbolValue(char symbol)
{
    for (int i = 0; i < 16; ++i)
        if (kSymbols[i] == symbol)
            return i;
    return -1;
}

}  // namespace

int ScrambleString(int seed, const CString& text, CString& output)
{
    SRand(static_cast<unsigned int>(seed));
    CString scrambled;
    for (int i = 0; i < text.GetLength(); ++i) {
        // One Rand value is drawn per character, in order, and only the low 8 bits of the sum
        // survive the two nibbles. Example: character 0x41 and draw 0x13 give 0x54, written as
        // kSymbols[4] then kSymbols[5].
        const int v = static_cast<signed char>(text[i]) + Rand();
        scrambled += kSymbols[v & 0x0F];
        scrambled += kSymbols[(v >> 4) & 0x0F];
    }
    output = scrambled;
    return 1;
}

int UnscrambleString(int seed, const CString& text, CString& output)
{
    SRand(static_cast<unsigned int>(seed));
    CString plain;
    for (int i = 0; i + 1 < text.GetLength(); i += 2) {
        const int lo = SymbolValue(text[i]);
        const int hi = SymbolValue(text[i + 1]);
        if (lo < 0 || hi < 0) {
            output.Empty();
            return 0;
        }
        // Subtracting the same draw and keeping the low 8 bits undoes the sum: 0x54 - 0x13 gives
        // 0x41 again, whatever higher bits the draw had.
        plain += static_cast<char>((hi * 16 + lo - Rand()) & 0xFF);
    }
    output = plain;
    return 1;
}

void MakeSeededPermutation(int seed, CList<int, int>& permutation)
{
    SRand(static_cast<unsigned int>(seed));
    bool used[256] = {};
    for (int placed = 0; placed < 256;) {
        // Rejection sampling on the low 8 bits: a value already placed is drawn again, so each of
        // the 256 values is appended once.
        const int value = Rand() & 255;
        if (used[value])
            continue;
        used[value] = true;
        permutation.AddTail(value);
        ++placed;
    }
}

int ScrambleFile(const char* inputPath, const char* outputPath, int seed, int direction, size_t maxInputBytes,
                 CRegularFile::Refusal* refusal)
{
    CList<int, int> permutation;
    MakeSeededPermutation(seed, permutation);
    BYTE table[256];
    int index = 0;
    for (POSITION pos = permutation.GetHeadPosition(); pos; ++index) {
        const int value = permutation.GetNext(pos);
        // The forward table maps byte i to the i-th permuted value; direction 0 stores the
        // inverse. If the permutation starts with 5, byte 0 becomes 5 going forward and 5 becomes
        // 0 coming back.
        if (direction)
            table[index] = static_cast<BYTE>(value);
        else
            table[value] = static_cast<BYTE>(index);
    }
    CRegularFile::Refusal why;
    std::unique_ptr<FILE, int (*)(FILE*)> input(CRegularFile::OpenStream(inputPath, maxInputBytes, why), &std::fclose);
    if (!input) {
        if (refusal)
            *refusal = why;
        return 0;
    }
    try {
        CFile output;
        if (!output.Open(outputPath, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
            return 0;
        std::vector<BYTE> chunk(65536);
        size_t copied = 0;
        for (size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), input.get())) > 0;) {
            // The size seen at open bounds nothing if the file grows meanwhile.
            copied += got;
            // Checked before the chunk is written, so the output gets no bytes past the limit.
            if (copied > maxInputBytes) {
                output.Abort();
                if (refusal)
                    *refusal = {CRegularFile::Fault::TooLarge, 0, maxInputBytes};
                return 0;
            }
            for (size_t i = 0; i < got; ++i)
                chunk[i] = table[chunk[i]];
            output.Write(chunk.data(), static_cast<UINT>(got));
        }
        // A read error also ends the loop, with fread returning 0; ferror tells it apart from the
        // end of the file.
        if (std::ferror(input.get())) {
            output.Abort();
            return 0;
        }
        output.Close();
        return 1;
    } catch (const CFileException&) {
        return 0;
    }
}
