#include "base/base64.h"

#include <gtest/gtest.h>

#include <string>

using namespace pawlane;

TEST(Base64, EncodesWithPaddingAndDecodesBackEveryByte) {
    struct Case {
        std::string bytes;
        const char* text;
    };
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\x00\x00", 2), "AAA="},
        {"\xfb\xff\xbf", "+/+/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64Encode(c.bytes), c.text);
        EXPECT_EQ(base64Decode(c.text), c.bytes) << c.text;
    }
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(base64Decode(base64Encode(all)), all);
}

TEST(Base64, DecodingRefusesAnythingButTheStrictForm) {
    const char* cases[] = {
        "Zg",      // not a multiple of four
        "Zg=",     // likewise
        "Zm9v\n",  // white space is not skipped
        " Zm9v",
        "Zm9=Zm9v",  // padding in the middle
        "Z=9v",
        "Zm==Zg==",
        "Z===",  // three pad characters
        "====",
        "Zm9-",  // the URL alphabet is not the standard one
        "Zm9_",
        "Zm9\x80",
    };
    for (const char* text : cases) EXPECT_EQ(base64Decode(text), std::nullopt) << text;
    // Leftover bits of the last character are ignored, as every decoder does.
    EXPECT_EQ(base64Decode("Zh=="), "f");
}

TEST(Base64, UrlFormUsesDashAndUnderscoreWithoutPadding) {
    EXPECT_EQ(base64UrlEncode("\xfb\xff\xbf"), "-_-_");
    EXPECT_EQ(base64UrlEncode("f"), "Zg");
    EXPECT_EQ(base64UrlEncode("fo"), "Zm8");
    EXPECT_EQ(base64UrlEncode(""), "");
}
