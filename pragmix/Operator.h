// One operator of the expression solver: its token, its precedence and what it
// computes from its operands. Operators are shared by every solver and never
// change after they are made.
#pragma once

#include "platform/core/String.h"
#include "pragmix/SolverStack.h"

class COperator {
public:
    enum Result { evalDone = 0, evalFailed = 2, evalMissingOperand = 3 };
    using Compute = double (*)(double left, double right);

    // A unary operator takes only the right operand; left is then 0.
    COperator(const char* token, signed char precedence, bool unary, Compute compute);
    virtual ~COperator() = default;

    // Takes the operands from the number stack and pushes the result. Inline:
    // the solver runs it for every operator of every expression. The result
    // takes the place of the operand below the top, so the stack never grows.
    int Evaluate(SolverStack<double>& numbers) const
    {
        if (m_unary) {
            if (numbers.empty())
                return evalMissingOperand;
            double& operand = numbers.back();
            operand = m_compute(0.0, operand);
            return evalDone;
        }
        if (numbers.size() < 2)
            return evalMissingOperand;
        const double right = numbers.back();
        numbers.pop_back();
        double& left = numbers.back();
        left = m_compute(left, right);
        return evalDone;
    }

    const CString& Token() const { return m_token; }
    signed char Precedence() const { return m_precedence; }
    bool IsUnary() const { return m_unary; }

private:
    CString m_token;
    signed char m_precedence;
    bool m_unary;
    Compute m_compute;
};
