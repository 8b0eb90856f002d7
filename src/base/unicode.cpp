#include "base/unicode.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/ucasemap.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

namespace pawlane {

namespace {

// Opening a break iterator loads rules; each thread keeps one.
icu::BreakIterator* characterBreaks() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) it.reset();
        return it;
    }();
    return iterator.get();
}

// Byte offsets of the character boundaries, 0 and the size included. ICU reads
// each ill-formed byte as U+FFFD, which stands alone as a character.
std::vector<std::size_t> boundaries(std::string_view text) {
    std::vector<std::size_t> out{0};
    if (text.empty()) return out;
    icu::BreakIterator* it = characterBreaks();
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = it ? utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status) : nullptr;
    if (!it || U_FAILURE(status)) {
        // Without ICU data every byte stands alone rather than nothing working.
        for (std::size_t i = 1; i <= text.size(); ++i) out.push_back(i);
        if (ut) utext_close(ut);
        return out;
    }
    it->setText(ut, status);
    for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next()) out.push_back(static_cast<std::size_t>(b));
    it->setText(icu::UnicodeString());  // drop the reference to `text`
    utext_close(ut);
    if (out.back() != text.size()) out.push_back(text.size());
    return out;
}

UCaseMap* rootCaseMap() {
    thread_local std::unique_ptr<UCaseMap, void (*)(UCaseMap*)> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCaseMap* m = ucasemap_open("", U_FOLD_CASE_DEFAULT, &status);
        return std::unique_ptr<UCaseMap, void (*)(UCaseMap*)>(U_FAILURE(status) ? nullptr : m, ucasemap_close);
    }();
    return map.get();
}

void appendUpper(std::string_view run, std::string& out) {
    if (run.empty()) return;
    UCaseMap* map = rootCaseMap();
    if (map) {
        // Upper-casing grows text at most threefold per code point.
        std::string buffer(run.size() * 3 + 16, '\0');
        for (int attempt = 0; attempt < 2; ++attempt) {
            UErrorCode status = U_ZERO_ERROR;
            const int32_t n = ucasemap_utf8ToUpper(map, buffer.data(), static_cast<int32_t>(buffer.size()), run.data(),
                                                   static_cast<int32_t>(run.size()), &status);
            if (status == U_BUFFER_OVERFLOW_ERROR) {
                buffer.assign(static_cast<std::size_t>(n) + 1, '\0');
                continue;
            }
            if (U_SUCCESS(status)) {
                out.append(buffer.data(), static_cast<std::size_t>(n));
                return;
            }
            break;
        }
    }
    out.append(run);
}

}  // namespace

bool isWhiteSpace(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

std::size_t characterCount(std::string_view text) { return boundaries(text).size() - 1; }

std::string firstCharacters(std::string_view text, std::size_t n) {
    const auto b = boundaries(text);
    return std::string(text.substr(0, b[std::min(n, b.size() - 1)]));
}

std::vector<std::string_view> characters(std::string_view text) {
    const auto b = boundaries(text);
    std::vector<std::string_view> out;
    out.reserve(b.size() - 1);
    for (std::size_t i = 0; i + 1 < b.size(); ++i) out.push_back(text.substr(b[i], b[i + 1] - b[i]));
    return out;
}

std::string upperCased(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Well-formed stretches go through ICU; an ill-formed byte is copied as it is.
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size();) {
        int32_t next = static_cast<int32_t>(i);
        UChar32 c;
        U8_NEXT(text.data(), next, static_cast<int32_t>(text.size()), c);
        if (c < 0) {
            appendUpper(text.substr(runStart, i - runStart), out);
            out.append(text.substr(i, static_cast<std::size_t>(next) - i));
            runStart = static_cast<std::size_t>(next);
        }
        i = static_cast<std::size_t>(next);
    }
    appendUpper(text.substr(runStart), out);
    return out;
}

}  // namespace pawlane
