#include "Pragmix.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <utility>

#include "OpList.h"
#include "Operator.h"
#include "platform/core/DebugLog.h"

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsNameStart(char c) { return IsLetter(c) || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c) || c == ':'; }

// The value of every hexadecimal digit, -1 for any other character: a table
// read spares the three range tests a digit would take.
struct HexDigits {
    signed char value[256];
    constexpr HexDigits() : value()
    {
        for (int c = 0; c < 256; ++c)
            value[c] = -1;
        for (int d = 0; d < 10; ++d)
            value['0' + d] = static_cast<signed char>(d);
        for (int d = 0; d < 6; ++d) {
            value['a' + d] = static_cast<signed char>(10 + d);
            value['A' + d] = static_cast<signed char>(10 + d);
        }
    }
};
constexpr HexDigits kHexDigits;

int HexDigit(char c)
{
    return kHexDigits.value[static_cast<unsigned char>(c)];
}

// Room for a text's blanks to be taken out without taking memory.
constexpr size_t kCompactRoom = 256;

// The next blank at or after p in a text that ends in a NUL character at end,
// or end when there is none. The library's span search looks at many
// characters a step; a NUL inside the text is no blank, and the text goes on.
const char* NextBlank(const char* p, const char* end)
{
    static constexpr char kBlanks[] = " \t\n\v\f\r";
    for (;;) {
        p += std::strcspn(p, kBlanks);
        if (p >= end || *p != '\0')
            return p;
        ++p;
    }
}

// The end of the parenthesised text whose "(" is at open: one past its ")",
// or null when the text ends first. Only "(", ")" and the end stop the scan.
const char* MatchingParen(const char* open)
{
    static constexpr auto kStops = [] {
        std::array<unsigned char, 256> stops{};
        stops['('] = 1;
        stops[')'] = 1;
        stops['\0'] = 1;
        return stops;
    }();
    int depth = 1;
    const char* p = open + 1;
    while (depth > 0) {
        while (!kStops[static_cast<unsigned char>(*p)])
            ++p;
        if (*p == '\0')
            return nullptr;
        depth += *p == '(' ? 1 : -1;
        ++p;
    }
    return p;
}

// Numbers are read the same whatever locale the program runs in.
locale_t ClassicLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// Powers of ten a double holds exactly.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPower = 22;
constexpr int kMaxMantissaDigits = 18;  // their value fits 64 bits

// A decimal number at text: sign, digits, fraction, exponent. length gets its
// length (0: none). When its digits fit 2^53 and its scale is an exact power
// of ten, value gets it: one exact operand times or over another is rounded
// once, so it is the value strtod gives. exact tells whether that was so.
inline void ReadDecimal(const char* text, int& length, double& value, bool& exact)
{
    const bool negative = text[0] == '-';
    const char* p = text + (text[0] == '+' || text[0] == '-' ? 1 : 0);
    // The mantissa may wrap past 18 digits: such a number is not read here.
    std::uint64_t mantissa = 0;
    const char* const integer = p;
    for (; IsDigit(*p); ++p)
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
    int digits = static_cast<int>(p - integer);
    int scale = 0;
    if (*p == '.') {
        const char* const fraction = ++p;
        for (; IsDigit(*p); ++p)
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
        scale = -static_cast<int>(p - fraction);
        digits -= scale;
    }
    exact = false;
    if (digits == 0) {
        length = 0;
        return;
    }
    length = static_cast<int>(p - text);
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        const bool negativeExponent = *e == '-';
        if (*e == '+' || *e == '-')
            ++e;
        if (IsDigit(*e)) {
            int exponent = 0;
            for (; IsDigit(*e); ++e)
                exponent = exponent < 100000 ? exponent * 10 + (*e - '0') : exponent;
            scale += negativeExponent ? -exponent : exponent;
            length = static_cast<int>(e - text);
        }
    }
    if (digits > kMaxMantissaDigits || mantissa > (std::uint64_t{1} << 53) || scale < -kMaxExactPower ||
        scale > kMaxExactPower)
        return;
    const double m = static_cast<double>(mantissa);
    value = scale < 0 ? m / kPowersOfTen[-scale] : m * kPowersOfTen[scale];
    if (negative)
        value = -value;
    exact = true;
}

// A decimal ReadDecimal could not give exactly, as strtod reads it.
int ReadInexactDecimal(const char* text, int length, double& value)
{
    const std::string number(text, static_cast<size_t>(length));
    value = strtod_l(number.c_str(), nullptr, ClassicLocale());
    return std::isinf(value) ? CExSolver::errNumeric : CExSolver::errNone;
}

// A number at text, which starts with no blank: hexadecimal after "$", else
// decimal. length gets its length. An error code, errNone when it was read.
// Inline: it runs for every operand.
inline int ReadNumber(const char* text, double& value, int& length)
{
    length = 0;
    if (text[0] == '$') {
        // Hexadecimal, saturating at 32 bits; a lone "$" reads as 0.
        std::uint64_t v = 0;
        int i = 1;
        for (int d; (d = HexDigit(text[i])) >= 0; ++i)
            v = v > 0xFFFFFFFFull ? v : v * 16 + static_cast<std::uint64_t>(d);
        value = static_cast<double>(v > 0xFFFFFFFFull ? 0xFFFFFFFFull : v);
        length = i;
        return CExSolver::errNone;
    }
    int n = 0;
    bool exact = false;
    ReadDecimal(text, n, value, exact);
    if (n <= 0)
        return CExSolver::errSyntax;
    if (!exact) {
        const int error = ReadInexactDecimal(text, n, value);
        if (error != CExSolver::errNone)
            return error;
    }
    length = n;
    return CExSolver::errNone;
}

}  // namespace

CExSolver::CExSolver() : m_opList(&COpList::Shared()) {}

CExSolver::~CExSolver() = default;

int CExSolver::Solve(const char* text, double& result, CExSolverCallBack* callback)
{
    m_callback = callback;
    return SolveText(text ? std::string_view(text) : std::string_view(), result);
}

int CExSolver::Solve(const CString& text, double& result, CExSolverCallBack* callback)
{
    m_callback = callback;
    return SolveText(text.str(), result);
}

// Inline: it runs for every operand.
inline int CExSolver::ReadOperand(const char* text, int& length)
{
    double value = 0.0;
    // The text has no blanks: only a name can be the callback's.
    length = 0;
    if (m_callback && IsNameStart(text[0]) && !CheckCallbackFunction(text, value, length))
        return 0;
    if (length == 0) {
        const int error = ReadNumber(text, value, length);
        if (error != errNone)
            return Fail(error);
    }
    m_numStack.push_back(value);
    return 1;
}

// Inline: it runs for every operator.
inline bool CExSolver::EvaluateTop()
{
    const COperator* op = m_opStack.back();
    m_opStack.pop_back();
    const int result = op->Evaluate(m_numStack);
    if (result == COperator::evalDone)
        return true;
    m_error = result == COperator::evalMissingOperand ? errSyntax : errNumeric;
    return false;
}

// text ends in a NUL character (it comes from a C string or a CString): the
// readers below look one character ahead without asking for the length.
int CExSolver::SolveText(std::string_view text, double& result)
{
    // Leftovers of an earlier failed run would otherwise be read as operands.
    m_numStack.clear();
    m_opStack.clear();
    m_error = errNone;

    // Blanks go; a text without any is read where it stands.
    char room[kCompactRoom];
    std::string spill;
    std::string_view expr = text;
    const char* const end = text.data() + text.size();
    const char* blank = text.empty() ? end : NextBlank(text.data(), end);
    if (blank < end) {
        char* compact = room;
        if (text.size() >= kCompactRoom) {
            spill.resize(text.size());
            compact = spill.data();
        }
        // The runs between blanks are copied whole.
        size_t length = 0;
        const char* run = text.data();
        for (; blank < end; blank = NextBlank(run, end)) {
            std::memcpy(compact + length, run, static_cast<size_t>(blank - run));
            length += static_cast<size_t>(blank - run);
            run = blank + 1;
        }
        std::memcpy(compact + length, run, static_cast<size_t>(end - run));
        length += static_cast<size_t>(end - run);
        compact[length] = '\0';
        expr = std::string_view(compact, length);
    }
    if (expr.empty())
        return Fail(errEmpty);

    const char* const start = expr.data();
    size_t pos = 0;
    bool operandExpected = true;
    while (pos < expr.size()) {
        const char c = expr[pos];
        if (operandExpected && c != '!' && c != '~') {
            if (c == '-') {
                // Unary minus: times -1, bound to the operand that follows.
                m_numStack.push_back(-1.0);
                m_opStack.push_back(m_opList->Multiply());
                ++pos;
                continue;
            }
            if (c == '(') {
                m_opStack.push_back(nullptr);
                ++pos;
                continue;
            }
            int length = 0;
            if (!ReadOperand(start + pos, length))
                return 0;
            pos += static_cast<size_t>(length);
            operandExpected = false;
            continue;
        }
        if (c == ')') {
            if (!ResolveOpStack(nullptr, 0))
                return 0;
            ++pos;
            continue;
        }
        // The text has no blanks: the operator starts right here.
        const COperator* op = m_opList->Lookup(start + pos);
        if (!op)
            return Fail(errOperator);
        if (op->IsUnary()) {
            // A prefix operator needs no resolve: it binds to what follows.
            if (!operandExpected)
                return Fail(errSyntax);
            m_opStack.push_back(op);
        } else if (!m_opStack.empty() && m_opStack.back() && m_opStack.back()->Precedence() >= op->Precedence()) {
            if (!ResolveOpStack(op, 0))
                return 0;
        } else {
            m_opStack.push_back(op);  // nothing to resolve first
        }
        pos += static_cast<size_t>(op->Token().GetLength());
        operandExpected = true;
    }
    if (operandExpected)
        return Fail(errSyntax);
    if (!ResolveOpStack(nullptr, 1))
        return 0;
    if (m_numStack.size() != 1)
        return Fail(errSyntax);
    result = m_numStack.back();
    return 1;
}

int CExSolver::Fail(int error)
{
    m_error = error;
    return 0;
}



int CExSolver::ResolveOpStack(const COperator* op, int final)
{
    if (op) {
        while (!m_opStack.empty() && m_opStack.back() && m_opStack.back()->Precedence() >= op->Precedence())
            if (!EvaluateTop())
                return 0;
        m_opStack.push_back(op);
        return 1;
    }
    while (!m_opStack.empty()) {
        if (!m_opStack.back()) {
            m_opStack.pop_back();
            // At the end an open parenthesis is one that was never closed.
            return final ? Fail(errSyntax) : 1;
        }
        if (!EvaluateTop())
            return 0;
    }
    // A ")" that found no "(".
    return final ? 1 : Fail(errSyntax);
}

int CExSolver::ParseNum(const char* text, double& value, int& length)
{
    int skipped = 0;
    while (IsBlank(text[skipped]))
        ++skipped;
    const int error = ReadNumber(text + skipped, value, length);
    if (error != errNone)
        return Fail(error);
    length += skipped;
    return 1;
}

int CExSolver::ParseFunc(const char* text, const COperator*& op, int& length)
{
    int skipped = 0;
    while (IsBlank(text[skipped]))
        ++skipped;
    op = m_opList->Lookup(text + skipped);
    if (!op)
        return Fail(errOperator);
    length = skipped + op->Token().GetLength();
    return 1;
}

int CExSolver::CheckCallbackFunction(const char* text, double& value, int& length)
{
    length = 0;
    if (!m_callback)
        return 1;
    int skipped = 0;
    while (IsBlank(text[skipped]))
        ++skipped;
    const char* name = text + skipped;
    if (!IsNameStart(name[0]))
        return 1;
    int nameLength = 1;
    while (IsNameChar(name[nameLength]))
        ++nameLength;
    // Each call gets its name made in place: the callback takes it by value.
    const std::string_view nameText(name, static_cast<size_t>(nameLength));

    const int answer = m_callback->SolveExternalFunction(CString(nameText), value);
    if (answer == CExSolverCallBack::answerUnknown)
        return 1;
    if (answer == CExSolverCallBack::answerSolved) {
        length = skipped + nameLength;
        return 1;
    }
    if (answer != CExSolverCallBack::answerTakesArgument)
        return Fail(errFunction);

    const char* open = name + nameLength;
    if (*open != '(')
        return Fail(errOpenParen);
    const char* close = MatchingParen(open);
    if (!close)
        return Fail(errCloseParen);
    const int i = static_cast<int>(close - open);
    CString argument(std::string_view(open + 1, static_cast<size_t>(i - 2)));
    if (m_callback->SolveExternalFunction(CString(nameText), std::move(argument), value) !=
        CExSolverCallBack::answerSolved)
        return Fail(errFunction);
    length = skipped + nameLength + i;
    return 1;
}

void CExSolver::ShowOpStack()
{
    CString text;
    for (const COperator* const* it = m_opStack.end(); it != m_opStack.begin();) {
        const COperator* op = *--it;
        text.AppendFormat("%s\n", op ? op->Token().GetString() : "(");
    }
    AfxDebugLog("operators:\n%s", text.GetString());
}

void CExSolver::ShowNumStack()
{
    CString text;
    for (const double* it = m_numStack.end(); it != m_numStack.begin();)
        text.AppendFormat("%f\n", *--it);
    AfxDebugLog("numbers:\n%s", text.GetString());
}

void CExSolver::ShowStacks()
{
    ShowOpStack();
    ShowNumStack();
}
