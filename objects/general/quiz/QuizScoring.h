// How the quizzes score what was answered: the multiple-choice answer's numbers and the
// fill-in answer lines. Texts are GBK; a double-byte character is never split, whatever
// its trail byte.
#pragma once

#include <vector>

#include "platform/mfc/CArray.h"
#include "platform/mfc/CString.h"

namespace quiz {

// The non-zero numbers of a multiple-choice answer ("1;3", "1, 3", "2 4" ...).
std::vector<long> ParseChoiceNumbers(const CString& answer);

// The score of check buttons whose shown states are given in load order.
double ScoreChoiceN(int value, const CString& answer, int perItemValue, const std::vector<int>& shownStates);

// The pieces of text between separator characters; a doubled separator stands for one
// literal separator inside a piece. Each piece is trimmed when trim is set.
std::vector<CString> SplitEscaped(const CString& text, char separator, bool trim);

// The index of the first entry having an alternative ("/"-separated, "//" literal) equal
// to the text after trimming; -1 when none has.
int FindAnswer(const std::vector<CString>& entries, const CString& text);

// The score of a fill-in: the answer lines against the blanks' texts (blank k is texts[k-1]).
double ScoreFillIn(int value, const CStringArray& lines, int isPerItemValue, const std::vector<CString>& texts);

}  // namespace quiz
