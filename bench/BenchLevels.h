// The level the frame-cost figures play: the one with the most officers (a hard level).
#pragma once

namespace benchlevels {
inline constexpr int BUSIEST_LEVEL = 38;
}
