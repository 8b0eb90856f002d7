// Names are cut at user-perceived characters (extended grapheme clusters), not
// at code points: a flag, an accented letter or a ZWJ emoji is never cut apart.
#include <gtest/gtest.h>

#include "custom/text_cleaning.h"

using namespace pawlane;

namespace {

std::string times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

const std::string FLAG_DE = "\U0001F1E9\U0001F1EA";
const std::string E_ACUTE = "e\u0301";                                 // e + combining acute
const std::string FAMILY = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // man ZWJ woman ZWJ girl
const std::string THUMB = "\U0001F44D\U0001F3FD";                      // thumbs up, skin tone

}  // namespace

TEST(UnicodeCharacters, BoundariesFollowTheGraphemeRules) {
    // Cases in the manner of Unicode's own grapheme break tests.
    struct Case {
        const char* name;
        std::string text;
        std::size_t count;
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"ASCII", "abc", 3},
        {"CR LF is one", "\r\n", 1},
        {"LF CR is two", "\n\r", 2},
        {"letter and diaeresis", "a\u0308", 1},
        {"two flags", FLAG_DE + "\U0001F1EB\U0001F1F7", 2},
        {"three regional indicators", "\U0001F1E6\U0001F1E7\U0001F1E8", 2},
        {"Hangul L V T", "\u1100\u1161\u11A8", 1},
        {"ZWJ family", FAMILY, 1},
        {"emoji with skin tone", THUMB, 1},
        {"emoji with variation selector", "\u2764\uFE0F", 1},
        {"spacing mark", "\u0915\u093F", 1},
        {"ill-formed bytes stand alone", "a\xff\xfe" "b", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(characterCount(c.text), c.count);
        std::string joined;
        for (const auto piece : characters(c.text)) joined += piece;
        EXPECT_EQ(joined, c.text);  // the pieces are the text, nothing lost
    }
}

TEST(PetNames, CutAtTwentyFourUserPerceivedCharacters) {
    struct Case {
        const char* name;
        std::string typed;
        std::string kept;
    };
    const Case cases[] = {
        {"23 letters and a flag", times("a", 23) + FLAG_DE + "z", times("a", 23) + FLAG_DE},
        {"24 accented letters", times(E_ACUTE, 24), times(E_ACUTE, 24)},
        {"30 accented letters", times(E_ACUTE, 30), times(E_ACUTE, 24)},
        {"9 ZWJ families", times(FAMILY, 9), times(FAMILY, 9)},
        {"30 flags", times(FLAG_DE, 30), times(FLAG_DE, 24)},
        {"25 thumbs", times(THUMB, 25), times(THUMB, 24)},
        {"spaces count before trimming", "  " + times("b", 30), times("b", 22)},
        {"nothing left", "\u00A0\u3000\u2028", "My Pet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cleanPetName(c.typed), c.kept);
    }
}
