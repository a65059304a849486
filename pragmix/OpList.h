// The solver's operator table. Every two-character token stands before its
// one-character prefix, so the first match at a position is the longest. The
// table never changes, so every solver shares the one made on first use.
#pragma once

#include <memory>
#include <vector>

class COperator;

class COpList {
public:
    COpList();
    virtual ~COpList();
    COpList(const COpList&) = delete;
    COpList& operator=(const COpList&) = delete;

    static const COpList& Shared();

    // The first operator whose token begins text, or null. Inline: the solver
    // asks for every operator of every expression.
    const COperator* Lookup(const char* text) const
    {
        const Candidates& candidates = m_byFirst[static_cast<unsigned char>(text[0])];
        for (int i = 0; i < candidates.count; ++i)
            if (candidates.second[i] == '\0' || candidates.second[i] == text[1])
                return candidates.op[i];
        return nullptr;
    }
    const COperator* Multiply() const { return m_multiply; }

private:
    std::vector<std::unique_ptr<COperator>> m_operators;
    // By first character, the operators whose token starts with it, in table
    // order, with the second character of each token (NUL for one of one).
    struct Candidates {
        static constexpr int kMost = 3;
        const COperator* op[kMost] = {};
        char second[kMost] = {};
        int count = 0;
    };
    Candidates m_byFirst[256];
    const COperator* m_multiply = nullptr;
};
