#pragma once
// A moment of local time, for setting the test clock and file times.

#include <chrono>
#include <ctime>

#include "console/machine/Backend.h"

namespace dos::test_support {

inline Clock::time_point localTime(int year, int month, int day, int hour, int minute,
                                   int second = 0, int millisecond = 0) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    time.tm_isdst = -1;
    return Clock::from_time_t(std::mktime(&time)) + std::chrono::milliseconds{millisecond};
}

}  // namespace dos::test_support
