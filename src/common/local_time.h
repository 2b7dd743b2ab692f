#pragma once
// The wall clock in the person's own time zone: the export's date, the
// kept sets' names, the tables' date of last update. One platform call.

#include <ctime>

namespace tvi {

// The current date and time, broken down in local time.
std::tm localNow();

}  // namespace tvi
