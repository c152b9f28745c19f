#pragma once
// Short number texts for the UI, and number parsing that never throws.
//
// AddUnit: integers of up to four digits stay as they are; longer ones keep their leading digits
// and a unit — K for 5-6 digits, M for 7-9, B for 10-12, T for 13-15, then aa, ab, ac, ... for
// each further three. The kept part is rounded half up on the first dropped digit and gets a ","
// before its last three digits when rounding makes it four digits long:
//   1234 -> "1234", 12345 -> "12K", 999999 -> "1,000K", 1234567 -> "1M".
// Texts that are not integers come back unchanged.

#include <cstdint>
#include <string>
#include <string_view>

class StringAddUnit {
public:
    static std::string AddUnit(std::string_view number);
    static std::string AddUnit(int64_t number) { return AddUnit(std::to_string(number)); }

    // The whole text as a number (surrounding blanks allowed); otherwise an error line with tag
    // "ToInt" / "ToFloat" (LogUtil::Error) and 0.
    static int toInt(std::string_view text);
    static float toFloat(std::string_view text);

    // The unit for a count of dropped thousands (1: "K", 2: "M", ... 5: "aa").
    static std::string Unit(int thousands);
};
