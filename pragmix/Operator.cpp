/*
 * Builds an operator, storing each of its fields unchanged.
 */
#include "Operator.h"

COperator::COperator(const char* token, signed char precedence, bool unary, Compute compute)
    : m_token(token), m_precedence(precedence), m_unary(unary), m_compute(compute)
{
}
