// The order of names shown in lists, from ICU's collation for the user's locale. It sits in a
// file of its own because it is the library's only use of ICU: a program that never compares
// names (the sensor helper) does not pull this object out of the static library and so never
// loads ICU's shared libraries, whose code and data would stay resident all day.
#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "OrrelinPlatform/MountedVolumes.hpp"

namespace orrelin::platform {
namespace {

struct CollatorCloser {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};
using Collator = std::unique_ptr<UCollator, CollatorCloser>;

// The collator for ICU's default locale, which ICU takes from LC_ALL, LC_MESSAGES or LANG.
// Secondary strength tells letters and accents apart but not case, and numeric collation
// compares runs of digits by value, as a file manager's list does. Null when ICU cannot set it
// up (its data missing); callers then compare bytes.
Collator openCollator() {
    // Without a locale setting ICU's default is en_US_POSIX, whose collation puts every
    // capital before every small letter, as the C locale's byte order does. A file manager has
    // no such mode, so that case gets the root collation, the order shared by most locales.
    const char* locale = uloc_getDefault();
    if (locale == nullptr || std::strcmp(locale, "en_US_POSIX") == 0) {
        locale = "";
    }
    UErrorCode status = U_ZERO_ERROR;
    Collator collator(ucol_open(locale, &status));
    if (U_FAILURE(status) || !collator) {
        return nullptr;
    }
    ucol_setStrength(collator.get(), UCOL_SECONDARY);
    ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return collator;
}

std::weak_ordering byteOrder(std::string_view a, std::string_view b) {
    const int order = a.compare(b);
    return order < 0 ? std::weak_ordering::less
                     : (order > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent);
}

}  // namespace

std::weak_ordering localizedStandardCompare(std::string_view a, std::string_view b) {
    // Opened once, on first use; a function-local static is initialised exactly once even when
    // threads race to it, and ICU allows any number of threads to compare with one collator
    // that nobody changes afterwards.
    // Never closed: an object with static storage may still sort names while the process ends.
    static UCollator* const collator = openCollator().release();
    // ICU takes 32-bit lengths; text of 2 GiB is no name, and bytes still order it.
    constexpr std::size_t longest = std::numeric_limits<std::int32_t>::max();
    if (!collator || a.size() > longest || b.size() > longest) {
        return byteOrder(a, b);
    }
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        ucol_strcollUTF8(collator, a.data(), static_cast<std::int32_t>(a.size()), b.data(),
                         static_cast<std::int32_t>(b.size()), &status);
    if (U_FAILURE(status)) {
        return byteOrder(a, b);
    }
    switch (result) {
        case UCOL_LESS:
            return std::weak_ordering::less;
        case UCOL_GREATER:
            return std::weak_ordering::greater;
        default:
            return std::weak_ordering::equivalent;
    }
}

}  // namespace orrelin::platform
