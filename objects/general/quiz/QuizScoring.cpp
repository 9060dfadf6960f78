/*
 * Turns the answers given in a quiz into a score without touching any play model. ScoreChoiceN
 * compares button states with the numbers of the answer text, ScoreFillIn matches typed texts with
 * answer lines, and both end in Share, which grants the whole value or a part of it. The fill-in
 * path uses SplitEscaped at two levels: "|" parts blanks and entries, and "/" parts the
 * alternatives inside one entry.
 */
#include "objects/general/quiz/QuizScoring.h"

#include <string>

#include "platform/win/crtnumber.h"

namespace quiz {
namespace {

bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Bytes of the character at i: 2 for a lead byte with a byte after it.
size_t CharLength(const std::string& s, size_t i)
{
    // A lead byte at the very end of the text counts as one byte, so the callers never step past
    // the end.
    return IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

// The whole score, or a share of it for right of total items.
double Share(int value, int right, int total, bool perItem)
{
    // The product is widened before the division: value 10 with 2 of 3 right gives 20 / 3, about
    // 6.67. Without perItem the same answers give 0.
    if (perItem && total > 0) return static_cast<double>(static_cast<long long>(value) * right) / total;
    return right == total ? value : 0;
}

}  // namespace

std::vector<long> ParseChoiceNumbers(const CString& answer)
{
    CString rest = answer;
    rest.Replace(';', ',');
    rest.Replace(' ', ',');
    std::vector<long> numbers;
    while (!rest.IsEmpty()) {
        // Zero is dropped because empty pieces parse as 0: "1, 3" becomes "1,,3", whose pieces
        // give 1, 0 and 3, and the result is 1 and 3.
        if (const long n = CrtAtol(rest)) numbers.push_back(n);
        const int comma = rest.Find(',');
        if (comma < 0) break;
        rest.Delete(0, comma + 1);
    }
    return numbers;
}

double ScoreChoiceN(int value, const CString& answer, int perItemValue, const std::vector<int>& shownStates)
{
    const std::vector<long> numbers = ParseChoiceNumbers(answer);
    int right = 0;
    const int buttons = static_cast<int>(shownStates.size());
    for (int i = 0; i < buttons; ++i) {
        bool expected = false;
        for (long n : numbers) expected = expected || n == i + 1;
        // A button rightly left unchecked counts as well. With answer "1;3" and states 1, 1, 0, 0,
        // buttons 1 and 4 are right, so a value of 10 scores 5 per item and 0 otherwise.
        if (shownStates[static_cast<size_t>(i)] == (expected ? 1 : 0)) ++right;
    }
    return Share(value, right, buttons, perItemValue != 0);
}

std::vector<CString> SplitEscaped(const CString& text, char separator, bool trim)
{
    const std::string s(static_cast<const char*>(text), static_cast<size_t>(text.GetLength()));
    std::vector<CString> pieces;
    std::string piece;
    auto close = [&] {
        CString p(piece.c_str());
        if (trim) p.Trim();
        pieces.push_back(p);
        piece.clear();
    };
    for (size_t i = 0; i < s.size();) {
        const size_t n = CharLength(s, i);
        // Only a single-byte character can be a separator, as the trail byte of a GBK character
        // may equal "|". Splitting "a||b|c" at "|" gives "a|b" and "c".
        if (n == 1 && s[i] == separator) {
            if (i + 1 < s.size() && s[i + 1] == separator) {
                piece.push_back(separator);
                i += 2;
            } else {
                close();
                ++i;
            }
            continue;
        }
        piece.append(s, i, n);
        i += n;
    }
    // The last piece has no separator after it; closing it here also means that an empty text
    // yields one empty piece.
    close();
    return pieces;
}

// Only the alternatives are trimmed here; the text is compared as it comes, so the caller trims
// it.
int FindAnswer(const std::vector<CString>& entries, const CString& text)
{
    for (size_t i = 0; i < entries.size(); ++i)
        for (const CString& alternative : SplitEscaped(entries[i], '/', true))
            if (alternative == text) return static_cast<int>(i);
    return -1;
}

double ScoreFillIn(int value, const CStringArray& lines, int isPerItemValue, const std::vector<CString>& texts)
{
    int items = 0, right = 0;
    for (INT_PTR l = 0; l < lines.GetSize(); ++l) {
        // a. The blank list ends at the "=" or at the first character that is no digit
        // nor "|"; a line without "=" names no blank.
        const CString& line = lines[l];
        const int equals = line.Find('=');
        if (equals < 0) continue;
        CString blanks = line.Left(equals);
        int end = 0;
        while (end < blanks.GetLength() && ((blanks[end] >= '0' && blanks[end] <= '9') || blanks[end] == '|')) ++end;
        blanks = blanks.Left(end);
        if (blanks.IsEmpty()) continue;
        // b.
        std::vector<CString> entries = SplitEscaped(line.Mid(equals + 1), '|', true);
        // c. A blank past the last edit box cannot be right.
        for (const CString& piece : SplitEscaped(blanks, '|', false)) {
            // Counted before the checks below, so a blank that cannot be matched still lowers the
            // share.
            ++items;
            const long blank = CrtAtol(piece);
            if (blank <= 0 || static_cast<size_t>(blank) > texts.size()) continue;
            const int found = FindAnswer(entries, texts[static_cast<size_t>(blank) - 1]);
            if (found < 0) continue;
            // A used entry is removed so that it counts once. For "1|2=cat|dog" the texts "dog"
            // and "cat" are both right in either order, while "cat" typed twice gets one of two.
            entries.erase(entries.begin() + found);
            ++right;
        }
    }
    return Share(value, right, items, isPerItemValue != 0);
}

}  // namespace quiz
