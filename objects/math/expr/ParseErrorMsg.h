// The expression engine's one error record: a code and the text range it concerns.
#pragma once

// Thrown by value, caught by reference. start and end are byte offsets into the text
// given to the interpreter; -1, -1 when no text applies (evaluation), 0, 0 for an
// exhausted heap.
struct ParseErrorMsg {
    int code;
    int start;
    int end;
};

// Codes of the engine; 0 to 19 need values (evaluation and constant folding), 20 to 27
// arise while parsing or building a tree.
enum ParseErrorCode {
    PE_DIVIDE_BY_ZERO = 0,
    PE_SQRT_DOMAIN = 1,
    PE_LOG_DOMAIN = 2,
    PE_LN_DOMAIN = 3,
    PE_NO_MEMORY = 4,
    PE_ASIN_DOMAIN = 5,
    PE_ACOS_DOMAIN = 6,
    PE_ASEC_DOMAIN = 7,
    PE_ACSC_DOMAIN = 8,
    PE_ACOT_DOMAIN = 9,
    PE_NOT_SUPPORTED = 10,
    PE_TAN_DOMAIN = 11,
    PE_COT_DOMAIN = 12,
    PE_SEC_DOMAIN = 13,
    PE_CSC_DOMAIN = 14,
    PE_TANH_DOMAIN = 15,
    PE_SECH_DOMAIN = 16,
    PE_CSCH_DOMAIN = 17,
    PE_COTH_DOMAIN = 18,
    PE_UNKNOWN_VARIABLE = 19,
    PE_EMPTY = 20,
    PE_BLANK_OR_GROUP = 21,
    PE_BAD_SIGN_OR_TEXT = 22,
    PE_PARENTHESES = 23,
    PE_UNKNOWN_FUNCTION = 24,
    PE_BAD_OPERATOR = 25,
    PE_THEN_ELSE_ALONE = 26,
    PE_IF_WITHOUT_ELSE = 27,
};
