/*
 * Rewrites text of any script in Latin letters through ICU, which is loaded at run time, so that
 * the program also runs without it. The text goes from UTF-8 to UTF-16, through the one shared
 * Transliterator, and back. If the library, a function or the transliterator cannot be had,
 * callers get no value instead of an error.
 */
#include "convert/transliteration.h"

#include <dlfcn.h>
#include <unicode/utrans.h>

#include <memory>
#include <mutex>
#include <vector>

#include "image/cp437.h"

namespace selfview::convert {
namespace {

// ICU's C functions carry its version in their names (utrans_openU_72); the header's own
// renaming macros give the names to look up.
#define SELFVIEW_SYMBOL_TEXT(name) #name
// The extra level lets the preprocessor expand the name before # quotes it; quoted directly, it
// would stay utrans_openU without the version suffix.
#define SELFVIEW_SYMBOL_NAME(name) SELFVIEW_SYMBOL_TEXT(name)
#define SELFVIEW_LIBRARY_NAME(version) "libicui18n.so." SELFVIEW_SYMBOL_TEXT(version)

// Any script to Latin letters; what is left outside code page 437 the fitting after it handles.
constexpr char16_t kTransliteratorId[] = u"Any-Latin";

class Transliterator {
public:
    // Loaded at the first call, once even when threads race for it; a failed load is not tried
    // again.
    static Transliterator& instance()
    {
        static Transliterator loaded;
        return loaded;
    }

    bool available() const { return transliterator_ != nullptr; }

    std::optional<std::u16string> apply(std::u16string text) const
    {
        if (!available())
            return std::nullopt;
        // One transliterator serves all threads, so its calls take turns.
        const std::lock_guard lock(mutex_);
        // Latin letters take more code units than most scripts: room for four times as many.
        auto length = static_cast<int32_t>(text.size());
        // ICU works in place: the limit says how much to convert, and the length comes back as the
        // new size. Ten units get a buffer of 56; a result that does not fit is reported as a
        // failure, and so gives no value.
        int32_t limit = length;
        text.resize(text.size() * 4 + 16);
        UErrorCode status = U_ZERO_ERROR;
        transUChars_(transliterator_, reinterpret_cast<UChar*>(text.data()), &length, static_cast<int32_t>(text.size()),
                     0, &limit, &status);
        if (U_FAILURE(status))
            return std::nullopt;
        text.resize(static_cast<std::size_t>(length));
        return text;
    }

private:
    using OpenFunction = decltype(&utrans_openU);
    using TransFunction = decltype(&utrans_transUChars);
    using CloseFunction = decltype(&utrans_close);

    Transliterator()
    {
        library_ = dlopen(SELFVIEW_LIBRARY_NAME(U_ICU_VERSION_MAJOR_NUM), RTLD_LAZY | RTLD_LOCAL);
        if (library_ == nullptr)
            return;
        const auto open = reinterpret_cast<OpenFunction>(dlsym(library_, SELFVIEW_SYMBOL_NAME(utrans_openU)));
        transUChars_ = reinterpret_cast<TransFunction>(dlsym(library_, SELFVIEW_SYMBOL_NAME(utrans_transUChars)));
        close_ = reinterpret_cast<CloseFunction>(dlsym(library_, SELFVIEW_SYMBOL_NAME(utrans_close)));
        // Leaving early keeps transliterator_ null, the one thing available() looks at.
        if (open == nullptr || transUChars_ == nullptr || close_ == nullptr)
            return;
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        transliterator_ = open(reinterpret_cast<const UChar*>(kTransliteratorId),
                               static_cast<int32_t>(std::char_traits<char16_t>::length(kTransliteratorId)),
                               UTRANS_FORWARD, nullptr, 0, &parseError, &status);
        if (U_FAILURE(status))
            transliterator_ = nullptr;
    }

    ~Transliterator()
    {
        // A transliterator exists only once close_ was found, so this test covers both.
        if (transliterator_ != nullptr)
            close_(transliterator_);
        // The library stays loaded: ICU keeps its own state until the process ends.
    }

    void* library_ = nullptr;
    UTransliterator* transliterator_ = nullptr;
    TransFunction transUChars_ = nullptr;
    CloseFunction close_ = nullptr;
    mutable std::mutex mutex_;
};

std::u16string utf16Of(std::string_view utf8)
{
    std::u16string out;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto decoded = cp437::decodeUtf8(utf8, at);
        if (!decoded) {
            // A byte that is not UTF-8 is left out, and reading resumes at the next one.
            ++at;
            continue;
        }
        const char32_t character = decoded->character;
        at += decoded->length;
        if (character < 0x10000) {
            out.push_back(static_cast<char16_t>(character));
            continue;
        }
        // A surrogate pair: U+1F600 less 10000h is F600h, whose upper bits give D83Dh and whose
        // lower ten give DE00h.
        out.push_back(static_cast<char16_t>(0xD800 + ((character - 0x10000) >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + ((character - 0x10000) & 0x3FF)));
    }
    return out;
}

std::string utf8Of(std::u16string_view utf16)
{
    std::string out;
    for (std::size_t at = 0; at < utf16.size(); ++at) {
        char32_t character = utf16[at];
        const bool pair = character >= 0xD800 && character < 0xDC00 && at + 1 < utf16.size() &&
                          utf16[at + 1] >= 0xDC00 && utf16[at + 1] < 0xE000;
        // The reverse sum; the increment inside it consumes the second unit of the pair.
        if (pair)
            character = 0x10000 + ((character - 0xD800) << 10) + (utf16[++at] - 0xDC00);
        cp437::appendUtf8(out, character);
    }
    return out;
}

}  // namespace

std::optional<std::string> inLatinLetters(std::string_view utf8)
{
    const auto latin = Transliterator::instance().apply(utf16Of(utf8));
    if (!latin)
        return std::nullopt;
    return utf8Of(*latin);
}

bool transliterationAvailable() { return Transliterator::instance().available(); }

}  // namespace selfview::convert
