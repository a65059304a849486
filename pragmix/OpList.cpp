/*
 * Builds the shared operator table from kOperators, making each row a COperator owned by the list.
 * Each operator is filed under its token's first character, together with the token's second
 * character, for Lookup. The bitwise and shift functions work on 32-bit unsigned values. The
 * comparisons and logical functions yield 1 or 0.
 */
#include "OpList.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Operator.h"

namespace {

// Truncates toward zero to 64 bits and keeps the low 32. Values a 64-bit
// integer cannot hold (and NaN) give the processor's "integer indefinite",
// whose low 32 bits are 0.
std::uint32_t Low32(double v)
{
    // The negated test also turns NaN into 0, since NaN fails every comparison, and keeps the cast
    // below within the 64-bit range.
    if (!(v > -9223372036854775808.0 && v < 9223372036854775808.0))
        return 0;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(v));
}

double Plus(double l, double r) { return l + r; }
double Minus(double l, double r) { return l - r; }
double Mult(double l, double r) { return l * r; }
double Div(double l, double r) { return l / r; }
// The shift count keeps its low five bits, so a count of 33 shifts by 1.
double ShiftL(double l, double r) { return static_cast<std::uint32_t>(Low32(l) << (Low32(r) & 31u)); }
double ShiftR(double l, double r) { return Low32(l) >> (Low32(r) & 31u); }
double Equ(double l, double r) { return l == r ? 1.0 : 0.0; }
double Gte(double l, double r) { return l >= r ? 1.0 : 0.0; }
double Lte(double l, double r) { return l <= r ? 1.0 : 0.0; }
double Gt(double l, double r) { return l > r ? 1.0 : 0.0; }
double Lt(double l, double r) { return l < r ? 1.0 : 0.0; }
double Ne(double l, double r) { return l != r ? 1.0 : 0.0; }
double And(double l, double r) { return l != 0.0 && r != 0.0 ? 1.0 : 0.0; }
double Or(double l, double r) { return l != 0.0 || r != 0.0 ? 1.0 : 0.0; }
double Not(double, double r) { return r == 0.0 ? 1.0 : 0.0; }
double BwAnd(double l, double r) { return Low32(l) & Low32(r); }
double BwOr(double l, double r) { return Low32(l) | Low32(r); }
// The complement stays a 32-bit unsigned value: ~0 gives 4294967295, not a negative number.
double BwNot(double, double r) { return static_cast<std::uint32_t>(~Low32(r)); }

struct OperatorDef {
    const char* token;
    signed char precedence;
    bool unary;
    COperator::Compute compute;
};

constexpr OperatorDef kOperators[] = {
    {"+", 10, false, Plus},   {"-", 10, false, Minus},  {"*", 11, false, Mult},
    {"/", 11, false, Div},    {"<<", 11, false, ShiftL}, {">>", 11, false, ShiftR},
    {"==", 9, false, Equ},    {">=", 9, false, Gte},    {"<=", 9, false, Lte},
    {">", 9, false, Gt},      {"<", 9, false, Lt},      {"!=", 9, false, Ne},
    {"&&", 8, false, And},    {"||", 7, false, Or},     {"!", 12, true, Not},
    {"&", 11, false, BwAnd},  {"|", 11, false, BwOr},   {"~", 11, true, BwNot},
};

}  // namespace

COpList::COpList()
{
    for (const OperatorDef& def : kOperators) {
        m_operators.push_back(std::make_unique<COperator>(def.token, def.precedence, def.unary, def.compute));
        const COperator* op = m_operators.back().get();
        Candidates& candidates = m_byFirst[static_cast<unsigned char>(def.token[0])];
        // Rows fill each first character's candidates in table order. Both '<' and '>' start three
        // tokens, the whole of kMost, so a further token beginning with either would not fit.
        candidates.op[candidates.count] = op;
        // For a one-character token this stores its terminating NUL, which Lookup accepts before
        // any next character.
        candidates.second[candidates.count] = def.token[1];
        ++candidates.count;
        // The multiply operator is found by its token and kept for Multiply().
        if (std::strcmp(def.token, "*") == 0)
            m_multiply = op;
    }
}

COpList::~COpList() = default;

const COpList& COpList::Shared()
{
    // The table is made once, on the first call, and lasts to the program's end.
    static const COpList table;
    return table;
}
