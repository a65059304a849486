// One macro of the preprocessor's database: a name alone, a name with a value,
// or a macro with parameters.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Collections.h"
#include "platform/core/Object.h"
#include "platform/core/String.h"

class CMacroDefEntry : public CObject {
public:
    enum Kind { kindInvalid = 0, kindName = 1, kindValue = 2, kindParams = 3 };
    static constexpr const char* kClassName = "CMacroDefEntry";
    static constexpr WORD kSchema = 2;
    // A parameter's index travels in one character after this mark.
    static constexpr char kParamMark = '\x01';
    static constexpr int kMaxParams = 254;

    CMacroDefEntry() = default;
    CMacroDefEntry(const CMacroDefEntry& other);
    CMacroDefEntry& operator=(const CMacroDefEntry&) = delete;

    // Reads a definition ("NAME", "NAME value", "NAME(a,b) body"); 0 with the error set.
    int Parse(const CString& text);
    // Appends the replacement of one use of this macro to out. call is the
    // text after the name; consumed gets how much of it the use takes (its
    // argument list). args is room for the arguments, kept by the caller from
    // use to use. 0 with the error set (out may then hold a part).
    int Expand(std::string_view call, std::string& out, int& consumed, std::vector<std::string_view>& args);
    // Whether both spell the same definition.
    bool SameDefinition(const CMacroDefEntry& other) const;

    void Serialize(CArchive& ar) override;

    // The comma-separated list whose "(" is at open; end gets the position after its ")".
    static bool ReadList(const CString& text, int open, CStringArray& items, int& end);
    // The same over a view: the items are trimmed views into text.
    static bool ReadList(std::string_view text, size_t open, std::vector<std::string_view>& items, size_t& end);
    // Letters, digits and "_"; asked for every character a substitution scans,
    // so a table read answers.
    static bool IsNameChar(char c) { return CharKind(c) == kindNameChar; }
    // What a character can start in a substitution's text.
    enum CharKindValue : unsigned char { kindPlainChar = 0, kindNameChar = 1, kindMarkChar = 2 };
    static CharKindValue CharKind(char c) { return kCharKinds[static_cast<unsigned char>(c)]; }

    // The replacement text, parameters marked; setting it drops what was cut from the old one.
    const CString& Body() const { return m_body; }
    void SetBody(const CString& body);

    // Whether the body holds a name of the database or a parameter mark, as
    // found at a generation of the database (0: never asked).
    struct UseScan {
        std::uint64_t generation = 0;
        bool mayHoldUse = false;
    };
    mutable UseScan m_useScan;

    int m_kind = kindInvalid;
    int m_error = 0;
    CString m_name;
    CString m_head;
    CString m_rest;
    CStringArray m_params;

private:
    // A run of the body copied as it stands, then the argument it is followed by (-1: none).
    struct Piece {
        size_t start;
        size_t length;
        int argument;
    };

    CString m_body;
    // The body cut at its parameter marks, made on its first expansion and
    // dropped whenever the body changes: the body is then copied a run at a
    // time, not a character.
    mutable std::vector<Piece> m_pieces;
    mutable size_t m_piecesPlainLength = 0;  // the runs' length without the arguments

    static constexpr std::array<CharKindValue, 256> kCharKinds = [] {
        std::array<CharKindValue, 256> kinds{};
        for (int c = 0; c < 256; ++c) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            const bool digit = c >= '0' && c <= '9';
            kinds[c] = letter || digit || c == '_' ? kindNameChar : kindPlainChar;
        }
        kinds[static_cast<unsigned char>(kParamMark)] = kindMarkChar;
        return kinds;
    }();

    int ParseParameters(const CString& text);
    void MarkParameters();
    void AppendReplacement(const std::vector<std::string_view>& args, std::string& out) const;
    void CutIntoPieces() const;
    void SplitHead(const CString& text);
};
